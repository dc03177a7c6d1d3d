// IPluginBase and the plug-in factory interfaces with their description records.
#pragma once

#include <cstddef>

#include "funknown.h"

namespace Steinberg {

/** Initialisation and termination of a plug-in object. */
class IPluginBase : public FUnknown
{
public:
  // context is the host's object, from which the plug-in gets host interfaces such as
  // IHostApplication through queryInterface.
  virtual tresult PLUGIN_API initialize(FUnknown* context) = 0;
  virtual tresult PLUGIN_API terminate() = 0;

  static constexpr TUID iid = SMTG_INLINE_UID(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
};

/** The factory's own description. Character fields are 8-bit text, zero-padded. */
struct PFactoryInfo
{
  // Bits ORed together into flags; kNoFlags is the value with none set.
  enum FactoryFlags
  {
    kNoFlags = 0,
    kClassesDiscardable = 1 << 0,
    kLicenseCheck = 1 << 1,
    kComponentNonDiscardable = 1 << 3,
    kUnicode = 1 << 4 // class strings are UTF-16 (IPluginFactory3)
  };
  enum
  {
    // These sizes count char8 bytes and fix the record layout checked below, so changing any of
    // them breaks the binary layout hosts expect.
    kNameSize = 64,
    kURLSize = 256,
    kEmailSize = 128
  };

  char8 vendor[kNameSize];
  char8 url[kURLSize];
  char8 email[kEmailSize];
  int32 flags;
};
// 64 vendor bytes, 256 url bytes, 128 email bytes and the 4-byte flags add up to 452, with no
// padding.
static_assert(sizeof(PFactoryInfo) == 452, "PFactoryInfo layout");
static_assert(offsetof(PFactoryInfo, url) == 64 && offsetof(PFactoryInfo, email) == 320 &&
                offsetof(PFactoryInfo, flags) == 448,
              "PFactoryInfo layout");

/** Basic class description. */
struct PClassInfo
{
  enum ClassCardinality
  {
    // Equals kMaxInt32; a cardinality of this value means any number of instances may be created.
    kManyInstances = 0x7FFFFFFF
  };
  enum
  {
    kCategorySize = 32,
    kNameSize = 64
  };

  // The class's 16-byte identifier in the layout of SMTG_INLINE_UID; FUID reads it back as four
  // words.
  TUID cid;
  int32 cardinality;
  char8 category[kCategorySize];
  char8 name[kNameSize];
};
// 16 + 4 + 32 + 64 = 116 bytes, every member aligned without padding.
static_assert(sizeof(PClassInfo) == 116, "PClassInfo layout");
static_assert(offsetof(PClassInfo, cardinality) == 16 && offsetof(PClassInfo, category) == 20 &&
                offsetof(PClassInfo, name) == 52,
              "PClassInfo layout");

/** Class factory: describes the module's classes and creates instances of them. */
class IPluginFactory : public FUnknown
{
public:
  virtual tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) = 0;
  virtual int32 PLUGIN_API countClasses() = 0;
  // index counts from 0 up to countClasses() - 1; the factory fills the record.
  virtual tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) = 0;
  /** cid and _iid point to 16-byte identifiers. */
  virtual tresult PLUGIN_API createInstance(FIDString cid, FIDString _iid, void** obj) = 0;

  static constexpr TUID iid = SMTG_INLINE_UID(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
};

/** Extended class description (8-bit strings). */
struct PClassInfo2
{
  enum
  {
    kCategorySize = 32,
    kNameSize = 64,
    kSubCategoriesSize = 128,
    kVendorSize = 64,
    kVersionSize = 64
  };

  TUID cid;
  int32 cardinality;
  char8 category[kCategorySize];
  char8 name[kNameSize];
  // Holds ComponentFlags bits for audio classes.
  uint32 classFlags;
  // Sub-category strings such as PlugType::kFxDelay, whose levels are joined with '|'.
  char8 subCategories[kSubCategoriesSize];
  char8 vendor[kVendorSize];
  char8 version[kVersionSize];
  char8 sdkVersion[kVersionSize];
};
// classFlags follows the 116 bytes shared with PClassInfo, then 128 + 64 + 64 + 64 bytes of text
// bring the end to 440.
static_assert(sizeof(PClassInfo2) == 440, "PClassInfo2 layout");
static_assert(offsetof(PClassInfo2, classFlags) == 116 && offsetof(PClassInfo2, subCategories) == 120 &&
                offsetof(PClassInfo2, vendor) == 248 && offsetof(PClassInfo2, version) == 312 &&
                offsetof(PClassInfo2, sdkVersion) == 376,
              "PClassInfo2 layout");

// A host gets this from the factory through queryInterface; getClassInfo2 takes the same class
// indices as getClassInfo.
class IPluginFactory2 : public IPluginFactory
{
public:
  virtual tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) = 0;

  static constexpr TUID iid = SMTG_INLINE_UID(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
};

/** Unicode class description: name, vendor and versions as UTF-16. */
struct PClassInfoW
{
  enum
  {
    kCategorySize = 32,
    kNameSize = 64,
    kSubCategoriesSize = 128,
    kVendorSize = 64,
    kVersionSize = 64
  };

  TUID cid;
  int32 cardinality;
  char8 category[kCategorySize];
  // 64 UTF-16 units take 128 bytes, so classFlags lands at 180 instead of 116 as in PClassInfo2.
  char16 name[kNameSize];
  uint32 classFlags;
  char8 subCategories[kSubCategoriesSize];
  char16 vendor[kVendorSize];
  char16 version[kVersionSize];
  char16 sdkVersion[kVersionSize];
};
// Each char16 array doubles its byte size: 52 + 128 = 180, + 4 = 184, + 128 = 312, then vendor,
// version and sdkVersion take 128 bytes each, ending at 696.
static_assert(sizeof(PClassInfoW) == 696, "PClassInfoW layout");
static_assert(offsetof(PClassInfoW, name) == 52 && offsetof(PClassInfoW, classFlags) == 180 &&
                offsetof(PClassInfoW, subCategories) == 184 && offsetof(PClassInfoW, vendor) == 312 &&
                offsetof(PClassInfoW, version) == 440 && offsetof(PClassInfoW, sdkVersion) == 568,
              "PClassInfoW layout");

class IPluginFactory3 : public IPluginFactory2
{
public:
  virtual tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
  // Gives the factory a host context, as IPluginBase::initialize does for a plug-in object.
  virtual tresult PLUGIN_API setHostContext(FUnknown* context) = 0;

  static constexpr TUID iid = SMTG_INLINE_UID(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
};

} // namespace Steinberg

/** The module's factory export. */
extern "C"
{
  // The type of the module's exported factory function: it takes nothing and returns the factory,
  // declared with C linkage.
  typedef Steinberg::IPluginFactory* (*GetFactoryProc)();
}
