#include "Vst3Module.h"

#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>

namespace kelvo::host {

using namespace Steinberg;

namespace {
typedef bool (*ModuleEntryProc)(void*);
typedef bool (*ModuleExitProc)();

bool IsDirectory(const std::string& path)
{
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

std::string Vst3Module::LibraryPathInBundle(const std::string& bundlePath)
{
  std::string bundle = bundlePath;
  while (bundle.size() > 1 && bundle.back() == '/')
    bundle.pop_back();
  const size_t slash = bundle.find_last_of('/');
  std::string name = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
  const size_t dot = name.rfind(".vst3");
  if (dot != std::string::npos)
    name = name.substr(0, dot);
  return bundle + "/Contents/x86_64-linux/" + name + ".so";
}

std::unique_ptr<Vst3Module> Vst3Module::Load(const std::string& bundlePath, std::string& error)
{
  std::unique_ptr<Vst3Module> module(new Vst3Module());
  module->mLibraryPath = IsDirectory(bundlePath) ? LibraryPathInBundle(bundlePath) : bundlePath;

  module->mHandle = dlopen(module->mLibraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module->mHandle)
  {
    const char* why = dlerror();
    error = "cannot load " + module->mLibraryPath + ": " + (why ? why : "unknown error");
    return nullptr;
  }

  auto entry = reinterpret_cast<ModuleEntryProc>(module->Symbol("ModuleEntry"));
  auto getFactory = reinterpret_cast<GetFactoryProc>(module->Symbol("GetPluginFactory"));
  if (!entry || !module->Symbol("ModuleExit") || !getFactory)
  {
    error = module->mLibraryPath + " is not a VST3 module (ModuleEntry, ModuleExit or GetPluginFactory missing)";
    return nullptr;
  }
  if (!entry(module->mHandle))
  {
    error = module->mLibraryPath + ": module entry failed";
    return nullptr;
  }
  module->mEntered = true;

  module->mFactory = getFactory();
  if (!module->mFactory)
  {
    error = module->mLibraryPath + ": no plug-in factory";
    return nullptr;
  }
  std::memset(&module->mFactoryInfo, 0, sizeof(module->mFactoryInfo));
  module->mFactory->getFactoryInfo(&module->mFactoryInfo);

  IPluginFactory2* factory2 = nullptr;
  IPluginFactory3* factory3 = nullptr;
  module->mFactory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&factory2));
  module->mFactory->queryInterface(IPluginFactory3::iid, reinterpret_cast<void**>(&factory3));

  const int32 n = module->mFactory->countClasses();
  for (int32 i = 0; i < n; ++i)
  {
    ClassInfo ci;
    std::memset(&ci.info, 0, sizeof(ci.info));
    std::memset(&ci.infoW, 0, sizeof(ci.infoW));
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
    ci.hasUnicode = factory3 && factory3->getClassInfoUnicode(i, &ci.infoW) == kResultOk;
    module->mClasses.push_back(ci);
  }
  if (factory2)
    factory2->release();
  if (factory3)
    factory3->release();
  return module;
}

Vst3Module::~Vst3Module()
{
  mClasses.clear();
  if (mFactory)
    mFactory->release();
  if (mEntered)
  {
    if (auto exitProc = reinterpret_cast<ModuleExitProc>(Symbol("ModuleExit")))
      exitProc();
  }
  if (mHandle)
    dlclose(mHandle);
}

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
    if (std::strncmp(mClasses[i].info.category, category, sizeof(mClasses[i].info.category)) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

void* Vst3Module::Symbol(const char* name) const { return mHandle ? dlsym(mHandle, name) : nullptr; }

} // namespace kelvo::host
