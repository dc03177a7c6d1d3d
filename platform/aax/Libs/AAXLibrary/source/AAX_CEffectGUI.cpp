/*
 * Base editor object for one instance. It counts references and deletes itself on the last
 * Release. It is also counted among the library's live objects for its whole lifetime. Initialize
 * connects it to the instance's controller and effect parameters before any view contents are
 * built. Uninitialize detaches any view container first, then drops both host pointers.
 */
#include "AAX_CEffectGUI.h"

#include "ACFAPI.h"
#include "AAX_IController.h"
#include "AAX_IEffectParameters.h"
#include "AAX_Init.h"

AAX_CEffectGUI::AAX_CEffectGUI() { AAX::AddLiveObject(); }

AAX_CEffectGUI::~AAX_CEffectGUI() { AAX::RemoveLiveObject(); }

uint32_t AAX_CEffectGUI::AddRef() { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32_t AAX_CEffectGUI::Release()
{
  // fetch_sub returns the count before the decrement, so subtracting one gives what remains;
  // acq_rel makes other holders' earlier writes visible before the delete.
  const uint32_t remaining = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (remaining == 0)
    delete this;
  return remaining;
}

AAX_Result AAX_CEffectGUI::Initialize(IACFUnknown* iController)
{
  if (!iController)
    return AAX_ERROR_NULL_OBJECT;
  mController = static_cast<AAX_IController*>(iController->QueryInterface(IID_IAAXControllerV1));
  mEffectParameters = static_cast<AAX_IEffectParameters*>(iController->QueryInterface(IID_IAAXEffectParametersV1));
  if (!mController || !mEffectParameters)
    return AAX_ERROR_NULL_OBJECT;
  CreateViewContents();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Uninitialize()
{
  SetViewContainer(nullptr);
  mEffectParameters = nullptr;
  mController = nullptr;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer* iViewContainer)
{
  // The current container's view is torn down before the pointer changes, so DeleteViewContainer
  // and CreateViewContainer always act on the container they belong to.
  if (mViewContainer)
    DeleteViewContainer();
  mViewContainer = iViewContainer;
  if (mViewContainer)
    CreateViewContainer();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::GetViewSize(AAX_Point* oViewSize) const
{
  if (!oViewSize)
    return AAX_ERROR_NULL_OBJECT;
  *oViewSize = AAX_Point();
  return AAX_SUCCESS;
}
