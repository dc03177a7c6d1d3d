// Loads a VST3 bundle as a host does: open the library in the bundle's folder for this system, call its module
// entry, take its factory; and undoes that in reverse when destroyed. On Linux the library is
// Contents/x86_64-linux/<name>.so, opened with dlopen, and ModuleEntry/ModuleExit are required; on Windows it is
// Contents/x86_64-win/<name>.vst3, opened with LoadLibraryW (the path taken as UTF-8), and InitDll/ExitDll are
// called when the library exports them, as Windows hosts do.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pluginterfaces/base/ipluginbase.h"

namespace kelvo::host {

/** A class description as the factory gives it (8-bit record, and the UTF-16 one when offered). */
struct ClassInfo
{
  Steinberg::PClassInfo2 info;
  bool hasUnicode = false;
  Steinberg::PClassInfoW infoW;
};

class Vst3Module
{
public:
  /** Opens bundlePath (…/Name.vst3) or a library path directly. Null with a message on failure. */
  static std::unique_ptr<Vst3Module> Load(const std::string& bundlePath, std::string& error);
  ~Vst3Module();
  Vst3Module(const Vst3Module&) = delete;
  Vst3Module& operator=(const Vst3Module&) = delete;

  /** The factory (one reference held by the module object). */
  Steinberg::IPluginFactory* Factory() const { return mFactory; }
  const Steinberg::PFactoryInfo& FactoryInfo() const { return mFactoryInfo; }
  const std::vector<ClassInfo>& Classes() const { return mClasses; }
  /** Index of the first class of the given category ("Audio Module Class"), or -1. */
  int FindClass(const char* category) const;

  /** Gives back the reference the module object holds on the factory (for tests of its lifetime). */
  void DropFactory();

  /** An exported symbol of the library (for tests of the entry points). */
  void* Symbol(const char* name) const;
  const std::string& LibraryPath() const { return mLibraryPath; }

  /** Path of the library inside a bundle: Contents/x86_64-linux/<bundle name>.so on Linux,
   *  Contents/x86_64-win/<bundle name>.vst3 on Windows. */
  static std::string LibraryPathInBundle(const std::string& bundlePath);

private:
  Vst3Module() = default;

  void* mHandle = nullptr;
  bool mEntered = false;
  std::string mLibraryPath;
  Steinberg::IPluginFactory* mFactory = nullptr;
  Steinberg::PFactoryInfo mFactoryInfo{};
  std::vector<ClassInfo> mClasses;
};

} // namespace kelvo::host
