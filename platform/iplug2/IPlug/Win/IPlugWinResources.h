// Finding the editor's images and font on Windows: among the resources of the plug-in's own library, where the
// resource script stores each under its upper-cased, quoted file name, then as a plain file path.
#pragma once

#include "IPlugPlatform.h"
#include "wdlstring.h"

BEGIN_IPLUG_NAMESPACE

/** The fewest bytes a resource must hold to be used (a PNG signature alone takes 8). */
constexpr int kMinWinResourceBytes = 8;

/** Finds the first resource of the module whose type is `type` in capitals ("png" looks among the "PNG" resources)
 *  and whose stored name, without its first and last characters (the double quotes around it), equals fileName,
 *  ignoring the case of ASCII letters. On success resourceName receives the stored name, quotes included. */
bool FindWinResource(const char* fileName, const char* type, void* pHInstance, WDL_String& resourceName);

/** The bytes of the module's resource with that stored name and type, in place in the module's memory: valid while
 *  the module stays loaded, never written or freed. Null, with sizeInBytes 0, when the module holds no such
 *  resource or it has fewer than kMinWinResourceBytes bytes. */
const void* LoadWinResource(const char* resourceName, const char* type, int& sizeInBytes, void* pHInstance);

/** Where LocateWinResource found a name. */
enum class EWinResourceLocation
{
  kNotFound,
  kModule, // among the module's resources
  kFile    // the name itself is the path of an existing file
};

struct WinResourceLookup
{
  EWinResourceLocation location = EWinResourceLocation::kNotFound;
  /** kModule: the resource's stored name (for LoadWinResource); kFile: the path. */
  WDL_String result;
  /** kModule: the resource's bytes in place, as LoadWinResource gives them. */
  const void* data = nullptr;
  int size = 0;
};

/** Looks one name up on Windows, first match wins:
 *   1. the module's resources (FindWinResource), when the match holds at least kMinWinResourceBytes bytes;
 *   2. the name itself, when it names an existing file (not a folder).
 *  type is the file type without the dot ("png", "ttf"). Any thread; allocates only for the result's text. */
WinResourceLookup LocateWinResource(const char* fileName, const char* type, void* pHInstance);

END_IPLUG_NAMESPACE
