// The Windows module's entry and exit exports. Windows hosts call InitDll right after loading the library and
// ExitDll right before unloading it; the calls are counted, so that a library loaded by several parts of a host
// initialises once. (The library's own DllMain, which keeps its module handle, belongs to the framework.)
#include <mutex>

#include "moduleinit.h"
#include "pluginterfaces/base/funknown.h"

namespace {
std::mutex gModuleMutex;
int gModuleCount = 0;
} // namespace

extern "C"
{
  // The first call runs InitModule; a failed initialisation is not counted.
  SMTG_EXPORT_SYMBOL bool InitDll()
  {
    std::lock_guard<std::mutex> lock(gModuleMutex);
    if (gModuleCount > 0)
    {
      ++gModuleCount;
      return true;
    }
    if (!InitModule())
      return false;
    gModuleCount = 1;
    return true;
  }

  // False only when called more often than InitDll. The last one runs DeinitModule and reports its result.
  SMTG_EXPORT_SYMBOL bool ExitDll()
  {
    std::lock_guard<std::mutex> lock(gModuleMutex);
    if (gModuleCount == 0)
      return false;
    if (--gModuleCount > 0)
      return true;
    return DeinitModule();
  }
}
