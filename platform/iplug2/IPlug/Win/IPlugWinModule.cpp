// The library's entry point: stores the library's module handle where the editor takes it from.
#include "IPlugWinModule.h"

#include <atomic>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {
// Written only by the entry point, always with the same handle, and read from any thread: an atomic keeps the
// writes on thread attach and detach race-free against readers without a lock.
std::atomic<HINSTANCE> gHINSTANCE{nullptr};
static_assert(std::atomic<HINSTANCE>::is_always_lock_free, "the module handle must be lock-free");
} // namespace

// Windows calls this through the runtime's start-up code whenever the library is attached to or detached from a
// process or a thread. It runs under the loader lock, so it only stores the handle, and it always reports success.
extern "C" BOOL WINAPI DllMain(HINSTANCE hDllInst, DWORD /*reason*/, LPVOID /*reserved*/)
{
  gHINSTANCE.store(hDllInst, std::memory_order_relaxed);
  return TRUE;
}

BEGIN_IPLUG_NAMESPACE

void* GetPluginWinModuleHandle() { return gHINSTANCE.load(std::memory_order_relaxed); }

END_IPLUG_NAMESPACE
