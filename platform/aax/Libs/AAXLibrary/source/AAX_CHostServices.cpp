/*
 * Keeps one process-wide pointer to the host's services interface and sends assertion failures and
 * trace messages to it. SetServices swaps the pointer atomically and returns the previous one, so
 * a caller can put it back later. Get reads the pointer, and both forwarding calls do nothing
 * while no services are installed.
 */
#include "AAX_CHostServices.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "AAX_IACFHostServices.h"

namespace {
// Installed at start-up or for the length of a registration; read by assertions and traces on any thread.
std::atomic<AAX_IACFHostServices*> sHostServices{nullptr};
} // namespace

AAX_IACFHostServices* AAX_CHostServices::Query(IACFUnknown* pUnkHost)
{
  return pUnkHost ? static_cast<AAX_IACFHostServices*>(pUnkHost->QueryInterface(IID_IAAXHostServicesV1)) : nullptr;
}

AAX_IACFHostServices* AAX_CHostServices::SetServices(AAX_IACFHostServices* pServices)
{
  return sHostServices.exchange(pServices);
}

AAX_IACFHostServices* AAX_CHostServices::Get() { return sHostServices.load(); }

void AAX_CHostServices::HandleAssertFailure(const char* inFile, int32_t inLine, const char* inNote, int32_t inFlags)
{
  if (AAX_IACFHostServices* pServices = Get())
    pServices->HandleAssertFailure(inFile, inLine, inNote, inFlags);
}

void AAX_CHostServices::Trace(int32_t inPriority, const char* inFormat, ...)
{
  AAX_IACFHostServices* pServices = Get();
  if (!pServices)
    return;
  char message[1024];
  va_list args;
  va_start(args, inFormat);
  // A message longer than 1023 characters is cut off, and vsnprintf still ends it with a
  // terminating zero.
  std::vsnprintf(message, sizeof(message), inFormat, args);
  va_end(args);
  pServices->Trace(inPriority, message);
}
