// The module as a host first meets it: exports, entry/exit counting, the factory's records and lifetime.
#include <cstring>

#include "Vst3TestSupport.h"
#include "config.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstunits.h"

using namespace Steinberg;
using namespace kelvo::test;

namespace {
typedef bool (*EntryProc)(void*);
typedef bool (*ExitProc)();

template <size_t N>
void PutText(char8 (&field)[N], const char* text)
{
  // Copies only the characters and no terminator, so the caller must zero the field first and the
  // text must fit in N bytes; the zeroed tail then serves as the terminator and padding.
  std::memcpy(field, text, std::strlen(text));
}

// Checks every unit of the fixed field, not just the text: units past the text must be zero. For
// u"KELVO", units 0 to 4 must match the letters and units 5 to N-1 must be 0.
template <size_t N>
void ExpectText16(const char16 (&field)[N], const char16_t* text)
{
  const size_t len = std::char_traits<char16_t>::length(text);
  for (size_t i = 0; i < N; ++i)
    EXPECT_EQ(field[i], i < len ? text[i] : 0) << "at unit " << i;
}

// Reads the current count without changing it: addRef raises it, and release returns the count
// after its decrement. With one reference held, addRef gives 2, release gives 1, and the result is
// 1.
uint32 RefCount(FUnknown* obj)
{
  obj->addRef();
  return obj->release();
}
} // namespace

TEST(Vst3Module, FactoryDescriptionByteForByte)
{
  auto module = LoadBundle();
  ASSERT_TRUE(module);

  PFactoryInfo expected;
  // The whole struct is zeroed so the memcmp below also covers the padding and the bytes after
  // each text's terminator.
  std::memset(&expected, 0, sizeof(expected));
  PutText(expected.vendor, "Corvane");
  PutText(expected.url, PLUG_URL_STR);
  PutText(expected.email, PLUG_EMAIL_STR);
  expected.flags = 16; // Unicode class strings
  EXPECT_EQ(0, std::memcmp(&expected, &module->FactoryInfo(), sizeof(expected)));
  // Only the first 8 characters are compared, so the URL must start with the scheme.
  EXPECT_EQ(0, std::strncmp(module->FactoryInfo().url, "https://", 8)) << "an absolute URL";
}

TEST(Vst3Module, ClassDescriptionByteForByte)
{
  auto module = LoadBundle();
  ASSERT_TRUE(module);
  ASSERT_EQ(1u, module->Classes().size());
  const auto& c = module->Classes().front();

  // The class id is compared byte for byte, both as raw bytes and as the hex string below.
  const uint8_t cid[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E, 'C', 'r', 'v', 'n', 'K', 'l', 'V', 'o'};
  PClassInfo2 expected;
  std::memset(&expected, 0, sizeof(expected));
  std::memcpy(expected.cid, cid, sizeof(cid));
  expected.cardinality = 0x7FFFFFFF;
  PutText(expected.category, "Audio Module Class");
  PutText(expected.name, "KELVO");
  expected.classFlags = 2; // simple mode supported, not distributable
  PutText(expected.subCategories, "Fx|Spatial");
  PutText(expected.version, "1.0.0");
  PutText(expected.sdkVersion, "VST 3.7.2");
  EXPECT_EQ(0, std::memcmp(&expected, &c.info, sizeof(expected)));
  // 32 hex characters plus the terminator that toString writes.
  char cidText[33];
  FUID(c.info.cid).toString(cidText);
  EXPECT_STREQ("F2AEE70D00DE4F4E4372766E4B6C566F", cidText) << "the string hosts show and store, as on Windows";

  // The basic record and the UTF-16 one carry the same class.
  PClassInfo basic;
  ASSERT_EQ(kResultOk, module->Factory()->getClassInfo(0, &basic));
  // Only sizeof(PClassInfo) bytes are compared, so this checks that the basic record matches the
  // leading fields of the extended record.
  EXPECT_EQ(0, std::memcmp(&basic, &expected, sizeof(basic)));

  ASSERT_TRUE(c.hasUnicode);
  EXPECT_EQ(0, std::memcmp(c.infoW.cid, cid, 16));
  EXPECT_EQ(0x7FFFFFFF, c.infoW.cardinality);
  EXPECT_STREQ("Audio Module Class", c.infoW.category);
  EXPECT_EQ(2u, c.infoW.classFlags);
  EXPECT_STREQ("Fx|Spatial", c.infoW.subCategories);
  ExpectText16(c.infoW.name, u"KELVO");
  // An empty vendor means every unit of the field is zero.
  ExpectText16(c.infoW.vendor, u"");
  ExpectText16(c.infoW.version, u"1.0.0");
  ExpectText16(c.infoW.sdkVersion, u"VST 3.7.2");

  PClassInfo2 beyond;
  // With exactly one class, index 1 is the first index out of range.
  EXPECT_NE(kResultOk, module->Factory()->getClassInfo(1, &basic));
  IPluginFactory2* f2 = nullptr;
  ASSERT_EQ(kResultOk, module->Factory()->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&f2)));
  // A negative index must be refused as well.
  EXPECT_NE(kResultOk, f2->getClassInfo2(-1, &beyond));
  f2->release();
}

TEST(Vst3Module, OnlyTheEntryPointsAreExported)
{
  auto module = LoadBundle();
  ASSERT_TRUE(module);
  // These are the five entry points a host looks up by name, covering both the ModuleEntry and
  // bundleEntry naming forms.
  for (const char* name : {"GetPluginFactory", "ModuleEntry", "ModuleExit", "bundleEntry", "bundleExit"})
    EXPECT_TRUE(module->Symbol(name)) << name;
  // Internal symbols, named plainly and in mangled form, must not be visible from the loaded
  // library.
  for (const char* name :
       {"InitModule", "_Z10InitModulev", "_ZN9Steinberg14gPluginFactoryE", "_ZN5iplug8MakePlugERKNS_12InstanceInfoE"})
    EXPECT_FALSE(module->Symbol(name)) << name;
}

TEST(Vst3Module, FactoryIsSharedCountedAndMadeAgain)
{
  auto module = LoadBundle();
  ASSERT_TRUE(module);
  // The test calls the export directly, apart from the module's cached factory, to check reference
  // sharing.
  auto getFactory = reinterpret_cast<GetFactoryProc>(module->Symbol("GetPluginFactory"));
  IPluginFactory* first = module->Factory();
  // The module's own cached reference is the only one, so any extra reference from loading would
  // show here.
  EXPECT_EQ(1u, RefCount(first));

  // Every call hands out one more reference to the same factory, which keeps its one class.
  IPluginFactory* again = getFactory();
  // Each call must hand out the same factory object, with one more reference on it.
  EXPECT_EQ(first, again);
  EXPECT_EQ(2u, RefCount(first));
  EXPECT_EQ(1, again->countClasses());

  // Instances live apart from the factory and do not hold references to it.
  {
    auto a = MakeInstance(*module);
    auto b = MakeInstance(*module);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->Component(), b->Component());
    // Creating two instances leaves the count unchanged.
    EXPECT_EQ(2u, RefCount(first));
  }
  // An unknown class id creates nothing.
  void* obj = reinterpret_cast<void*>(1);
  const TUID unknown = {1, 2, 3};
  EXPECT_EQ(kNoInterface, first->createInstance(unknown, Vst::IComponent::iid, &obj));
  EXPECT_EQ(nullptr, obj);

  again->release();
  module->DropFactory(); // the last reference: the factory is gone

  IPluginFactory* fresh = getFactory();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(1u, RefCount(fresh));
  ASSERT_EQ(1, fresh->countClasses());
  PClassInfo info;
  ASSERT_EQ(kResultOk, fresh->getClassInfo(0, &info));
  // The new factory must describe the class exactly as the first one did.
  EXPECT_EQ(0, std::memcmp(&info, &module->Classes().front().info, sizeof(info)));
  void* component = nullptr;
  ASSERT_EQ(kResultOk, fresh->createInstance(info.cid, Vst::IComponent::iid, &component));
  // A result of 0 from release means createInstance returned the object with a count of 1.
  EXPECT_EQ(0u, static_cast<FUnknown*>(component)->release()) << "creation leaves the caller exactly one reference";
  fresh->release();
}

TEST(Vst3Module, InstanceOffersEveryInterfaceOnOneObject)
{
  auto module = LoadBundle();
  ASSERT_TRUE(module);
  void* obj = nullptr;
  ASSERT_EQ(kResultOk,
            module->Factory()->createInstance(module->Classes()[0].info.cid, Vst::IAudioProcessor::iid, &obj));
  auto* processor = static_cast<Vst::IAudioProcessor*>(obj);
  EXPECT_EQ(1u, RefCount(processor));

  FUnknown* canonical = nullptr;
  // Asking for FUnknown gives the identity pointer that the loop compares each interface against.
  ASSERT_EQ(kResultOk, processor->queryInterface(FUnknown::iid, reinterpret_cast<void**>(&canonical)));
  for (const auto* iid : {Vst::IComponent::iid, Vst::IEditController::iid, Vst::IUnitInfo::iid, IPluginBase::iid,
                          Vst::IConnectionPoint::iid, Vst::IProcessContextRequirements::iid})
  {
    FUnknown* iface = nullptr;
    ASSERT_EQ(kResultOk, processor->queryInterface(iid, reinterpret_cast<void**>(&iface)));
    FUnknown* back = nullptr;
    // Asking an interface for FUnknown must return the same identity pointer, proving one object
    // implements them all.
    ASSERT_EQ(kResultOk, iface->queryInterface(FUnknown::iid, reinterpret_cast<void**>(&back)));
    EXPECT_EQ(canonical, back) << "one object behind every interface";
    back->release();
    iface->release();
  }
  // The non-null start value shows that a refused query writes null.
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(kNoInterface, processor->queryInterface(IPluginFactory::iid, &none));
  EXPECT_EQ(nullptr, none);
  canonical->release();
  EXPECT_EQ(0u, processor->release());
}

// The module counts entries with a reference: the one that brings the count back to 0 deinitialises, and
// an exit without a matching entry reports false. ModuleEntry and bundleEntry share the count.
TEST(Vst3Module, EntryAndExitAreCounted)
{
  auto module = LoadBundle(); // holds one counted entry (ModuleEntry with the library handle)
  ASSERT_TRUE(module);
  auto moduleEntry = reinterpret_cast<EntryProc>(module->Symbol("ModuleEntry"));
  auto moduleExit = reinterpret_cast<ExitProc>(module->Symbol("ModuleExit"));
  auto bundleEntry = reinterpret_cast<EntryProc>(module->Symbol("bundleEntry"));
  auto bundleExit = reinterpret_cast<ExitProc>(module->Symbol("bundleExit"));
  int token = 0;

  EXPECT_TRUE(bundleEntry(nullptr)) << "a null reference is ignored";
  // Counting from the loader's entry (1), this call makes 2 and the next makes 3; a null reference
  // does not add to the count.
  EXPECT_TRUE(bundleEntry(&token));
  EXPECT_TRUE(moduleEntry(&token));
  EXPECT_TRUE(bundleExit());
  EXPECT_TRUE(moduleExit());
  // Count: 3 entries, then exits take it to 2, 1 and here 0, which deinitialises. The next exits
  // find 0 and return false.
  EXPECT_TRUE(bundleExit()) << "the host's own entry is still counted";
  EXPECT_FALSE(bundleExit()) << "more exits than entries";
  EXPECT_FALSE(moduleExit());

  // Entering again starts a new count; the module still works.
  EXPECT_TRUE(moduleEntry(&token));
  // After a full exit and a new entry, the module must still create working instances.
  auto plug = MakeInstance(*module);
  EXPECT_TRUE(plug);
}
