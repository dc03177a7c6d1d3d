// The edit-controller side of the VST3 wrapper: the parameters the host sees (the plug-in's own, the
// host bypass switch and the program-change parameter).
#pragma once

#include "IPlugAPIBase.h"
#include "IPlugVST3_Defs.h"
#include "vstparameters.h"

BEGIN_IPLUG_NAMESPACE

class IPlugVST3ControllerBase
{
public:
  /** Declares every parameter to the controller, in the order the host lists them: the plug-in's own
   *  (identifier = index), then "Bypass" (kBypassParam) and, when there are presets, "Preset" (kPresetParam). */
  void Initialize(IPlugAPIBase* pPlug, Steinberg::Vst::ParameterContainer& parameters);

protected:
  Steinberg::Vst::Parameter* mBypassParameter = nullptr;
  Steinberg::Vst::Parameter* mPresetParameter = nullptr;
};

END_IPLUG_NAMESPACE
