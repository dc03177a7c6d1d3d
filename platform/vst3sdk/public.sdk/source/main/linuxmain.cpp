// The module's entry and exit exports. Linux hosts call ModuleEntry/ModuleExit with the library handle;
// bundleEntry/bundleExit are the macOS names, exported as well and counted together with them.
#include <mutex>
#include <vector>

#include "moduleinit.h"
#include "pluginterfaces/base/funknown.h"

namespace {
std::mutex gModuleMutex;
std::vector<void*> gModuleRefs; // one entry per counted entry call

// A null reference is ignored and reports success. The first counted reference runs InitModule.
bool EnterModule(void* ref)
{
  if (!ref)
    return true;
  std::lock_guard<std::mutex> lock(gModuleMutex);
  gModuleRefs.push_back(ref); // the platform needs no retain of a library handle
  if (gModuleRefs.size() == 1)
    return InitModule();
  return true;
}

// False only when called more often than the entry. The last one runs DeinitModule (its result is not
// reported) and drops every retained reference.
bool ExitModule()
{
  std::lock_guard<std::mutex> lock(gModuleMutex);
  if (gModuleRefs.empty())
    return false;
  gModuleRefs.pop_back();
  if (gModuleRefs.empty())
  {
    DeinitModule();
    std::vector<void*>().swap(gModuleRefs);
  }
  return true;
}
} // namespace

extern "C"
{
  SMTG_EXPORT_SYMBOL bool ModuleEntry(void* sharedLibraryHandle) { return EnterModule(sharedLibraryHandle); }
  SMTG_EXPORT_SYMBOL bool ModuleExit() { return ExitModule(); }
  SMTG_EXPORT_SYMBOL bool bundleEntry(void* bundleRef) { return EnterModule(bundleRef); }
  SMTG_EXPORT_SYMBOL bool bundleExit() { return ExitModule(); }
}
