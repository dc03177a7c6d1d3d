// Registration and life cycle of the library, behind the seven exported entry points.
#pragma once

#include "ACFAPI.h"

class AAX_ICollection;

/** The library's effect descriptions. Declared by the AAX layer, defined by the plug-in. */
AAX_Result GetEffectDescriptions(AAX_ICollection* outCollection);

/** Wraps the host's description interface in an AAX_VCollection and describes the effects into it. A result
 *  other than AAX_SUCCESS, a result error or any other exception fails the registration: the error goes to the
 *  host's trace ("AAXRegisterPlugin exception caught: ...") and its code to the caller. On success the host gets
 *  its plug-in definition back. */
AAX_Result AAXRegisterPlugin(IACFUnknown* pUnkHost, IACFPluginDefinition** ppPluginDefinition);
AAX_Result AAXRegisterComponent(IACFUnknown* pUnkHost, acfUInt32 index,
                                IACFComponentDefinition** ppComponentDefinition);
AAX_Result AAXGetClassFactory(IACFUnknown* pUnkHost, acfCLSID clsid, acfIID iid, void** ppOut);
AAX_Result AAXCanUnloadNow(IACFUnknown* pUnkHost);
AAX_Result AAXStartup(IACFUnknown* pUnkHost);
AAX_Result AAXShutdown(IACFUnknown* pUnkHost);
AAX_Result AAXGetSDKVersion(acfUInt64* oSDKVersion);

namespace AAX {
/** Objects made by the library (effect parameters and editor objects) that are still alive. */
int32_t LiveObjectCount();
void AddLiveObject();
void RemoveLiveObject();
} // namespace AAX
