/*
 * Looks up the editor's images and font among the plug-in library's resources on Windows.
 * FindWinResource walks every resource of the upper-cased type and compares each stored name,
 * minus its first and last characters, with the file name. LoadWinResource turns that stored name
 * into the resource's bytes in place. LocateWinResource chains the two and falls back to an
 * existing file at the name's own path.
 */
#include "IPlugWinResources.h"

#include <cstring>
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

BEGIN_IPLUG_NAMESPACE

namespace {
// Only ASCII letters change, so the bytes of UTF-8 multi-byte characters pass through untouched.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperAscii(const char* text)
{
  std::string upper(text);
  for (char& c : upper)
    c = UpperAscii(c);
  return upper;
}

// Whether storedName, without its first and last characters, equals fileName ignoring the case of ASCII letters.
bool MatchesQuotedName(const char* storedName, const char* fileName)
{
  const size_t storedLength = std::strlen(storedName);
  // The first test keeps storedLength - 2 from wrapping below zero. Example: "\"BG.PNG\"" has 8
  // characters and "bg.png" has 6, so the lengths agree.
  if (storedLength < 2 || storedLength - 2 != std::strlen(fileName))
    return false;
  for (size_t i = 0; i + 2 < storedLength; ++i)
    if (UpperAscii(storedName[i + 1]) != UpperAscii(fileName[i]))
      return false;
  return true;
}

struct NameSearch
{
  const char* fileName;
  WDL_String* resourceName;
  bool found;
};

// Callback for EnumResourceNamesA. Returning FALSE stops the enumeration, so search->found is set
// at most once.
BOOL CALLBACK VisitResourceName(HMODULE, LPCSTR, LPSTR name, LONG_PTR param)
{
  auto* search = reinterpret_cast<NameSearch*>(param);
  // Numeric resource IDs are not strings and cannot be compared with a file name.
  if (IS_INTRESOURCE(name) || !MatchesQuotedName(name, search->fileName))
    return TRUE; // go on
  search->resourceName->Set(name);
  search->found = true;
  return FALSE; // the first match wins
}

bool IsExistingFile(const char* path)
{
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
} // namespace

bool FindWinResource(const char* fileName, const char* type, void* pHInstance, WDL_String& resourceName)
{
  if (!fileName || !*fileName || !type || !*type || !pHInstance)
    return false;
  // "png" becomes "PNG", the type under which the resource script stores the images.
  const std::string resourceType = UpperAscii(type);
  NameSearch search{fileName, &resourceName, false};
  // Fails when the module has no resource of that type at all, which is just "not found" here.
  EnumResourceNamesA(static_cast<HMODULE>(pHInstance), resourceType.c_str(), VisitResourceName,
                     reinterpret_cast<LONG_PTR>(&search));
  return search.found;
}

const void* LoadWinResource(const char* resourceName, const char* type, int& sizeInBytes, void* pHInstance)
{
  sizeInBytes = 0;
  if (!resourceName || !*resourceName || !type || !*type || !pHInstance)
    return nullptr;
  const auto module = static_cast<HMODULE>(pHInstance);
  const std::string resourceType = UpperAscii(type);
  HRSRC info = FindResourceA(module, resourceName, resourceType.c_str());
  if (!info)
    return nullptr;
  const DWORD size = SizeofResource(module, info);
  HGLOBAL handle = LoadResource(module, info);
  // A loaded module's resources lie in its mapped image: LockResource only gives their address, nothing to free.
  const void* data = handle ? LockResource(handle) : nullptr;
  // The upper bound keeps the cast to int below from overflowing.
  if (!data || size < static_cast<DWORD>(kMinWinResourceBytes) || size > 0x7FFFFFFFu)
    return nullptr;
  sizeInBytes = static_cast<int>(size);
  return data;
}

WinResourceLookup LocateWinResource(const char* fileName, const char* type, void* pHInstance)
{
  WinResourceLookup lookup;
  if (!fileName || !*fileName)
    return lookup;

  WDL_String resourceName;
  // A match that fails to load, or holds fewer than kMinWinResourceBytes bytes, falls through to
  // the file test.
  if (FindWinResource(fileName, type, pHInstance, resourceName))
  {
    int size = 0;
    if (const void* data = LoadWinResource(resourceName.Get(), type, size, pHInstance))
    {
      lookup.location = EWinResourceLocation::kModule;
      lookup.result = resourceName;
      lookup.data = data;
      lookup.size = size;
      return lookup;
    }
  }

  // Folders are refused, so only an openable file path is reported.
  if (IsExistingFile(fileName))
  {
    lookup.location = EWinResourceLocation::kFile;
    lookup.result.Set(fileName);
  }
  return lookup;
}

END_IPLUG_NAMESPACE
