// Finding the plug-in's resources (images, fonts) by file name.
#pragma once

#include "IPlugPlatform.h"
#include "wdlstring.h"

BEGIN_IPLUG_NAMESPACE

/** Where LocateResource found a resource. */
enum EResourceLocation
{
  kNotFound = 0,
  kAbsolutePath, // result holds a file path
  kWinBinary     // result names a resource inside the plug-in's own library (Windows)
};

/** Looks a resource up by file name; type is the file type without the dot ("png", "ttf").
 *  Tried in order, first match wins:
 *   1. the bundle's resources folder: "<folder>/<name without extension>.<type>";
 *   2. the shared resources folder: "<Music>/<sharedResourcesSubPath>/Resources/<last component of the name,
 *      without extension>.<type>";
 *   3. the name itself, as a path.
 *  1 and 2 are taken only when the name's own extension equals type (ignoring case) and the file exists.
 *  On Windows instead (Win/IPlugWinPaths.cpp), first match wins:
 *   1. the resources of the module pHInstance of type `type` in capitals whose quoted name matches the file name,
 *      ignoring case (kWinBinary; result holds the stored name, for LoadWinResource in Win/IPlugWinResources.h);
 *   2. the name itself, as a path.
 *  pHInstance is unused elsewhere, and the bundle and shared resources are not searched on Windows. */
EResourceLocation LocateResource(const char* fileNameOrResID, const char* type, WDL_String& result,
                                 const char* bundleID, void* pHInstance, const char* sharedResourcesSubPath);

/** The resources folder of the bundle with that identifier. Linux keeps no system-wide table of bundles, so a
 *  bundle is found through SetBundleResourcesPath or, when none was registered under the identifier, it is the
 *  bundle that holds this module: "<module folder>/../Resources" (Contents/x86_64-linux/../Resources). */
bool BundleResourcesPath(const char* bundleID, WDL_String& path);
/** Registers (or, with a null path, forgets) the resources folder of a bundle. Any thread. */
void SetBundleResourcesPath(const char* bundleID, const char* path);

/** The folder that holds shared resources: the user's Music folder ($XDG_MUSIC_DIR, else $HOME/Music). */
bool SharedResourcesRootPath(WDL_String& path);

END_IPLUG_NAMESPACE
