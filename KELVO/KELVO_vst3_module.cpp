// The VST3 module's own side: module hooks, the factory with KELVO's one class, and instance creation.
#include <cstring>
#include <mutex>

#include "IPlug_include_in_plug_hdr.h"
#include "config.h"
#include "moduleinit.h"
#include "pluginfactory.h"

using namespace Steinberg;

// The module needs no set-up or tear-down of its own.
bool InitModule() { return true; }
bool DeinitModule() { return true; }

namespace {
// The class id: two fixed words, then the maker code and the plug-in code (first character in the most
// significant byte). The record carries the id's bytes in the layout of the system it is built for (FUID), so
// hosts on every system read the same four words and show and store the same string,
// F2AEE70D00DE4F4E4372766E4B6C566F.
constexpr uint32 kClassIdWord1 = 0xF2AEE70D;
constexpr uint32 kClassIdWord2 = 0x00DE4F4E;

// Called by the factory once per instance the host asks for. The new object starts with one reference,
// which the factory hands on through queryInterface and then gives back.
FUnknown* createInstance(void* /*context*/)
{
  iplug::Plugin* pPlug = iplug::MakePlug(iplug::InstanceInfo());
  return static_cast<Vst::IAudioProcessor*>(pPlug);
}

void CopyText(char8* dst, const char* src, size_t size)
{
  std::strncpy(dst, src, size); // zero-pads the rest of the field
}
} // namespace

// Each call hands the caller one reference to the module's factory. A new factory is made (and the class
// registered again) only when none exists; the two description records are built once per process.
// Hosts may call this from several threads at once, also while another thread gives back the last
// reference: the whole call runs under the factory's mutex, under which the last release unpublishes it.
extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* GetPluginFactory()
{
  std::lock_guard<std::mutex> lock(gPluginFactoryMutex);
  if (gPluginFactory)
  {
    gPluginFactory->addRef();
    return gPluginFactory;
  }

  static const PFactoryInfo factoryInfo = [] {
    PFactoryInfo info;
    std::memset(&info, 0, sizeof(info));
    CopyText(info.vendor, PLUG_MFR, sizeof(info.vendor));
    CopyText(info.url, PLUG_URL_STR, sizeof(info.url));
    CopyText(info.email, PLUG_EMAIL_STR, sizeof(info.email));
    info.flags = PFactoryInfo::kUnicode;
    return info;
  }();

  gPluginFactory = new CPluginFactory(factoryInfo);

  const FUID classId(kClassIdWord1, kClassIdWord2, PLUG_MFR_ID, PLUG_UNIQUE_ID);

  static const PClassInfo2 componentClass = [&classId] {
    PClassInfo2 info;
    std::memset(&info, 0, sizeof(info));
    classId.toTUID(info.cid);
    info.cardinality = PClassInfo::kManyInstances;
    CopyText(info.category, kVstAudioEffectClass, sizeof(info.category));
    CopyText(info.name, PLUG_NAME, sizeof(info.name));
    info.classFlags = Vst::kSimpleModeSupported;
    CopyText(info.subCategories, VST3_SUBCATEGORY, sizeof(info.subCategories));
    // No vendor of its own: hosts show the factory's.
    CopyText(info.version, PLUG_VERSION_STR, sizeof(info.version));
    CopyText(info.sdkVersion, kVstVersionString, sizeof(info.sdkVersion));
    return info;
  }();

  gPluginFactory->registerClass(&componentClass, createInstance, nullptr);
  return gPluginFactory;
}
