/*
 * Converts between the host's normalized values or display strings and the plug-in's parameters.
 * IPlugVST3Parameter reads and writes its IParam instead of the base's stored value, so the host
 * and the plug-in see one value. Normalized inputs are limited to 0..1 and plain values
 * constrained to the parameter's range. IPlugVST3PresetParameter maps the indices 0..stepCount to
 * preset names through the owner's name function.
 */
#include "IPlugVST3_Parameter.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "pluginterfaces/base/ustring.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

BEGIN_IPLUG_NAMESPACE

namespace {
// Enums and booleans are offered to the host as lists.
bool IsList(const IParam& param) { return param.Type() == IParam::kTypeEnum || param.Type() == IParam::kTypeBool; }

int32 StepCount(const IParam& param)
{
  // Lists and integers get round(range) steps, so a range of 3.0 gives 3 steps (4 states); every
  // other type is continuous.
  if (IsList(param) || param.Type() == IParam::kTypeInt)
    return static_cast<int32>(std::lround(param.GetRange()));
  return 0;
}
} // namespace

IPlugVST3Parameter::IPlugVST3Parameter(IParam* pParam, ParamID id, UnitID unitID) : mParam(pParam)
{
  info.id = id;
  str8ToStr16(info.title, pParam->GetNameForHost(), 128);
  str8ToStr16(info.units, pParam->GetLabelForHost(), 128);
  info.stepCount = StepCount(*pParam);
  info.defaultNormalizedValue = pParam->GetDefault(true);
  info.unitId = unitID;
  info.flags =
    (pParam->GetCanAutomate() ? ParameterInfo::kCanAutomate : 0) | (IsList(*pParam) ? ParameterInfo::kIsList : 0);
  // Seeds the base's stored value, although getNormalized reads the IParam.
  valueNormalized = info.defaultNormalizedValue;
  setPrecision(pParam->GetDisplayPrecision());
}

bool IPlugVST3Parameter::setNormalized(ParamValue v)
{
  // A NaN never reaches the IParam. The result reports whether the plain value moved, so writing
  // the current value returns false.
  if (std::isnan(v))
    return false;
  const double before = mParam->Value();
  mParam->SetNormalized(LimitNormalized(v));
  return mParam->Value() != before;
}

ParamValue IPlugVST3Parameter::getNormalized() const { return mParam->GetNormalized(); }

void IPlugVST3Parameter::toString(ParamValue normalized, String128 string) const
{
  WDL_String display;
  mParam->GetDisplay(toPlain(normalized), false, display, true);
  str8ToStr16(string, display.Get(), 128);
}

bool IPlugVST3Parameter::fromString(const TChar* string, ParamValue& normalized) const
{
  char8 text[kString128Utf8Size];
  str16ToStr8(text, string, sizeof(text));
  double plain = 0.;
  // Text the parameter maps itself comes first; otherwise the text must parse as a number.
  if (!mParam->MapDisplayText(text, &plain))
  {
    char* end = nullptr;
    errno = 0;
    plain = std::strtod(text, &end);
    while (end && *end == ' ')
      ++end;
    // Rejects text with no leading number, an out-of-range number, or an infinite or NaN result.
    if (end == text || errno == ERANGE || !std::isfinite(plain))
      return false;
    // A unit label may follow the number ("12.5 dB").
    if (*end && std::strcmp(end, mParam->GetLabel()) != 0)
      return false;
  }
  normalized = toNormalized(plain);
  return true;
}

ParamValue IPlugVST3Parameter::toPlain(ParamValue normalized) const
{
  // Out-of-range host values land inside the parameter's range.
  return mParam->Constrain(mParam->FromNormalized(LimitNormalized(normalized)));
}

ParamValue IPlugVST3Parameter::toNormalized(ParamValue plainValue) const
{
  return mParam->ToNormalized(mParam->Constrain(plainValue));
}

// The fifth argument is the step count, so values run from 0 to nPresets - 1; with one preset
// there are no steps and a single value.
IPlugVST3PresetParameter::IPlugVST3PresetParameter(ParamID id, int nPresets, const void* owner, NameFunc nameFunc)
: Parameter("Preset", id, "", 0., nPresets > 1 ? nPresets - 1 : 0,
            ParameterInfo::kIsProgramChange | ParameterInfo::kIsList, kRootUnitId),
  mOwner(owner), mNameFunc(nameFunc)
{}

void IPlugVST3PresetParameter::toString(ParamValue normalized, String128 string) const
{
  str8ToStr16(string, mNameFunc(mOwner, static_cast<int>(toPlain(normalized))), 128);
}

bool IPlugVST3PresetParameter::fromString(const TChar* string, ParamValue& normalized) const
{
  char8 text[kString128Utf8Size];
  str16ToStr8(text, string, sizeof(text));
  // Exact name match over every index; with duplicate names the lowest index wins.
  for (int i = 0; i <= info.stepCount; ++i)
  {
    if (std::strcmp(mNameFunc(mOwner, i), text) == 0)
    {
      normalized = toNormalized(i);
      return true;
    }
  }
  return false;
}

ParamValue IPlugVST3PresetParameter::toPlain(ParamValue normalized) const
{
  // With 5 presets (4 steps), 0.6 gives round(2.4) = 2.
  return std::round(LimitNormalized(normalized) * info.stepCount);
}

ParamValue IPlugVST3PresetParameter::toNormalized(ParamValue plainValue) const
{
  // With no steps the only value is 0, which also avoids dividing by zero.
  if (info.stepCount <= 0)
    return 0.;
  return LimitNormalized(plainValue / info.stepCount);
}

END_IPLUG_NAMESPACE
