// The host's automation system as an instance sees it: parameters are registered with it, and edits made on the
// plug-in's side are sent to it as requests (touch, value, release); the host answers a value request by updating
// the parameter (AAX_IEffectParameters::UpdateParameterNormalizedValue), on a thread of its choosing.
#pragma once

#include "AAX.h"

class AAX_IAutomationDelegate
{
public:
  virtual AAX_Result RegisterParameter(AAX_CParamID iParameterID) = 0;
  virtual AAX_Result UnregisterParameter(AAX_CParamID iParameterID) = 0;
  virtual AAX_Result PostSetValueRequest(AAX_CParamID iParameterID, double iNormalizedValue) const = 0;
  virtual AAX_Result PostCurrentValue(AAX_CParamID iParameterID, double iNormalizedValue) const = 0;
  virtual AAX_Result PostTouchRequest(AAX_CParamID iParameterID) = 0;
  virtual AAX_Result PostReleaseRequest(AAX_CParamID iParameterID) = 0;

protected:
  ~AAX_IAutomationDelegate() = default;
};
