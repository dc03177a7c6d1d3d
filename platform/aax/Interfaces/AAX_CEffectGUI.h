// Base of an effect's editor object: reference counting, the connection to the instance (controller and effect
// parameters) and the view container. A framework derives from it and creates its views in the hooks.
#pragma once

#include <atomic>

#include "AAX_IEffectGUI.h"

class AAX_IController;
class AAX_IEffectParameters;
class AAX_IViewContainer;

class AAX_CEffectGUI : public AAX_IEffectGUI
{
public:
  AAX_CEffectGUI();
  ~AAX_CEffectGUI() override;
  AAX_CEffectGUI(const AAX_CEffectGUI&) = delete;
  AAX_CEffectGUI& operator=(const AAX_CEffectGUI&) = delete;

  uint32_t AddRef() override;
  uint32_t Release() override;

  /** Takes the controller and the effect parameters object that iController offers, then CreateViewContents. */
  AAX_Result Initialize(IACFUnknown* iController) override;
  AAX_Result Uninitialize() override;
  /** Leaves the old container (DeleteViewContainer), then enters the new one (CreateViewContainer). */
  AAX_Result SetViewContainer(AAX_IViewContainer* iViewContainer) override;
  AAX_Result GetViewSize(AAX_Point* oViewSize) const override;
  AAX_Result TimerWakeup() override { return AAX_SUCCESS; }
  AAX_Result ParameterUpdated(AAX_CParamID) override { return AAX_SUCCESS; }

protected:
  virtual void CreateViewContents() {}
  virtual void CreateViewContainer() {}
  virtual void DeleteViewContainer() {}

  AAX_IController* GetController() const { return mController; }
  AAX_IEffectParameters* GetEffectParameters() const { return mEffectParameters; }
  AAX_IViewContainer* GetViewContainer() const { return mViewContainer; }

private:
  std::atomic<uint32_t> mRefCount{1};
  AAX_IController* mController = nullptr;
  AAX_IEffectParameters* mEffectParameters = nullptr;
  AAX_IViewContainer* mViewContainer = nullptr;
};
