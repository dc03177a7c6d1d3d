/*
 * Loads a plug-in library the way a host does, then exposes its factory and its class list. Load
 * turns a bundle folder into the path of the library inside it and opens the library through the
 * platform helpers in the anonymous namespace. It checks for the entry, exit and factory exports,
 * calls the entry, takes the factory and copies each class description into mClasses. The
 * destructor undoes these steps in reverse, and mEntered records whether an exit call is owed. The
 * platform split stays inside the helpers and constants, so Load and the destructor read the same
 * on both systems.
 */
#include "Vst3Module.h"

#include <algorithm>
#include <cstring>

#if defined(_WIN32)
  #define WIN32_LEAN_AND_MEAN
  #include <windows.h>
#else
  #include <dlfcn.h>
  #include <sys/stat.h>
#endif

namespace kelvo::host {

using namespace Steinberg;

namespace {
#if defined(_WIN32)
// Windows: the library's entry and exit take no argument. Hosts call them when the library exports them.
typedef bool (*ModuleEntryProc)();
typedef bool (*ModuleExitProc)();
constexpr const char* kEntryName = "InitDll";
constexpr const char* kExitName = "ExitDll";
constexpr bool kEntryRequired = false;
constexpr const char* kArchitectureFolder = "\\Contents\\x86_64-win\\";
constexpr const char* kLibrarySuffix = ".vst3";

// Converts in two passes: the first returns the length including the terminator, the second fills
// the buffer, and the terminator is trimmed afterwards. For "ab", n is 3 and the result has 2
// characters; when the conversion fails, n is 0, so a one-element buffer is made and trimmed to an
// empty string.
std::wstring Wide(const std::string& utf8)
{
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring wide(n > 0 ? static_cast<size_t>(n) : 1u, L'\0');
  if (n > 0)
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], n);
  wide.resize(wide.size() - 1);
  return wide;
}

bool IsDirectory(const std::string& path)
{
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The loader takes backslashes only.
void* OpenLibrary(const std::string& path, std::string& why)
{
  std::string windowsPath = path;
  std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
  HMODULE module = LoadLibraryW(Wide(windowsPath).c_str());
  if (!module)
    why = "error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(module);
}

void* FindSymbol(void* handle, const char* name)
{
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void CloseLibrary(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }

bool Enter(void* entry, void* /*handle*/) { return reinterpret_cast<ModuleEntryProc>(entry)(); }
#else
// Linux: the entry takes the library handle.
typedef bool (*ModuleEntryProc)(void*);
typedef bool (*ModuleExitProc)();
constexpr const char* kEntryName = "ModuleEntry";
constexpr const char* kExitName = "ModuleExit";
constexpr bool kEntryRequired = true;
constexpr const char* kArchitectureFolder = "/Contents/x86_64-linux/";
constexpr const char* kLibrarySuffix = ".so";

bool IsDirectory(const std::string& path)
{
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsSeparator(char c) { return c == '/'; }

void* OpenLibrary(const std::string& path, std::string& why)
{
  // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here rather than at
  // a later call; RTLD_LOCAL keeps the plug-in's symbols out of the global namespace.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle)
  {
    const char* text = dlerror();
    why = text ? text : "unknown error";
  }
  return handle;
}

void* FindSymbol(void* handle, const char* name) { return dlsym(handle, name); }

void CloseLibrary(void* handle) { dlclose(handle); }

bool Enter(void* entry, void* handle) { return reinterpret_cast<ModuleEntryProc>(entry)(handle); }
#endif
} // namespace

// On Linux, "/p/KELVO.vst3/" loses its trailing separator and its last component is "KELVO.vst3".
// Cutting at the last ".vst3" leaves "KELVO", which gives
// "/p/KELVO.vst3/Contents/x86_64-linux/KELVO.so"; a name without ".vst3" is used whole.
std::string Vst3Module::LibraryPathInBundle(const std::string& bundlePath)
{
  std::string bundle = bundlePath;
  while (bundle.size() > 1 && IsSeparator(bundle.back()))
    bundle.pop_back();
  size_t slash = std::string::npos;
  for (size_t i = 0; i < bundle.size(); ++i)
  {
    if (IsSeparator(bundle[i]))
      slash = i;
  }
  std::string name = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
  const size_t dot = name.rfind(".vst3");
  if (dot != std::string::npos)
    name = name.substr(0, dot);
  return bundle + kArchitectureFolder + name + kLibrarySuffix;
}

std::unique_ptr<Vst3Module> Vst3Module::Load(const std::string& bundlePath, std::string& error)
{
  std::unique_ptr<Vst3Module> module(new Vst3Module());
  // A directory is treated as a bundle; any other path is opened as the library itself.
  module->mLibraryPath = IsDirectory(bundlePath) ? LibraryPathInBundle(bundlePath) : bundlePath;

  std::string why;
  module->mHandle = OpenLibrary(module->mLibraryPath, why);
  // Returning null destroys module; because mEntered is still false, its destructor only closes
  // what was opened.
  if (!module->mHandle)
  {
    error = "cannot load " + module->mLibraryPath + ": " + why;
    return nullptr;
  }

  void* entry = module->Symbol(kEntryName);
  auto getFactory = reinterpret_cast<GetFactoryProc>(module->Symbol("GetPluginFactory"));
  // On Windows kEntryRequired is false, so only GetPluginFactory must be exported; on Linux
  // ModuleEntry and ModuleExit must be exported as well.
  if (!getFactory || (kEntryRequired && (!entry || !module->Symbol(kExitName))))
  {
    error = module->mLibraryPath + " is not a VST3 module (" + kEntryName + ", " + kExitName +
            " or GetPluginFactory missing)";
    return nullptr;
  }
  if (entry)
  {
    // mEntered is set only after the entry succeeds, so a failed entry is never paired with an
    // exit call.
    if (!Enter(entry, module->mHandle))
    {
      error = module->mLibraryPath + ": module entry failed";
      return nullptr;
    }
    module->mEntered = true;
  }

  module->mFactory = getFactory();
  if (!module->mFactory)
  {
    error = module->mLibraryPath + ": no plug-in factory";
    return nullptr;
  }
  // Zeroed first so any field the factory leaves unset reads as empty.
  std::memset(&module->mFactoryInfo, 0, sizeof(module->mFactoryInfo));
  module->mFactory->getFactoryInfo(&module->mFactoryInfo);

  IPluginFactory2* factory2 = nullptr;
  IPluginFactory3* factory3 = nullptr;
  // Both pointers start null; a non-null result holds a reference that is released after the class
  // loop.
  module->mFactory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&factory2));
  module->mFactory->queryInterface(IPluginFactory3::iid, reinterpret_cast<void**>(&factory3));

  const int32 n = module->mFactory->countClasses();
  for (int32 i = 0; i < n; ++i)
  {
    ClassInfo ci;
    std::memset(&ci.info, 0, sizeof(ci.info));
    std::memset(&ci.infoW, 0, sizeof(ci.infoW));
    // Without IPluginFactory2, the basic record's cid, cardinality, category and name are copied
    // in, and the extended fields stay zero from the memset.
    if (factory2)
      factory2->getClassInfo2(i, &ci.info);
    else
    {
      PClassInfo basic;
      module->mFactory->getClassInfo(i, &basic);
      std::memcpy(ci.info.cid, basic.cid, sizeof(TUID));
      ci.info.cardinality = basic.cardinality;
      std::memcpy(ci.info.category, basic.category, sizeof(basic.category));
      std::memcpy(ci.info.name, basic.name, sizeof(basic.name));
    }
    // infoW is meaningful only when hasUnicode is true, which needs IPluginFactory3 and a
    // kResultOk answer.
    ci.hasUnicode = factory3 && factory3->getClassInfoUnicode(i, &ci.infoW) == kResultOk;
    module->mClasses.push_back(ci);
  }
  if (factory2)
    factory2->release();
  if (factory3)
    factory3->release();
  return module;
}

// Runs in reverse of Load: the factory reference is released before the exit call, and both happen
// before the library is closed, because their code lives in that library.
Vst3Module::~Vst3Module()
{
  mClasses.clear();
  if (mFactory)
    mFactory->release();
  if (mEntered)
  {
    if (auto exitProc = reinterpret_cast<ModuleExitProc>(Symbol(kExitName)))
      exitProc();
  }
  if (mHandle)
    CloseLibrary(mHandle);
}

// Clearing the pointer keeps the destructor from releasing the same reference a second time.
void Vst3Module::DropFactory()
{
  if (mFactory)
    mFactory->release();
  mFactory = nullptr;
}

int Vst3Module::FindClass(const char* category) const
{
  for (size_t i = 0; i < mClasses.size(); ++i)
  {
    // Compares at most the size of the category field, so a full field with no terminator still
    // compares correctly; the first match wins.
    if (std::strncmp(mClasses[i].info.category, category, sizeof(mClasses[i].info.category)) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

void* Vst3Module::Symbol(const char* name) const { return mHandle ? FindSymbol(mHandle, name) : nullptr; }

} // namespace kelvo::host
