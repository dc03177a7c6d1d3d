// The VST3 layer against the published binary interface: interface identifiers (as the documented
// 32-hex-digit strings, and their bytes in memory in the layout of the system built for), result codes, and the
// factory class. Built for Linux and, cross-built, for Windows (run under Wine).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pluginfactory.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstunits.h"

using namespace Steinberg;

namespace {
// Formats an identifier through FUID::toString. FUID reads the bytes in the platform's layout, so
// a correct identifier gives the same string on every system.
std::string Hex(const TUID iid)
{
  // 32 hex digits and the terminator.
  char text[33];
  FUID(iid).toString(text);
  return text;
}

// One interface per row. name only labels a failure, iid points at the 16 bytes the SDK header
// declares, and published is the expected string.
struct IidRow
{
  const char* name;
  const int8* iid;
  const char* published;
};

// EXPECT inside the loop keeps going after a mismatch, so every wrong identifier is reported under
// its own name.
TEST(Vst3Abi, InterfaceIdentifiersMatchThePublishedOnes)
{
  const IidRow rows[] = {
    {"FUnknown", FUnknown::iid, "0000000000000000C000000000000046"},
    {"IPluginBase", IPluginBase::iid, "22888DDB156E45AE8358B34808190625"},
    {"IPluginFactory", IPluginFactory::iid, "7A4D811C52114A1FAED9D2EE0B43BF9F"},
    {"IPluginFactory2", IPluginFactory2::iid, "0007B650F24B4C0BA464EDB9F00B2ABB"},
    {"IPluginFactory3", IPluginFactory3::iid, "4555A2ABC1234E579B12291036878931"},
    {"IBStream", IBStream::iid, "C3BF6EA2309947529B6BF9901EE33E9B"},
    {"IComponent", Vst::IComponent::iid, "E831FF31F2D54301928EBBEE25697802"},
    {"IAudioProcessor", Vst::IAudioProcessor::iid, "42043F99B7DA453CA569E79D9AAEC33D"},
    {"IProcessContextRequirements", Vst::IProcessContextRequirements::iid, "2A654303EF764E3D95B5FE83730EF6D0"},
    {"IAudioPresentationLatency", Vst::IAudioPresentationLatency::iid, "309ECE78EB7D4FAE8B2225D909FD08B6"},
    {"IEditController", Vst::IEditController::iid, "DCD7BBE37742448DA874AACC979C759E"},
    {"IComponentHandler", Vst::IComponentHandler::iid, "93A0BEA30BD045DB8E890B0CC1E46AC6"},
    {"IComponentHandler2", Vst::IComponentHandler2::iid, "F040B4B3A36045ECABCDC045B4D5A2CC"},
    {"IComponentHandler3", Vst::IComponentHandler3::iid, "69F11617D26B400DA4B6B9647B6EBBAB"},
    {"IContextMenu", Vst::IContextMenu::iid, "2E93C8630C9C458897DBECF5AD17817D"},
    {"IContextMenuTarget", Vst::IContextMenuTarget::iid, "3CDF2E7585D34144BF86D36BD7C4894D"},
    {"IParamValueQueue", Vst::IParamValueQueue::iid, "01263A18ED074F6F98C9D3564686F9BA"},
    {"IParameterChanges", Vst::IParameterChanges::iid, "A47796630BB64A56B44384A8466FEB9D"},
    {"IEventList", Vst::IEventList::iid, "3A2C4214346349FEB2C4F397B9695A44"},
    {"IUnitInfo", Vst::IUnitInfo::iid, "3D4BD6B5913A4FD2A886E768A5EB92C1"},
    {"IConnectionPoint", Vst::IConnectionPoint::iid, "70A4156F6E6E4026989148BFAA60D8D1"},
    {"IMessage", Vst::IMessage::iid, "936F033BC6C047DBBB0882F813C1E613"},
    {"IAttributeList", Vst::IAttributeList::iid, "1E5F0AEBCC7F4533A254401138AD5EE4"},
    {"IHostApplication", Vst::IHostApplication::iid, "58E595CCDB2D49698B6AAF8C36A664E5"},
    {"IPlugView", IPlugView::iid, "5BC32507D06049EAA6151B522B755B29"},
    {"IPlugFrame", IPlugFrame::iid, "367FAF01AFA946938D4DA2A0ED0882A3"},
    {"IPlugViewContentScaleSupport", IPlugViewContentScaleSupport::iid, "65ED96908AC445258AADEF7A72EA703F"},
    {"Linux::IEventHandler", Linux::IEventHandler::iid, "561E65C913A0496F813A2C35654D7983"},
    {"Linux::ITimerHandler", Linux::ITimerHandler::iid, "10BDD94F41424774821FAD8FECA72CA9"},
    {"Linux::IRunLoop", Linux::IRunLoop::iid, "18C3536697764F1A9C5B83857A871389"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(row.published, Hex(row.iid)) << row.name;
}

// Windows builds use the COM result codes (HRESULT), the others small integers.
TEST(Vst3Abi, ResultCodesOfTheSystem)
{
  // Each row carries both systems' expectations, and each build compares only its own column.
  struct Row
  {
    const char* name;
    tresult value;
    uint32 windows;
    int32 others;
  };
  const Row rows[] = {
    {"kNoInterface", kNoInterface, 0x80004002u, -1},
    {"kResultOk", kResultOk, 0u, 0},
    {"kResultTrue", kResultTrue, 0u, 0},
    {"kResultFalse", kResultFalse, 1u, 1},
    {"kInvalidArgument", kInvalidArgument, 0x80070057u, 2},
    {"kNotImplemented", kNotImplemented, 0x80004001u, 3},
    {"kInternalError", kInternalError, 0x80004005u, 4},
    {"kNotInitialized", kNotInitialized, 0x8000FFFFu, 5},
    {"kOutOfMemory", kOutOfMemory, 0x8007000Eu, 6},
  };
  for (const Row& row : rows)
  {
#if defined(_WIN32)
    // The value is cast to unsigned so it compares as the same type as the expected column; codes
    // such as 0x80004002 have the high bit set.
    EXPECT_EQ(row.windows, static_cast<uint32>(row.value)) << row.name;
#else
    // Elsewhere the codes are small integers: kResultOk and kResultTrue are both 0, and
    // kNoInterface is -1.
    EXPECT_EQ(row.others, row.value) << row.name;
#endif
  }
  // These constants have one value on every system, so they are checked outside the conditional
  // block.
  EXPECT_EQ(8, Vst::kLatencyChanged);
  EXPECT_EQ(0x10009, Vst::ParameterInfo::kIsBypass | Vst::ParameterInfo::kIsList | Vst::ParameterInfo::kCanAutomate);
  EXPECT_EQ(0x8000, Vst::ParameterInfo::kIsProgramChange);
  EXPECT_EQ(0x80000u, Vst::SpeakerArr::kMono);
  EXPECT_EQ(3u, Vst::SpeakerArr::kStereo);
  EXPECT_EQ(1, KEY_BACK);
  EXPECT_EQ(4, KEY_RETURN);
  EXPECT_EQ(6, KEY_ESCAPE);
  EXPECT_EQ(19, KEY_ENTER);
  EXPECT_EQ(22, KEY_DELETE);
}

// The bytes a host compares: on Windows the COM GUID layout (first word and the two halves of the second least
// significant byte first), elsewhere each word most significant byte first. The string form is the same.
struct UidBytesRow
{
  // name labels failures, uid points at the 16 bytes in memory, and windows and others are the
  // expected bytes for the two layouts.
  const char* name;
  const int8* uid;
  uint8 windows[16];
  uint8 others[16];
};

// The words of a class id. Its last two words come out as the same eight bytes in both layouts.
const FUID kClassLikeId(0xF2AEE70D, 0x00DE4F4E, 0x4372766E, 0x4B6C566F);

// Worked case: on Windows the first word 0xF2AEE70D is stored as 0D E7 AE F2, and the halves 00DE
// and 4F4E of the second word are stored as DE 00 and 4E 4F. Elsewhere the bytes are F2 AE E7 0D
// 00 DE 4F 4E. Bytes 8 to 15 match in both columns.
TEST(Vst3Abi, IdentifierBytesFollowTheSystemsLayout)
{
  const UidBytesRow rows[] = {
    {"IPlugView",
     IPlugView::iid,
     {0x07, 0x25, 0xC3, 0x5B, 0x60, 0xD0, 0xEA, 0x49, 0xA6, 0x15, 0x1B, 0x52, 0x2B, 0x75, 0x5B, 0x29},
     {0x5B, 0xC3, 0x25, 0x07, 0xD0, 0x60, 0x49, 0xEA, 0xA6, 0x15, 0x1B, 0x52, 0x2B, 0x75, 0x5B, 0x29}},
    {"IComponent",
     Vst::IComponent::iid,
     {0x31, 0xFF, 0x31, 0xE8, 0xD5, 0xF2, 0x01, 0x43, 0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02},
     {0xE8, 0x31, 0xFF, 0x31, 0xF2, 0xD5, 0x43, 0x01, 0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02}},
    {"FUnknown (the COM IUnknown)",
     FUnknown::iid,
     {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46},
     {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46}},
    {"FUID(F2AEE70D, 00DE4F4E, 'Crvn', 'KlVo')",
     kClassLikeId.toTUID(),
     {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F, 'C', 'r', 'v', 'n', 'K', 'l', 'V', 'o'},
     {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E, 'C', 'r', 'v', 'n', 'K', 'l', 'V', 'o'}},
  };
  for (const UidBytesRow& row : rows)
  {
#if defined(_WIN32)
    // The raw 16 bytes are compared, not the string form, because those bytes are what a host
    // compares.
    EXPECT_EQ(0, std::memcmp(row.windows, row.uid, 16)) << row.name;
#else
    EXPECT_EQ(0, std::memcmp(row.others, row.uid, 16)) << row.name;
#endif
  }
}

TEST(Vst3Abi, FuidGivesBackItsWordsAndTheirString)
{
  const FUID& id = kClassLikeId;
  // The accessors give back the words as they were passed in, whatever the byte layout in memory.
  EXPECT_EQ(0xF2AEE70Du, id.getLong1());
  EXPECT_EQ(0x00DE4F4Eu, id.getLong2());
  EXPECT_EQ(0x4372766Eu, id.getLong3());
  EXPECT_EQ(0x4B6C566Fu, id.getLong4());
  EXPECT_EQ("F2AEE70D00DE4F4E4372766E4B6C566F", Hex(id.toTUID()));
  // Every byte lands in one place and is read back from it: words with each byte distinct.
  const FUID distinct(0x00112233, 0x44556677, 0x8899AABB, 0xCCDDEEFF);
  EXPECT_EQ("00112233445566778899AABBCCDDEEFF", Hex(distinct.toTUID()));
  // Round trip: an FUID built from its own TUID bytes compares equal to the original.
  EXPECT_EQ(FUID(distinct.toTUID()), distinct);
  // An identifier declared inline and one made from the same words are the same bytes.
  EXPECT_EQ(FUID(IPlugView::iid), FUID(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29));
  EXPECT_TRUE(id.isValid());
  // A default-constructed FUID reports itself invalid, while one built from words reports valid.
  EXPECT_FALSE(FUID().isValid());
}

TEST(Vst3Abi, TextConversionsKeepCharactersAndLimits)
{
  char16 wide[8];
  // "Swap L<>R" is 9 characters and the buffer holds 8 units, so 7 are copied and unit 7 takes the
  // terminator. The return value is the number of characters written.
  EXPECT_EQ(7, str8ToStr16(wide, "Swap L<>R", 8)) << "cut to the buffer, terminated";
  EXPECT_EQ(0, wide[7]);
  char16 accent[8];
  // The two UTF-8 bytes after "Caf" become one UTF-16 unit, so it sits at index 3.
  str8ToStr16(accent, "Caf\xC3\xA9", 8);
  EXPECT_EQ(u'\u00E9', accent[3]);
  char back[8];
  str16ToStr8(back, accent, 8);
  EXPECT_STREQ("Caf\xC3\xA9", back);
  char tight[5];
  // With 5 bytes, "Caf" and the terminator use 4. The one byte left cannot hold the two-byte
  // character, so it is dropped whole rather than split.
  str16ToStr8(tight, accent, 5);
  EXPECT_STREQ("Caf", tight) << "a character that does not fit whole is left out";
}

// A creation function that returns null, to drive createInstance down its failure path.
FUnknown* CreateNothing(void*) { return nullptr; }

TEST(Vst3Abi, FactoryKeepsAUnicodeCopyAndClearsTheGlobalWhenDestroyed)
{
  PFactoryInfo factoryInfo{};
  std::strcpy(factoryInfo.vendor, "Maker");
  auto* factory = new CPluginFactory(factoryInfo);
  // The factory is installed as the global, because the end of the test expects the final release
  // to clear it.
  gPluginFactory = factory;

  PClassInfo2 info{};
  const FUID cid(1, 2, 3, 4);
  cid.toTUID(info.cid);
  std::memset(info.name, 'N', sizeof(info.name)); // a name that fills its field, unterminated
  std::strcpy(info.version, "2.1.0");
  EXPECT_TRUE(factory->registerClass(&info, CreateNothing));
  // A second registration of the same cid is refused, and the class count stays at 1.
  EXPECT_FALSE(factory->registerClass(&info, CreateNothing)) << "a class id registers once";
  EXPECT_EQ(1, factory->countClasses());

  PClassInfoW w{};
  ASSERT_EQ(kResultOk, factory->getClassInfoUnicode(0, &w));
  // The 'N'-filled name is longer than the UTF-16 field, so 63 units are kept and the last holds
  // the terminator.
  EXPECT_EQ(63, strlen16(w.name)) << "cut to the UTF-16 field, terminated";
  EXPECT_EQ(u'N', w.name[0]);
  EXPECT_EQ(u'2', w.version[0]);

  // obj starts non-null, so the test can see createInstance set it to null on failure.
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_NE(kResultOk, factory->createInstance(cid, FUnknown::iid, &obj)) << "a creation function that fails";
  EXPECT_EQ(nullptr, obj);

  // The count starts at 1 from construction, goes to 2 on addRef, and back to 0 after two
  // releases. At 0 gPluginFactory is cleared, so factory is not used afterwards.
  EXPECT_EQ(2u, factory->addRef());
  EXPECT_EQ(1u, factory->release());
  EXPECT_EQ(0u, factory->release());
  EXPECT_EQ(nullptr, gPluginFactory);
}
} // namespace
