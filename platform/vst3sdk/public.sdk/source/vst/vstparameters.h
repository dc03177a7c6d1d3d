// Edit-controller parameters: a parameter with its description and normalised value, a list parameter,
// and the container that owns them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstunits.h"

namespace Steinberg {
namespace Vst {

/** A normalised value limited to 0..1; NaN gives 0. */
inline ParamValue LimitNormalized(ParamValue v) { return v >= 0. ? (v <= 1. ? v : 1.) : 0.; }

/** Room for the UTF-8 form of a String128 (at most three bytes per UTF-16 unit) and its terminator. */
constexpr int32 kString128Utf8Size = 128 * 3 + 1;

class Parameter
{
public:
  Parameter();
  /** title and units are UTF-8. */
  Parameter(const char8* title, ParamID id, const char8* units = nullptr, ParamValue defaultValueNormalized = 0.,
            int32 stepCount = 0, int32 flags = ParameterInfo::kCanAutomate, UnitID unitID = kRootUnitId);
  virtual ~Parameter() = default;
  Parameter(const Parameter&) = delete;
  Parameter& operator=(const Parameter&) = delete;

  const ParameterInfo& getInfo() const { return info; }
  ParameterInfo& getInfo() { return info; }

  /** Stores the value limited to 0..1. False when it was already that value, and for NaN, which is ignored. */
  virtual bool setNormalized(ParamValue v);
  virtual ParamValue getNormalized() const { return valueNormalized; }

  /** Display text of a normalised value; the base shows the plain value with the given precision. */
  virtual void toString(ParamValue valueNormalized, String128 string) const;
  virtual bool fromString(const TChar* string, ParamValue& valueNormalized) const;
  /** Stepped parameters map 0..1 onto 0..stepCount. */
  virtual ParamValue toPlain(ParamValue valueNormalized) const;
  virtual ParamValue toNormalized(ParamValue plainValue) const;

  int32 getPrecision() const { return precision; }
  void setPrecision(int32 val) { precision = val; }

protected:
  ParameterInfo info;
  ParamValue valueNormalized = 0.;
  int32 precision = 4;
};

/** A list of named values; plain values are the indices 0..n-1. */
class StringListParameter : public Parameter
{
public:
  StringListParameter(const char8* title, ParamID id, const char8* units = nullptr,
                      int32 flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsList, UnitID unitID = kRootUnitId);

  /** Adds a value named by UTF-8 text; the step count follows the number of entries. */
  void appendString(const char8* string);

  void toString(ParamValue valueNormalized, String128 string) const override;
  bool fromString(const TChar* string, ParamValue& valueNormalized) const override;
  ParamValue toPlain(ParamValue valueNormalized) const override;
  ParamValue toNormalized(ParamValue plainValue) const override;

private:
  std::vector<std::string> strings;
};

class ParameterContainer
{
public:
  /** Takes ownership. Returns the parameter, or null when the id is taken. */
  Parameter* addParameter(Parameter* p);
  Parameter* getParameter(ParamID id) const;
  Parameter* getParameterByIndex(int32 index) const;
  int32 getParameterCount() const { return static_cast<int32>(params.size()); }
  void removeAll();

private:
  std::vector<std::unique_ptr<Parameter>> params;
  std::map<ParamID, size_t> indexById;
};

} // namespace Vst
} // namespace Steinberg
