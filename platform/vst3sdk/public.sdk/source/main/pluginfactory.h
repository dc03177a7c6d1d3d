// CPluginFactory: the module's class factory, and the module-wide pointer to it.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "pluginterfaces/base/ipluginbase.h"

namespace Steinberg {

/** Creates one object of a registered class; returns it with one reference, owned by the caller. */
typedef FUnknown* (*CreateInstanceFunc)(void* context);

class CPluginFactory : public IPluginFactory3
{
public:
  /** Copies the factory description; the new factory holds one reference, the caller's. */
  explicit CPluginFactory(const PFactoryInfo& info);
  virtual ~CPluginFactory();
  CPluginFactory(const CPluginFactory&) = delete;
  CPluginFactory& operator=(const CPluginFactory&) = delete;

  /** Registers a class: keeps a copy of the description and a UTF-16 copy made from it. False when the
   *  description or creation function is missing or the class id is already registered. */
  bool registerClass(const PClassInfo2* info, CreateInstanceFunc createFunc, void* context = nullptr);
  bool registerClass(const PClassInfo* info, CreateInstanceFunc createFunc, void* context = nullptr);
  bool isClassRegistered(const FUID& cid) const;

  // FUnknown
  tresult PLUGIN_API queryInterface(const TUID _iid, void** obj) override;
  uint32 PLUGIN_API addRef() override;
  /** Gives back a reference; the last one unpublishes the factory from gPluginFactory, then deletes it. */
  uint32 PLUGIN_API release() override;

  // IPluginFactory
  tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override;
  int32 PLUGIN_API countClasses() override;
  tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override;
  tresult PLUGIN_API createInstance(FIDString cid, FIDString _iid, void** obj) override;

  // IPluginFactory2
  tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override;

  // IPluginFactory3
  tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override;
  tresult PLUGIN_API setHostContext(FUnknown* context) override;

private:
  struct ClassEntry
  {
    PClassInfo2 info8;
    PClassInfoW info16;
    CreateInstanceFunc createFunc;
    void* context;
  };

  std::atomic<uint32> mRefCount{1};
  PFactoryInfo mFactoryInfo;
  std::vector<ClassEntry> mClasses;
  FUnknown* mHostContext = nullptr;
};

/** The module's factory while one exists. Read and written only under gPluginFactoryMutex: the release that
 *  gives back the last reference clears it under the mutex before the factory is destroyed, so a caller
 *  that finds it set under the mutex may add a reference to it. */
extern CPluginFactory* gPluginFactory;
extern std::mutex gPluginFactoryMutex;

} // namespace Steinberg
