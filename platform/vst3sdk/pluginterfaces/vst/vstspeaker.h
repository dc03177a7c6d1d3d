// Speakers and the speaker arrangements used by this plug-in's buses.
#pragma once

#include "vsttypes.h"

namespace Steinberg {
namespace Vst {

static constexpr Speaker kSpeakerL = 1 << 0;
static constexpr Speaker kSpeakerR = 1 << 1;
static constexpr Speaker kSpeakerM = 1 << 19;

namespace SpeakerArr {
static constexpr SpeakerArrangement kEmpty = 0;
static constexpr SpeakerArrangement kMono = kSpeakerM;
static constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;

/** Number of channels of an arrangement: one per speaker bit. */
inline int32 getChannelCount(SpeakerArrangement arr)
{
  int32 count = 0;
  for (; arr; arr &= arr - 1)
    ++count;
  return count;
}
} // namespace SpeakerArr

} // namespace Vst
} // namespace Steinberg
