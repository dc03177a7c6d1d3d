/*
 * Implements IParam. The Init methods chain from bool to enum to int to double. InitDouble sets
 * every field, derives the display precision from the step, clones and initialises the shape, and
 * stores the default through Set. Shapes convert between the normalised 0..1 scale and the
 * parameter's own values; ToNormalized clips to 0..1, FromNormalized does not. Display texts are
 * value/text pairs kept in insertion order: output searches them by exact value, and StringToValue
 * searches them by case-insensitive text.
 */
#include "IPlugParameter.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <strings.h>

BEGIN_IPLUG_NAMESPACE

double IParam::ShapeLinear::NormalizedToValue(double value, const IParam& param) const
{
  // Example: min 20, max 20000 and n 0.5 give 20 + 19980 x 0.5 = 10010.
  return param.mMin + (param.mMax - param.mMin) * value;
}

double IParam::ShapeLinear::ValueToNormalized(double value, const IParam& param) const
{
  // A zero range (InitDouble raises a max below min to min) maps every value to 0 instead of
  // dividing by zero.
  const double range = param.mMax - param.mMin;
  return range != 0.0 ? (value - param.mMin) / range : 0.0;
}

void IParam::ShapeExp::Init(const IParam& param)
{
  // A minimum of 0 or less cannot start a geometric curve, so 1e-8 is used instead. The ratio is
  // read from the parameter's max here, so Init must run after mMin and mMax are stored.
  mMin = param.GetMin() > 0.0 ? param.GetMin() : 1e-8;
  mRatio = param.GetMax() / mMin;
}

// Example: min 20 and max 20000 give ratio 1000, so n 0.5 yields 20 x sqrt(1000), about 632.5.
double IParam::ShapeExp::NormalizedToValue(double value, const IParam&) const { return mMin * std::pow(mRatio, value); }

double IParam::ShapeExp::ValueToNormalized(double value, const IParam&) const
{
  // Inverse of NormalizedToValue: with the same numbers, 632.5 gives back about 0.5.
  return std::log(value / mMin) / std::log(mRatio);
}

// Starts with a linear shape so the conversions have a shape to call before any Init method; the
// name, label and group start as empty strings.
IParam::IParam() : mShape(new ShapeLinear) { mName[0] = mLabel[0] = mParamGroup[0] = '\0'; }

void IParam::InitBool(const char* name, bool defaultValue, const char* label, int flags, const char* group,
                      const char* offText, const char* onText)
{
  // A bool is a two-state list, 0 showing offText and 1 onText. The type is overwritten after
  // InitEnum has set kTypeEnum.
  InitEnum(name, defaultValue ? 1 : 0, 2, label, flags, group, offText, onText);
  mType = kTypeBool;
}

void IParam::InitEnum(const char* name, int defaultValue, int nEnums, const char* label, int flags, const char* group,
                      const char* listItems, ...)
{
  // States run 0..nEnums-1 and are always stepped, whatever flags the caller passed.
  InitInt(name, defaultValue, 0, nEnums - 1, label, flags | kFlagStepped, group);
  mType = kTypeEnum;
  // InitDouble leaves display texts alone, so clearing here drops texts left over from an earlier
  // Init.
  mDisplayTexts.clear();
  if (listItems)
  {
    SetDisplayText(0, listItems);
    va_list args;
    va_start(args, listItems);
    // Reads nEnums-1 further const char* arguments. Text i is tied to value i, so the caller
    // passes one string per state.
    for (int i = 1; i < nEnums; ++i)
      SetDisplayText(i, va_arg(args, const char*));
    va_end(args);
  }
}

void IParam::InitInt(const char* name, int defaultValue, int minVal, int maxVal, const char* label, int flags,
                     const char* group)
{
  // Integers step by 1 on a linear shape. The type is set afterwards because InitDouble sets
  // kTypeDouble.
  InitDouble(name, defaultValue, minVal, maxVal, 1.0, label, flags | kFlagStepped, group, ShapeLinear(), kUnitCustom);
  mType = kTypeInt;
}

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                        const char* label, int flags, const char* group, const Shape& shape, EParamUnit unit,
                        DisplayFunc displayFunc)
{
  mType = kTypeDouble;
  CopyCString(mName, name, MAX_PARAM_NAME_LEN);
  CopyCString(mLabel, label, MAX_PARAM_LABEL_LEN);
  CopyCString(mParamGroup, group, MAX_PARAM_GROUP_LEN);
  mMin = minVal;
  mMax = maxVal > minVal ? maxVal : minVal;
  mStep = step;
  mFlags = flags;
  mUnit = unit;
  mDisplayFunction = std::move(displayFunc);
  mDefault = defaultVal;

  // As many decimals as the step has: 0.1 shows one, 1 shows none.
  mDisplayPrecision = 0;
  double s = std::fabs(step);
  // Worked example: step 0.25 becomes 2.5, then 25, giving precision 2. Step 1 or 0 gives 0, and
  // the count stops at 8 for steps with no short decimal form.
  while (s > 0.0 && mDisplayPrecision < 8 && std::fabs(s - std::round(s)) > 1e-9)
  {
    s *= 10.0;
    ++mDisplayPrecision;
  }

  // The shape is cloned, so the caller's argument may be a temporary. Init follows the range
  // assignment because ShapeExp reads min and max.
  mShape.reset(shape.Clone());
  mShape->Init(*this);
  mDisplayType = mShape->GetDisplayType();

  // Set constrains, so the stored value is the default rounded to the step and limited to the
  // range.
  Set(defaultVal);
}

double IParam::Constrain(double value) const
{
  double v = std::isnan(value) ? mDefault : value;
  // Steps count from zero, not from mMin: with step 0.5, the value 1.3 gives 2.6 steps, which
  // rounds to 3, giving 1.5.
  if (GetStepped() && mStep > 0.0)
    v = std::round(v / mStep) * mStep;
  return Clip(v, mMin, mMax);
}

double IParam::ToNormalized(double nonNormalizedValue) const
{
  // Clipped so an out-of-range value still yields 0..1. FromNormalized does not clip; Set
  // constrains later.
  return Clip(mShape->ValueToNormalized(nonNormalizedValue, *this), 0.0, 1.0);
}

double IParam::FromNormalized(double normalizedValue) const
{
  return mShape->NormalizedToValue(normalizedValue, *this);
}

void IParam::SetDisplayText(double value, const char* str)
{
  // A value that already has a text is relabelled rather than added twice; values compare exactly,
  // and a null text becomes empty.
  for (auto& entry : mDisplayTexts)
  {
    if (entry.first == value)
    {
      entry.second = str ? str : "";
      return;
    }
  }
  mDisplayTexts.emplace_back(value, str ? str : "");
}

const char* IParam::GetDisplayText(double value) const
{
  for (const auto& entry : mDisplayTexts)
  {
    if (entry.first == value)
      return entry.second.c_str();
  }
  // An empty result means no text, which GetDisplay treats as absent.
  return "";
}

const char* IParam::GetDisplayTextAtIdx(int idx, double* pValue) const
{
  // Indices follow insertion order; an out-of-range index leaves pValue untouched.
  if (idx < 0 || idx >= NDisplayTexts())
    return "";
  const auto& entry = mDisplayTexts[static_cast<size_t>(idx)];
  if (pValue)
    *pValue = entry.first;
  return entry.second.c_str();
}

bool IParam::MapDisplayText(const char* str, double* pValue) const
{
  for (const auto& entry : mDisplayTexts)
  {
    // The first case-insensitive match wins. pValue is written only on a match.
    if (strcasecmp(entry.second.c_str(), str) == 0)
    {
      *pValue = entry.first;
      return true;
    }
  }
  return false;
}

void IParam::GetDisplay(double value, bool normalized, WDL_String& display, bool withDisplayText) const
{
  // Normalised input goes through the shape but is not constrained. An off-step result matches no
  // display text; for example, 0.5 on a four-state list gives 1.5.
  if (normalized)
    value = FromNormalized(value);

  if (withDisplayText)
  {
    const char* displayText = GetDisplayText(value);
    if (CStringHasContents(displayText))
    {
      display.Set(displayText, MAX_PARAM_DISPLAY_LEN);
      return;
    }
  }

  // Negation comes after the text lookup, which uses the raw value, and before the display
  // function.
  const double displayValue = GetNegateDisplay() ? -value : value;

  if (mDisplayFunction)
  {
    mDisplayFunction(displayValue, display);
    return;
  }

  // Precision 0 rounds before "%.0f", and the sign flag has no effect in this branch.
  if (mDisplayPrecision == 0)
    display.SetFormatted(MAX_PARAM_DISPLAY_LEN, "%.0f", std::round(displayValue));
  else if (GetSignDisplay())
    display.SetFormatted(MAX_PARAM_DISPLAY_LEN, "%+.*f", mDisplayPrecision, displayValue);
  else
    display.SetFormatted(MAX_PARAM_DISPLAY_LEN, "%.*f", mDisplayPrecision, displayValue);
}

void IParam::GetDisplayWithLabel(WDL_String& display, bool withDisplayText) const
{
  // Formats the current value through the header overload.
  GetDisplay(display, withDisplayText);
  if (CStringHasContents(mLabel))
  {
    display.Append(" ");
    display.Append(mLabel);
  }
}

double IParam::StringToValue(const char* str) const
{
  double v = 0.0;
  // A matching display text wins before any number parsing.
  if (NDisplayTexts() && MapDisplayText(str, &v))
    return v;
  // A list parameter with no matching text returns 0. Other types parse with atof, which also
  // gives 0 for non-numeric text, and negation undoes the display negation.
  if (mType != kTypeEnum && mType != kTypeBool)
  {
    v = std::atof(str);
    if (GetNegateDisplay())
      v = -v;
  }
  return v;
}

END_IPLUG_NAMESPACE
