// IComponent: the processing component's buses, activation and state.
#pragma once

#include <cstddef>

#include "../base/ibstream.h"
#include "../base/ipluginbase.h"
#include "vsttypes.h"

namespace Steinberg {
namespace Vst {

// kNumMediaTypes is 2, the count of the media types above it.
enum MediaTypes
{
  kAudio = 0,
  kEvent,
  kNumMediaTypes
};

enum BusDirections
{
  kInput = 0,
  kOutput
};

enum BusTypes
{
  kMain = 0,
  kAux
};

enum IoModes
{
  kSimple = 0,
  kAdvanced,
  kOfflineProcessing
};

// name at 12 and busType at 268 leave 256 bytes for the String128; flags holds BusFlags bits.
struct BusInfo
{
  MediaType mediaType;
  BusDirection direction;
  int32 channelCount;
  String128 name;
  BusType busType;
  uint32 flags;

  enum BusFlags
  {
    kDefaultActive = 1 << 0,
    kIsControlVoltage = 1 << 1
  };
};
static_assert(sizeof(BusInfo) == 276, "BusInfo layout");
static_assert(offsetof(BusInfo, name) == 12 && offsetof(BusInfo, busType) == 268 && offsetof(BusInfo, flags) == 272,
              "BusInfo layout");

struct RoutingInfo
{
  MediaType mediaType;
  int32 busIndex;
  int32 channel;
};
static_assert(sizeof(RoutingInfo) == 12, "RoutingInfo layout");

class IComponent : public IPluginBase
{
public:
  // Writes a 16-byte class identifier into classId.
  virtual tresult PLUGIN_API getControllerClassId(TUID classId) = 0;
  virtual tresult PLUGIN_API setIoMode(IoMode mode) = 0;
  // getBusInfo and activateBus take an index from 0 up to this count minus one, for the same type
  // and direction.
  virtual int32 PLUGIN_API getBusCount(MediaType type, BusDirection dir) = 0;
  virtual tresult PLUGIN_API getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
  virtual tresult PLUGIN_API getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
  virtual tresult PLUGIN_API activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
  virtual tresult PLUGIN_API setActive(TBool state) = 0;
  // setState reads from the stream what getState wrote there.
  virtual tresult PLUGIN_API setState(IBStream* state) = 0;
  virtual tresult PLUGIN_API getState(IBStream* state) = 0;

  static constexpr TUID iid = SMTG_INLINE_UID(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
};

} // namespace Vst
} // namespace Steinberg
