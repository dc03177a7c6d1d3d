// The seven entry points of an AAX plug-in library. Each hands over to the registration routine of its name.
#include "AAX_Init.h"

ACFAPI ACFRegisterPlugin(IACFUnknown* pUnkHost, IACFPluginDefinition** ppPluginDefinition)
{
  return AAXRegisterPlugin(pUnkHost, ppPluginDefinition);
}

ACFAPI ACFRegisterComponent(IACFUnknown* pUnkHost, acfUInt32 index, IACFComponentDefinition** ppComponentDefinition)
{
  return AAXRegisterComponent(pUnkHost, index, ppComponentDefinition);
}

ACFAPI ACFGetClassFactory(IACFUnknown* pUnkHost, acfCLSID clsid, acfIID iid, void** ppOut)
{
  return AAXGetClassFactory(pUnkHost, clsid, iid, ppOut);
}

ACFAPI ACFCanUnloadNow(IACFUnknown* pUnkHost) { return AAXCanUnloadNow(pUnkHost); }

ACFAPI ACFStartup(IACFUnknown* pUnkHost) { return AAXStartup(pUnkHost); }

ACFAPI ACFShutdown(IACFUnknown* pUnkHost) { return AAXShutdown(pUnkHost); }

ACFAPI ACFGetSDKVersion(acfUInt64* oSDKVersion) { return AAXGetSDKVersion(oSDKVersion); }
