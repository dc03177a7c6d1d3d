// The editor object of one effect instance, as the host drives it. The creation procedure hands the host one
// reference; the host then connects it to its instance (Initialize) and gives it a view container.
#pragma once

#include "AAX.h"

class IACFUnknown;
class AAX_IViewContainer;

class AAX_IEffectGUI
{
public:
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

  /** Connects the editor to the host object that offers the instance's controller and effect parameters. */
  virtual AAX_Result Initialize(IACFUnknown* iController) = 0;
  virtual AAX_Result Uninitialize() = 0;
  /** The window to draw in; null takes the editor out of its window. */
  virtual AAX_Result SetViewContainer(AAX_IViewContainer* iViewContainer) = 0;
  virtual AAX_Result GetViewSize(AAX_Point* oViewSize) const = 0;
  /** The host's periodic call on its user-interface thread. */
  virtual AAX_Result TimerWakeup() = 0;
  virtual AAX_Result ParameterUpdated(AAX_CParamID iParameterID) = 0;

protected:
  virtual ~AAX_IEffectGUI() = default;
};
