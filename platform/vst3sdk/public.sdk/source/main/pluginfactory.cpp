/*
 * Keeps the module's list of registered classes and answers the host's factory queries from it.
 * Each registration stores the 8-bit description and a UTF-16 copy made at once, so the three
 * getClassInfo variants only copy out. createInstance finds an entry by class id and calls its
 * creation function. The factory is reference counted, and its pointer is published in
 * gPluginFactory, which both release and the destructor clear under gPluginFactoryMutex.
 */
#include "pluginfactory.h"

#include <cstring>

#include "pluginterfaces/base/ustring.h"

namespace Steinberg {

CPluginFactory* gPluginFactory = nullptr;
std::mutex gPluginFactoryMutex;

CPluginFactory::CPluginFactory(const PFactoryInfo& info) : mFactoryInfo(info) {}

CPluginFactory::~CPluginFactory()
{
  {
    std::lock_guard<std::mutex> lock(gPluginFactoryMutex);
    // Also covers a factory destroyed without its last release, so the published pointer does not
    // outlive it.
    if (gPluginFactory == this)
      gPluginFactory = nullptr;
  }
  if (mHostContext)
    mHostContext->release();
}

bool CPluginFactory::registerClass(const PClassInfo2* info, CreateInstanceFunc createFunc, void* context)
{
  // Duplicate ids are refused, so each class id has one entry and createInstance's first match is
  // the only one.
  if (!info || !createFunc || isClassRegistered(FUID(info->cid)))
    return false;

  ClassEntry entry;
  // Zeroing first leaves every unused byte of both descriptions at zero.
  std::memset(&entry, 0, sizeof(entry));
  entry.info8 = *info;

  PClassInfoW& w = entry.info16;
  std::memcpy(w.cid, info->cid, sizeof(TUID));
  w.cardinality = info->cardinality;
  std::memcpy(w.category, info->category, sizeof(w.category));
  w.classFlags = info->classFlags;
  std::memcpy(w.subCategories, info->subCategories, sizeof(w.subCategories));
  // The 8-bit fields need not be terminated when they fill their width; copy through a terminated buffer.
  auto widen = [](char16* dst, const char8* src, int32 srcSize, int32 dstSize) {
    char8 tmp[PClassInfo2::kSubCategoriesSize + 1];
    std::memcpy(tmp, src, static_cast<size_t>(srcSize));
    // A field that fills all srcSize bytes still converts in full; str8ToStr16 then truncates to
    // dstSize - 1 units.
    tmp[srcSize] = '\0';
    str8ToStr16(dst, tmp, dstSize);
  };
  widen(w.name, info->name, PClassInfo2::kNameSize, PClassInfoW::kNameSize);
  widen(w.vendor, info->vendor, PClassInfo2::kVendorSize, PClassInfoW::kVendorSize);
  widen(w.version, info->version, PClassInfo2::kVersionSize, PClassInfoW::kVersionSize);
  widen(w.sdkVersion, info->sdkVersion, PClassInfo2::kVersionSize, PClassInfoW::kVersionSize);

  entry.createFunc = createFunc;
  entry.context = context;
  // Entries keep registration order, which is the index the getClassInfo methods use.
  mClasses.push_back(entry);
  return true;
}

bool CPluginFactory::registerClass(const PClassInfo* info, CreateInstanceFunc createFunc, void* context)
{
  if (!info)
    return false;
  PClassInfo2 info2;
  // The older description has no flags, subcategories, vendor or versions; zeroing leaves them
  // empty in both stored copies.
  std::memset(&info2, 0, sizeof(info2));
  std::memcpy(info2.cid, info->cid, sizeof(TUID));
  info2.cardinality = info->cardinality;
  std::memcpy(info2.category, info->category, sizeof(info2.category));
  std::memcpy(info2.name, info->name, sizeof(info2.name));
  // The checks for a null creation function and a duplicate id happen in the delegated call.
  return registerClass(&info2, createFunc, context);
}

bool CPluginFactory::isClassRegistered(const FUID& cid) const
{
  for (const auto& entry : mClasses)
  {
    // Linear scan comparing the 16-byte ids.
    if (FUnknownPrivate::iidEqual(entry.info8.cid, cid.toTUID()))
      return true;
  }
  return false;
}

tresult PLUGIN_API CPluginFactory::queryInterface(const TUID _iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  if (FUnknownPrivate::iidEqual(_iid, FUnknown::iid) || FUnknownPrivate::iidEqual(_iid, IPluginFactory::iid) ||
      FUnknownPrivate::iidEqual(_iid, IPluginFactory2::iid) || FUnknownPrivate::iidEqual(_iid, IPluginFactory3::iid))
  {
    // Every accepted id gets the same IPluginFactory3 pointer, which also serves the two older
    // interfaces because IPluginFactory3 derives from them.
    addRef();
    *obj = static_cast<IPluginFactory3*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

// Increments without the mutex; release takes it for the step that can reach zero.
uint32 PLUGIN_API CPluginFactory::addRef() { return ++mRefCount; }

// The count may reach 0 only under the mutex, and the published pointer goes with it: otherwise a thread
// in GetPluginFactory could find the pointer and add a reference to a factory that is being destroyed.
uint32 PLUGIN_API CPluginFactory::release()
{
  uint32 count;
  {
    std::lock_guard<std::mutex> lock(gPluginFactoryMutex);
    count = --mRefCount;
    if (count == 0 && gPluginFactory == this)
      gPluginFactory = nullptr;
  }
  if (count == 0)
    delete this;
  return count;
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo(PFactoryInfo* info)
{
  if (!info)
    return kInvalidArgument;
  *info = mFactoryInfo;
  return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses() { return static_cast<int32>(mClasses.size()); }

tresult PLUGIN_API CPluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
  if (!info)
    return kInvalidArgument;
  if (index < 0 || index >= countClasses())
    return kInvalidArgument;
  // The old structure gets only id, cardinality, category and name, copied from the stored 8-bit
  // entry.
  const PClassInfo2& src = mClasses[static_cast<size_t>(index)].info8;
  std::memcpy(info->cid, src.cid, sizeof(TUID));
  info->cardinality = src.cardinality;
  std::memcpy(info->category, src.category, sizeof(info->category));
  std::memcpy(info->name, src.name, sizeof(info->name));
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
  if (!info)
    return kInvalidArgument;
  if (index < 0 || index >= countClasses())
    return kInvalidArgument;
  *info = mClasses[static_cast<size_t>(index)].info8;
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
  if (!info)
    return kInvalidArgument;
  if (index < 0 || index >= countClasses())
    return kInvalidArgument;
  *info = mClasses[static_cast<size_t>(index)].info16;
  return kResultOk;
}

// Finds the class, creates an object (which starts with one reference), asks it for the requested
// interface and gives back the creation reference: the caller ends up owning exactly the reference that
// queryInterface added, and an object without the interface is destroyed again.
tresult PLUGIN_API CPluginFactory::createInstance(FIDString cid, FIDString _iid, void** obj)
{
  // *obj is cleared right after this check, so every later failure leaves it null.
  if (!obj)
    return kInvalidArgument;
  *obj = nullptr;
  if (!cid || !_iid)
    return kInvalidArgument;
  for (const auto& entry : mClasses)
  {
    if (!FUnknownPrivate::iidEqual(entry.info8.cid, cid))
      continue;
    FUnknown* instance = entry.createFunc(entry.context);
    // A null from the creation function is reported as kOutOfMemory.
    if (!instance)
      return kOutOfMemory;
    const tresult result = instance->queryInterface(_iid, obj);
    if (result != kResultOk)
      *obj = nullptr;
    instance->release();
    // Any failed query is reported as kNoInterface, whatever queryInterface returned.
    return result == kResultOk ? kResultOk : kNoInterface;
  }
  // Also the result for an unknown class id.
  return kNoInterface;
}

tresult PLUGIN_API CPluginFactory::setHostContext(FUnknown* context)
{
  // Taking the new reference before dropping the old one keeps a context passed twice alive.
  if (context)
    context->addRef();
  if (mHostContext)
    mHostContext->release();
  mHostContext = context;
  return kResultOk;
}

} // namespace Steinberg
