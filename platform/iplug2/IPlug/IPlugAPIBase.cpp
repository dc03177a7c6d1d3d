/*
 * Routes editor edits to the stored value, the host and the plug-in's change handler, in that
 * order.
 */
#include "IPlugAPIBase.h"

BEGIN_IPLUG_NAMESPACE

IPlugAPIBase::IPlugAPIBase(const Config& config, EAPI plugAPI) : IPluginBase(config.nParams, config.nPresets)
{
  SetIdentity(config, plugAPI);
}

IPlugAPIBase::~IPlugAPIBase() = default;

void IPlugAPIBase::SetParameterValue(int paramIdx, double normalizedValue)
{
  // An out-of-range index is ignored, so neither the host nor the handler is called.
  if (paramIdx < 0 || paramIdx >= NParams())
    return;
  GetParam(paramIdx)->SetNormalized(normalizedValue);
  InformHostOfParamChange(paramIdx, normalizedValue);
  OnParamChange(paramIdx, kUI, -1);
}

void IPlugAPIBase::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
  // The value is stored and the host informed before the base class reacts for the editor.
  SetParameterValue(paramIdx, normalizedValue);
  IPluginBase::SendParameterValueFromUI(paramIdx, normalizedValue);
}

END_IPLUG_NAMESPACE
