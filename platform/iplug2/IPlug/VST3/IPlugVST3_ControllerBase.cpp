/*
 * Registers the controller's parameters in host order: each of the plug-in's own, then the
 * two-state bypass list, and only when presets exist, the program-change parameter, which reads
 * its names back through PresetName.
 */
#include "IPlugVST3_ControllerBase.h"

#include "IPlugVST3_Parameter.h"
#include "pluginterfaces/vst/ivstunits.h"

using namespace Steinberg;
namespace Vst = Steinberg::Vst;

BEGIN_IPLUG_NAMESPACE

namespace {
// The preset parameter keeps its owner as an untyped pointer; this turns it back into the plug-in
// that Initialize passed.
const char* PresetName(const void* owner, int idx)
{
  return static_cast<const IPlugAPIBase*>(owner)->GetPresetName(idx);
}
} // namespace

void IPlugVST3ControllerBase::Initialize(IPlugAPIBase* pPlug, Vst::ParameterContainer& parameters)
{
  for (int i = 0; i < pPlug->NParams(); ++i)
    parameters.addParameter(new IPlugVST3Parameter(pPlug->GetParam(i), static_cast<Vst::ParamID>(i), Vst::kRootUnitId));

  auto* pBypass = new Vst::StringListParameter("Bypass", kBypassParam, nullptr,
                                               Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsBypass |
                                                 Vst::ParameterInfo::kIsList);
  pBypass->appendString("off");
  pBypass->appendString("on");
  mBypassParameter = parameters.addParameter(pBypass);

  // Cleared first, so a plug-in without presets leaves no pointer from an earlier call.
  mPresetParameter = nullptr;
  if (pPlug->NPresets() > 0)
    mPresetParameter =
      parameters.addParameter(new IPlugVST3PresetParameter(kPresetParam, pPlug->NPresets(), pPlug, PresetName));
}

END_IPLUG_NAMESPACE
