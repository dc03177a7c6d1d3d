/*
 * Implements the library's registration entry points and a count of live objects. Registration
 * describes the plug-in's effects into a collection backed by the host and hands its interface
 * back. Any exception thrown while describing is turned into a result code, so none crosses the
 * library boundary. Start-up installs the process-wide host services and shutdown clears them. The
 * library may be unloaded only while the live-object count is zero.
 */
#include "AAX_Init.h"

#include <atomic>
#include <exception>

#include "AAX_Assert.h"
#include "AAX_CHostServices.h"
#include "AAX_Exception.h"
#include "AAX_VCollection.h"

namespace {
// Counts the objects that keep the library in use. Each AddLiveObject needs a matching
// RemoveLiveObject, or AAXCanUnloadNow keeps answering ACF_FALSE.
std::atomic<int32_t> sLiveObjects{0};
} // namespace

int32_t AAX::LiveObjectCount() { return sLiveObjects.load(); }
void AAX::AddLiveObject() { sLiveObjects.fetch_add(1); }
void AAX::RemoveLiveObject() { sLiveObjects.fetch_sub(1); }

AAX_Result AAXRegisterPlugin(IACFUnknown* pUnkHost, IACFPluginDefinition** ppPluginDefinition)
{
  if (!ppPluginDefinition)
    return AAX_ERROR_NULL_OBJECT;
  *ppPluginDefinition = nullptr;

  // Assertions raised while describing reach the host that registers us.
  AAX_CScopedHostServices services(pUnkHost);
  AAX_Result result = AAX_SUCCESS;
  try
  {
    AAX_VCollection collection(pUnkHost);
    // A failing result is thrown, so it leaves through the same handler and trace as exceptions
    // from the description code.
    const AAX_Result described = GetEffectDescriptions(&collection);
    if (described != AAX_SUCCESS)
      throw AAX::Exception::ResultError(described);
    *ppPluginDefinition = collection.GetIUnknown();
  }
  catch (const AAX::Exception::ResultError& error)
  {
    AAX_TRACE_RELEASE(kAAX_Trace_Priority_High, "AAXRegisterPlugin exception caught: %s", error.What().c_str());
    result = error.Result();
  }
  catch (const std::exception& error)
  {
    AAX_TRACE_RELEASE(kAAX_Trace_Priority_High, "AAXRegisterPlugin exception caught: %s", error.what());
    result = AAX_ERROR_UNKNOWN_EXCEPTION;
  }
  catch (...)
  {
    AAX_TRACE_RELEASE(kAAX_Trace_Priority_High, "AAXRegisterPlugin exception caught: unknown");
    result = AAX_ERROR_UNKNOWN_EXCEPTION;
  }
  return result;
}

AAX_Result AAXRegisterComponent(IACFUnknown*, acfUInt32, IACFComponentDefinition** ppComponentDefinition)
{
  if (ppComponentDefinition)
    *ppComponentDefinition = nullptr;
  return AAX_SUCCESS;
}

AAX_Result AAXGetClassFactory(IACFUnknown*, acfCLSID, acfIID, void** ppOut)
{
  if (ppOut)
    *ppOut = nullptr;
  return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAXCanUnloadNow(IACFUnknown*) { return AAX::LiveObjectCount() == 0 ? ACF_OK : ACF_FALSE; }

AAX_Result AAXStartup(IACFUnknown* pUnkHost)
{
  AAX_CHostServices::Set(pUnkHost);
  return AAX_SUCCESS;
}

AAX_Result AAXShutdown(IACFUnknown*)
{
  // This clears the services rather than restoring earlier ones, so any services installed after
  // start-up are dropped too.
  AAX_CHostServices::SetServices(nullptr);
  return AAX_SUCCESS;
}

AAX_Result AAXGetSDKVersion(acfUInt64* oSDKVersion)
{
  if (!oSDKVersion)
    return AAX_ERROR_NULL_OBJECT;
  *oSDKVersion = AAX_SDK_VERSION;
  return AAX_SUCCESS;
}
