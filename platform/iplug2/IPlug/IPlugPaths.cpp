/*
 * Resolves resource file names to file paths. A registry maps bundle identifiers to resources
 * folders under one mutex, so BundleResourcesPath needs no system table. For an unregistered
 * identifier it derives the folder from where this module is loaded. LocateResource takes the
 * first existing regular file among the bundle folder, the shared folder under the user's Music
 * directory and the name itself.
 */
#include "IPlugPaths.h"
#include "IPlugUtilities.h"

#include <map>
#include <mutex>
#include <string>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>

BEGIN_IPLUG_NAMESPACE

namespace {
// Function-local statics are built on first use, so the registry exists whenever it is first
// called.
std::mutex& RegistryMutex()
{
  static std::mutex sMutex;
  return sMutex;
}

std::map<std::string, std::string>& Registry()
{
  static std::map<std::string, std::string> sRegistry;
  return sRegistry;
}

bool IsFile(const std::string& path)
{
  // Only regular files count; a directory with the same name is rejected.
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "dir/Knob.png" -> "dir/Knob" and "png".
void SplitExtension(const std::string& name, std::string& stem, std::string& ext)
{
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  // A dot inside a folder name, as in "a.b/Knob", is no extension, so the whole name is kept and
  // the extension is empty.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
  {
    stem = name;
    ext.clear();
    return;
  }
  stem = name.substr(0, dot);
  ext = name.substr(dot + 1);
}

std::string LastComponent(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ParentFolder(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  // A path with no slash lives in the current folder.
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}
} // namespace

void SetBundleResourcesPath(const char* bundleID, const char* path)
{
  std::lock_guard<std::mutex> lock(RegistryMutex());
  // A null identifier registers under the empty key, the same key the lookup uses.
  const std::string key = bundleID ? bundleID : "";
  if (path)
    Registry()[key] = path;
  else
    Registry().erase(key);
}

bool BundleResourcesPath(const char* bundleID, WDL_String& path)
{
  {
    // The lock covers only the registry lookup, so dladdr runs unlocked.
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto it = Registry().find(bundleID ? bundleID : "");
    if (it != Registry().end())
    {
      path.Set(it->second.c_str());
      return true;
    }
  }
  Dl_info info;
  // dladdr on this function's own address gives the file of the loaded module that holds it.
  if (!dladdr(reinterpret_cast<void*>(&BundleResourcesPath), &info) || !info.dli_fname)
    return false;
  const std::string binaryFolder = ParentFolder(info.dli_fname);
  // Example: "/x/P.lv2/Contents/x86_64-linux/P.so" gives "/x/P.lv2/Contents/Resources".
  path.Set((ParentFolder(binaryFolder) + "/Resources").c_str());
  return true;
}

bool SharedResourcesRootPath(WDL_String& path)
{
  // An empty value counts as unset and falls back to $HOME/Music.
  if (const char* music = std::getenv("XDG_MUSIC_DIR"); CStringHasContents(music))
  {
    path.Set(music);
    return true;
  }
  const char* home = std::getenv("HOME");
  if (!CStringHasContents(home))
    return false;
  path.Set(home);
  path.Append("/Music");
  return true;
}

EResourceLocation LocateResource(const char* fileNameOrResID, const char* type, WDL_String& result,
                                 const char* bundleID, void* /*pHInstance*/, const char* sharedResourcesSubPath)
{
  if (!CStringHasContents(fileNameOrResID))
    return kNotFound;

  const std::string name = fileNameOrResID;
  std::string stem, ext;
  SplitExtension(name, stem, ext);
  // Without a type, or when the name's extension differs, only the name itself is tried.
  const bool typeMatches = type && strcasecmp(ext.c_str(), type) == 0;

  if (typeMatches)
  {
    WDL_String folder;
    if (BundleResourcesPath(bundleID, folder))
    {
      // The stem keeps its folder part, and the extension is written as passed in type:
      // "img/Knob.PNG" with type "png" looks for "<folder>/img/Knob.png".
      const std::string path = std::string(folder.Get()) + "/" + stem + "." + type;
      if (IsFile(path))
      {
        result.Set(path.c_str());
        return kAbsolutePath;
      }
    }

    // folder is reused: if the bundle lookup succeeded, its contents are replaced by the Music
    // folder.
    if (CStringHasContents(sharedResourcesSubPath) && SharedResourcesRootPath(folder))
    {
      const std::string path =
        std::string(folder.Get()) + "/" + sharedResourcesSubPath + "/Resources/" + LastComponent(stem) + "." + type;
      if (IsFile(path))
      {
        result.Set(path.c_str());
        return kAbsolutePath;
      }
    }
  }

  // A relative name resolves against the process's current directory.
  if (IsFile(name))
  {
    result.Set(name.c_str());
    return kAbsolutePath;
  }
  return kNotFound;
}

END_IPLUG_NAMESPACE
