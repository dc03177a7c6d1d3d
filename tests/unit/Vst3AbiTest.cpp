// The VST3 layer against the published binary interface: interface identifiers (as the documented
// 32-hex-digit strings, byte order of non-Windows builds), result codes, and the factory class.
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
std::string Hex(const TUID iid)
{
  char text[33];
  FUID(iid).toString(text);
  return text;
}

struct IidRow
{
  const char* name;
  const int8* iid;
  const char* published;
};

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

TEST(Vst3Abi, ResultCodesOfNonWindowsBuilds)
{
  EXPECT_EQ(-1, kNoInterface);
  EXPECT_EQ(0, kResultOk);
  EXPECT_EQ(0, kResultTrue);
  EXPECT_EQ(1, kResultFalse);
  EXPECT_EQ(2, kInvalidArgument);
  EXPECT_EQ(3, kNotImplemented);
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

TEST(Vst3Abi, FuidWordsAreStoredMostSignificantByteFirst)
{
  const FUID id(0xF2AEE70D, 0x00DE4F4E, 0x4372766E, 0x4B6C566F);
  const uint8 expected[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E, 'C', 'r', 'v', 'n', 'K', 'l', 'V', 'o'};
  EXPECT_EQ(0, std::memcmp(expected, id.toTUID(), 16));
  EXPECT_EQ(0xF2AEE70Du, id.getLong1());
  EXPECT_EQ(0x00DE4F4Eu, id.getLong2());
  EXPECT_EQ(0x4372766Eu, id.getLong3());
  EXPECT_EQ(0x4B6C566Fu, id.getLong4());
  EXPECT_TRUE(id.isValid());
  EXPECT_FALSE(FUID().isValid());
}

TEST(Vst3Abi, TextConversionsKeepCharactersAndLimits)
{
  char16 wide[8];
  EXPECT_EQ(7, str8ToStr16(wide, "Swap L<>R", 8)) << "cut to the buffer, terminated";
  EXPECT_EQ(0, wide[7]);
  char16 accent[8];
  str8ToStr16(accent, "Caf\xC3\xA9", 8);
  EXPECT_EQ(u'\u00E9', accent[3]);
  char back[8];
  str16ToStr8(back, accent, 8);
  EXPECT_STREQ("Caf\xC3\xA9", back);
  char tight[5];
  str16ToStr8(tight, accent, 5);
  EXPECT_STREQ("Caf", tight) << "a character that does not fit whole is left out";
}

FUnknown* CreateNothing(void*) { return nullptr; }

TEST(Vst3Abi, FactoryKeepsAUnicodeCopyAndClearsTheGlobalWhenDestroyed)
{
  PFactoryInfo factoryInfo{};
  std::strcpy(factoryInfo.vendor, "Maker");
  auto* factory = new CPluginFactory(factoryInfo);
  gPluginFactory = factory;

  PClassInfo2 info{};
  const FUID cid(1, 2, 3, 4);
  cid.toTUID(info.cid);
  std::memset(info.name, 'N', sizeof(info.name)); // a name that fills its field, unterminated
  std::strcpy(info.version, "2.1.0");
  EXPECT_TRUE(factory->registerClass(&info, CreateNothing));
  EXPECT_FALSE(factory->registerClass(&info, CreateNothing)) << "a class id registers once";
  EXPECT_EQ(1, factory->countClasses());

  PClassInfoW w{};
  ASSERT_EQ(kResultOk, factory->getClassInfoUnicode(0, &w));
  EXPECT_EQ(63, strlen16(w.name)) << "cut to the UTF-16 field, terminated";
  EXPECT_EQ(u'N', w.name[0]);
  EXPECT_EQ(u'2', w.version[0]);

  void* obj = reinterpret_cast<void*>(1);
  EXPECT_NE(kResultOk, factory->createInstance(cid, FUnknown::iid, &obj)) << "a creation function that fails";
  EXPECT_EQ(nullptr, obj);

  EXPECT_EQ(2u, factory->addRef());
  EXPECT_EQ(1u, factory->release());
  EXPECT_EQ(0u, factory->release());
  EXPECT_EQ(nullptr, gPluginFactory);
}
} // namespace
