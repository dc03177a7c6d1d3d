// A plug-in parameter: range, step, default, shape, unit label and display texts, with an atomic value.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "IPlugConstants.h"
#include "IPlugUtilities.h"
#include "wdlstring.h"

BEGIN_IPLUG_NAMESPACE

class IParam
{
public:
  enum EParamType
  {
    kTypeNone,
    kTypeBool,
    kTypeInt,
    kTypeEnum,
    kTypeDouble
  };

  enum EParamUnit
  {
    kUnitPercentage,
    kUnitSeconds,
    kUnitMilliseconds,
    kUnitSamples,
    kUnitDB,
    kUnitLinearGain,
    kUnitPan,
    kUnitPhase,
    kUnitDegrees,
    kUnitMeters,
    kUnitRate,
    kUnitRatio,
    kUnitFrequency,
    kUnitOctaves,
    kUnitCents,
    kUnitAbsCents,
    kUnitSemitones,
    kUnitMIDINote,
    kUnitMIDICC,
    kUnitBeats,
    kUnitBars,
    kUnitCustom // 21: the default unit, also given to every list parameter
  };

  enum EDisplayType
  {
    kDisplayLinear,
    kDisplayLog,
    kDisplayExp,
    kDisplaySquared,
    kDisplaySquareRoot,
    kDisplayCubed,
    kDisplayCubeRoot
  };

  enum EFlags
  {
    kFlagsNone = 0,
    kFlagCannotAutomate = 0x1,
    kFlagStepped = 0x2,
    kFlagNegateDisplay = 0x4,
    kFlagSignDisplay = 0x8,
    kFlagMeta = 0x10
  };

  using DisplayFunc = std::function<void(double, WDL_String&)>;

  /** Maps between the normalised 0..1 scale and the parameter's own values. */
  struct Shape
  {
    virtual ~Shape() = default;
    virtual Shape* Clone() const = 0;
    virtual void Init(const IParam&) {}
    virtual EDisplayType GetDisplayType() const = 0;
    virtual double NormalizedToValue(double value, const IParam& param) const = 0;
    virtual double ValueToNormalized(double value, const IParam& param) const = 0;
  };

  /** v = min + (max - min) x n */
  struct ShapeLinear : public Shape
  {
    Shape* Clone() const override { return new ShapeLinear(*this); }
    EDisplayType GetDisplayType() const override { return kDisplayLinear; }
    double NormalizedToValue(double value, const IParam& param) const override;
    double ValueToNormalized(double value, const IParam& param) const override;
  };

  /** v = min x (max / min)^n; a minimum of 0 or less is taken as 1e-8. */
  struct ShapeExp : public Shape
  {
    Shape* Clone() const override { return new ShapeExp(*this); }
    void Init(const IParam& param) override;
    EDisplayType GetDisplayType() const override { return kDisplayLog; }
    double NormalizedToValue(double value, const IParam& param) const override;
    double ValueToNormalized(double value, const IParam& param) const override;

    double mMin = 1e-8;
    double mRatio = 1.0;
  };

  IParam();
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  void InitBool(const char* name, bool defaultValue, const char* label = "", int flags = 0, const char* group = "",
                const char* offText = "off", const char* onText = "on");

  /** A list parameter of nEnums states 0..nEnums-1, with one display text per state. */
  void InitEnum(const char* name, int defaultValue, int nEnums, const char* label = "", int flags = 0,
                const char* group = "", const char* listItems = nullptr, ...);

  void InitInt(const char* name, int defaultValue, int minVal, int maxVal, const char* label = "", int flags = 0,
               const char* group = "");

  void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                  const char* label = "", int flags = 0, const char* group = "", const Shape& shape = ShapeLinear(),
                  EParamUnit unit = kUnitCustom, DisplayFunc displayFunc = nullptr);

  /** Brings a value into the parameter's domain: NaN becomes the default, stepped parameters are rounded
   *  to whole steps (halves away from zero), and the result is limited to the range. */
  double Constrain(double value) const;

  double ToNormalized(double nonNormalizedValue) const;
  double FromNormalized(double normalizedValue) const;

  /** Stores a value, constrained; one atomic 64-bit write. Any thread. */
  void Set(double value) { mValue.store(Constrain(value), std::memory_order_relaxed); }
  void SetNormalized(double normalizedValue) { Set(FromNormalized(normalizedValue)); }
  void SetToDefault() { Set(mDefault); }
  void SetDisplayText(double value, const char* str);

  /** The current value in the parameter's own unit; one atomic 64-bit read. Any thread. */
  double Value() const { return mValue.load(std::memory_order_relaxed); }
  bool Bool() const { return Value() >= 0.5; }
  int Int() const { return static_cast<int>(Value()); }
  double GetNormalized() const { return ToNormalized(Value()); }

  void GetDisplay(WDL_String& display, bool withDisplayText = true) const
  {
    GetDisplay(Value(), false, display, withDisplayText);
  }
  void GetDisplay(double value, bool normalized, WDL_String& display, bool withDisplayText = true) const;
  /** The display text followed, when the unit label is not empty, by a space and the label. */
  void GetDisplayWithLabel(WDL_String& display, bool withDisplayText = true) const;

  /** Reads a display string back to a plain value (not constrained): a display text maps to its value,
   *  otherwise the text is read as a number for non-list parameters. */
  double StringToValue(const char* str) const;

  const char* GetName() const { return mName; }
  const char* GetNameForHost() const { return mName; }
  const char* GetLabel() const { return mLabel; }
  const char* GetLabelForHost() const { return mLabel; }
  const char* GetGroup() const { return mParamGroup; }
  const char* GetDisplayText(double value) const;
  const char* GetDisplayTextAtIdx(int idx, double* pValue = nullptr) const;
  int NDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
  bool MapDisplayText(const char* str, double* pValue) const;

  EParamType Type() const { return mType; }
  EParamUnit Unit() const { return mUnit; }
  EDisplayType DisplayType() const { return mDisplayType; }
  const Shape* GetShape() const { return mShape.get(); }
  double GetDefault(bool normalized = false) const { return normalized ? ToNormalized(mDefault) : mDefault; }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetRange() const { return mMax - mMin; }
  double GetStep() const { return mStep; }
  int GetDisplayPrecision() const { return mDisplayPrecision; }
  int GetFlags() const { return mFlags; }
  bool GetCanAutomate() const { return !(mFlags & kFlagCannotAutomate); }
  bool GetStepped() const { return mFlags & kFlagStepped; }
  bool GetNegateDisplay() const { return mFlags & kFlagNegateDisplay; }
  bool GetSignDisplay() const { return mFlags & kFlagSignDisplay; }
  bool GetMeta() const { return mFlags & kFlagMeta; }

private:
  EParamType mType = kTypeNone;
  EParamUnit mUnit = kUnitCustom;
  EDisplayType mDisplayType = kDisplayLinear;
  std::atomic<double> mValue{0.0};
  double mMin = 0.0;
  double mMax = 1.0;
  double mStep = 1.0;
  double mDefault = 0.0;
  int mDisplayPrecision = 0;
  int mFlags = 0;
  char mName[MAX_PARAM_NAME_LEN];
  char mLabel[MAX_PARAM_LABEL_LEN];
  char mParamGroup[MAX_PARAM_GROUP_LEN];
  std::unique_ptr<Shape> mShape;
  DisplayFunc mDisplayFunction;
  std::vector<std::pair<double, std::string>> mDisplayTexts;
};

END_IPLUG_NAMESPACE
