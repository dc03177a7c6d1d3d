// Resource lookup on Windows: the plug-in library's own resources, then the plain path.
#include "IPlugPaths.h"
#include "IPlugWinResources.h"

BEGIN_IPLUG_NAMESPACE

EResourceLocation LocateResource(const char* fileNameOrResID, const char* type, WDL_String& result,
                                 const char* /*bundleID*/, void* pHInstance, const char* /*sharedResourcesSubPath*/)
{
  const WinResourceLookup lookup = LocateWinResource(fileNameOrResID, type, pHInstance);
  switch (lookup.location)
  {
    case EWinResourceLocation::kModule:
      result = lookup.result;
      return kWinBinary;
    case EWinResourceLocation::kFile:
      result = lookup.result;
      return kAbsolutePath;
    case EWinResourceLocation::kNotFound:
    default:
      return kNotFound;
  }
}

END_IPLUG_NAMESPACE
