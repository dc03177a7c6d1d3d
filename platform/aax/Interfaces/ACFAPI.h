// The library's boundary with the host: the host-side object model (objects that answer for the interfaces
// they offer) and the seven C-linkage entry points that every AAX plug-in library exports.
#pragma once

#include <cstdint>

#include "AAX.h"

using ACFRESULT = int32_t;
using acfUInt32 = uint32_t;
using acfUInt64 = uint64_t;
/** Interface and class ids are four-character codes. */
using acfIID = AAX_CTypeID;
using acfCLSID = AAX_CTypeID;

/** ACFCanUnloadNow: the library holds no live object / it still does. */
constexpr ACFRESULT ACF_OK = 0;
constexpr ACFRESULT ACF_FALSE = 1;

/** An object that hands out the interfaces it offers. The object keeps ownership of what it hands out. */
class IACFUnknown
{
public:
  /** The interface with the given id, or null when the object does not offer it. */
  virtual void* QueryInterface(acfIID iid) = 0;

protected:
  ~IACFUnknown() = default;
};

/** What a successful registration hands back to the host: the description it was given, complete. */
class IACFPluginDefinition : public IACFUnknown
{
protected:
  ~IACFPluginDefinition() = default;
};

/** A component registered on its own (AAX plug-ins register none: everything is in the plug-in definition). */
class IACFComponentDefinition : public IACFUnknown
{
protected:
  ~IACFComponentDefinition() = default;
};

// Interfaces that the host offers through IACFUnknown::QueryInterface.
/** The host's description interface, an AAX_IACFCollection (offered by the registration's host object). */
constexpr acfIID IID_IAAXCollectionV1 = AAX_FourCC("ACl1");
/** The host's assertion and trace services, an AAX_IACFHostServices. */
constexpr acfIID IID_IAAXHostServicesV1 = AAX_FourCC("AHs1");
/** An instance's controller, an AAX_IController (offered to the effect parameters and editor objects). */
constexpr acfIID IID_IAAXControllerV1 = AAX_FourCC("ACt1");
/** The host's automation interface for an instance, an AAX_IAutomationDelegate. */
constexpr acfIID IID_IAAXAutomationDelegateV1 = AAX_FourCC("AAd1");
/** The effect parameters object of the instance that an editor object is connected to, an AAX_IEffectParameters. */
constexpr acfIID IID_IAAXEffectParametersV1 = AAX_FourCC("AEp1");

/** The version of this AAX layer that ACFGetSDKVersion reports: major in the upper 32 bits, minor below. */
constexpr acfUInt64 AAX_SDK_VERSION = (static_cast<acfUInt64>(2) << 32) | 0x0100u;

#if defined(_WIN32)
  #define ACFAPI extern "C" __declspec(dllexport) ACFRESULT
#else
  #define ACFAPI extern "C" __attribute__((visibility("default"))) ACFRESULT
#endif

/** Registration: describes the library's effects to the host. Leads to the plug-in's effect description. */
ACFAPI ACFRegisterPlugin(IACFUnknown* pUnkHost, IACFPluginDefinition** ppPluginDefinition);
/** Registration of separate components: AAX libraries have none; gives null and success. */
ACFAPI ACFRegisterComponent(IACFUnknown* pUnkHost, acfUInt32 index, IACFComponentDefinition** ppComponentDefinition);
/** Class factories: AAX objects are made by the procedures registered in the description; gives null. */
ACFAPI ACFGetClassFactory(IACFUnknown* pUnkHost, acfCLSID clsid, acfIID iid, void** ppOut);
/** ACF_OK when no object made by the library is alive any more, else ACF_FALSE. */
ACFAPI ACFCanUnloadNow(IACFUnknown* pUnkHost);
/** The host loads the library: its services (assertions, trace) are kept until ACFShutdown. */
ACFAPI ACFStartup(IACFUnknown* pUnkHost);
/** The host is about to unload the library. */
ACFAPI ACFShutdown(IACFUnknown* pUnkHost);
/** The version of the AAX layer the library was built with. */
ACFAPI ACFGetSDKVersion(acfUInt64* oSDKVersion);
