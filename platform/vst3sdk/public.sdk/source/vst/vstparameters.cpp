/*
 * Implements parameters that store a normalised value in 0..1 and convert it to plain values and
 * display text. StringListParameter replaces that mapping with indices into its list of names.
 * ParameterContainer owns the parameters and finds them either by id, through a map into its
 * vector, or by position.
 */
#include "vstparameters.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pluginterfaces/base/ustring.h"

namespace Steinberg {
namespace Vst {

Parameter::Parameter() { std::memset(&info, 0, sizeof(info)); }

Parameter::Parameter(const char8* title, ParamID id, const char8* units, ParamValue defaultValueNormalized,
                     int32 stepCount, int32 flags, UnitID unitID)
{
  std::memset(&info, 0, sizeof(info));
  info.id = id;
  str8ToStr16(info.title, title, 128);
  str8ToStr16(info.units, units, 128);
  info.stepCount = stepCount;
  // The default is stored without limiting, both as the described default and as the current
  // value.
  info.defaultNormalizedValue = valueNormalized = defaultValueNormalized;
  info.unitId = unitID;
  info.flags = flags;
}

bool Parameter::setNormalized(ParamValue v)
{
  // Checked here because LimitNormalized would turn NaN into 0 and store it.
  if (std::isnan(v))
    return false;
  v = LimitNormalized(v);
  if (v == valueNormalized)
    return false;
  valueNormalized = v;
  return true;
}

void Parameter::toString(ParamValue normalized, String128 string) const
{
  char8 text[64];
  // Stepped values show as whole numbers. Unstepped ones show the limited normalised value, e.g.
  // 0.25 as 0.2500 with precision 4.
  if (info.stepCount > 0)
    std::snprintf(text, sizeof(text), "%d", static_cast<int>(toPlain(normalized)));
  else
    std::snprintf(text, sizeof(text), "%.*f", precision, toPlain(normalized));
  str8ToStr16(string, text, 128);
}

bool Parameter::fromString(const TChar* string, ParamValue& normalized) const
{
  char8 text[kString128Utf8Size];
  str16ToStr8(text, string, sizeof(text));
  char* end = nullptr;
  const double plain = std::strtod(text, &end);
  // strtod reads a leading number and ignores the rest, so "3 dB" gives 3. Text with no number
  // fails.
  if (end == text)
    return false;
  normalized = toNormalized(plain);
  return true;
}

ParamValue Parameter::toPlain(ParamValue normalized) const
{
  normalized = LimitNormalized(normalized);
  if (info.stepCount <= 0)
    return normalized;
  // With stepCount 3, 0..1 splits into four equal bands: 0.5 gives floor(2.0) = 2, and 1.0 gives
  // 4, which is clamped to 3.
  const double plain = std::floor(normalized * (info.stepCount + 1));
  return plain > info.stepCount ? info.stepCount : plain;
}

ParamValue Parameter::toNormalized(ParamValue plain) const
{
  return LimitNormalized(info.stepCount <= 0 ? plain : plain / info.stepCount);
}

StringListParameter::StringListParameter(const char8* title, ParamID id, const char8* units, int32 flags, UnitID unitID)
: Parameter(title, id, units, 0., 0, flags, unitID)
{}

void StringListParameter::appendString(const char8* string)
{
  strings.emplace_back(string ? string : "");
  // With one name stepCount is 0, so every value maps to index 0.
  info.stepCount = static_cast<int32>(strings.size()) - 1;
}

void StringListParameter::toString(ParamValue normalized, String128 string) const
{
  const int32 index = static_cast<int32>(toPlain(normalized));
  if (index >= 0 && index < static_cast<int32>(strings.size()))
    str8ToStr16(string, strings[static_cast<size_t>(index)].c_str(), 128);
  else
    string[0] = 0;
}

bool StringListParameter::fromString(const TChar* string, ParamValue& normalized) const
{
  char8 text[kString128Utf8Size];
  str16ToStr8(text, string, sizeof(text));
  for (size_t i = 0; i < strings.size(); ++i)
  {
    // Exact, case-sensitive match; with duplicate names the first index wins.
    if (strings[i] == text)
    {
      normalized = toNormalized(static_cast<ParamValue>(i));
      return true;
    }
  }
  return false;
}

// Unlike the base class's floor bands, indices are rounded: with stepCount 3, 0.4 gives round(1.2)
// = 1.
ParamValue StringListParameter::toPlain(ParamValue normalized) const
{
  if (info.stepCount <= 0)
    return 0.;
  // Nearest index, halves away from zero.
  return std::round(LimitNormalized(normalized) * info.stepCount);
}

ParamValue StringListParameter::toNormalized(ParamValue plain) const
{
  if (info.stepCount <= 0)
    return 0.;
  return LimitNormalized(plain / info.stepCount);
}

Parameter* ParameterContainer::addParameter(Parameter* p)
{
  std::unique_ptr<Parameter> owned(p);
  // Ownership is taken before the checks, so a refused parameter is deleted rather than returned.
  if (!p || indexById.count(p->getInfo().id))
    return nullptr;
  // The map stores the vector position the parameter is about to take.
  indexById[p->getInfo().id] = params.size();
  params.push_back(std::move(owned));
  return p;
}

Parameter* ParameterContainer::getParameter(ParamID id) const
{
  const auto it = indexById.find(id);
  return it == indexById.end() ? nullptr : params[it->second].get();
}

Parameter* ParameterContainer::getParameterByIndex(int32 index) const
{
  if (index < 0 || index >= getParameterCount())
    return nullptr;
  return params[static_cast<size_t>(index)].get();
}

void ParameterContainer::removeAll()
{
  params.clear();
  indexById.clear();
}

} // namespace Vst
} // namespace Steinberg
