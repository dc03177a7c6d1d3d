// The library's access to the host's assertion handler and trace. A host offers them through the object it passes
// to ACFStartup or ACFRegisterPlugin; without them assertions and traces go nowhere.
#pragma once

#include "ACFAPI.h"

class AAX_IACFHostServices;

class AAX_CHostServices
{
public:
  /** The services that pUnkHost offers, or null. */
  static AAX_IACFHostServices* Query(IACFUnknown* pUnkHost);
  /** Takes the services that pUnkHost offers (none when null or not offered). */
  static void Set(IACFUnknown* pUnkHost) { SetServices(Query(pUnkHost)); }
  /** Installs the given services; returns those installed before. */
  static AAX_IACFHostServices* SetServices(AAX_IACFHostServices* pServices);
  static AAX_IACFHostServices* Get();

  /** Passes a failed assertion to the host; does nothing when the host offers no services. */
  static void HandleAssertFailure(const char* inFile, int32_t inLine, const char* inNote, int32_t inFlags);
  /** Formats a message (printf rules) and passes it to the host's trace; does nothing without services. */
  static void Trace(int32_t inPriority, const char* inFormat, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
};

/** Installs the services of a host object, when it offers any, for the lifetime of the object, then puts the
 *  previous ones back. A host object without services leaves those taken at start-up in place. */
class AAX_CScopedHostServices
{
public:
  explicit AAX_CScopedHostServices(IACFUnknown* pUnkHost) : mServices(AAX_CHostServices::Query(pUnkHost))
  {
    if (mServices)
      mPrevious = AAX_CHostServices::SetServices(mServices);
  }
  ~AAX_CScopedHostServices()
  {
    if (mServices)
      AAX_CHostServices::SetServices(mPrevious);
  }
  AAX_CScopedHostServices(const AAX_CScopedHostServices&) = delete;
  AAX_CScopedHostServices& operator=(const AAX_CScopedHostServices&) = delete;

private:
  AAX_IACFHostServices* mServices;
  AAX_IACFHostServices* mPrevious = nullptr;
};
