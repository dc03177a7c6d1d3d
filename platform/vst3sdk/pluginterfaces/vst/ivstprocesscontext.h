// ProcessContext: transport and timing information a host may pass with each block.
#pragma once

#include <cstddef>

#include "vsttypes.h"

namespace Steinberg {
namespace Vst {

struct FrameRate
{
  uint32 framesPerSecond;
  uint32 flags;
};

struct Chord
{
  uint8 keyNote;
  uint8 rootNote;
  int16 chordMask;
};

struct ProcessContext
{
  // Bits of state; a field is meaningful only when its Valid flag is set, for example tempo with
  // kTempoValid.
  enum StatesAndFlags
  {
    kPlaying = 1 << 1,
    kCycleActive = 1 << 2,
    kRecording = 1 << 3,
    kSystemTimeValid = 1 << 8,
    kContTimeValid = 1 << 17,
    kProjectTimeMusicValid = 1 << 9,
    kBarPositionValid = 1 << 11,
    kCycleValid = 1 << 12,
    kTempoValid = 1 << 10,
    kTimeSigValid = 1 << 13,
    kChordValid = 1 << 18,
    kSmpteValid = 1 << 14,
    kClockValid = 1 << 15
  };

  uint32 state;
  double sampleRate;
  TSamples projectTimeSamples;
  int64 systemTime;
  TSamples continousTimeSamples;
  TQuarterNotes projectTimeMusic;
  TQuarterNotes barPositionMusic;
  TQuarterNotes cycleStartMusic;
  TQuarterNotes cycleEndMusic;
  double tempo;
  int32 timeSigNumerator;
  int32 timeSigDenominator;
  Chord chord;
  int32 smpteOffsetSubframes;
  FrameRate frameRate;
  int32 samplesToNextClock;
};
// state takes 4 bytes and padding puts sampleRate at 8; eight 8-byte values bring tempo to 72, two
// int32 put chord at 88, its 4 bytes and smpteOffsetSubframes put frameRate at 96, and after
// samplesToNextClock at 104 padding ends the record at 112.
static_assert(sizeof(ProcessContext) == 112, "ProcessContext layout");
static_assert(offsetof(ProcessContext, sampleRate) == 8 && offsetof(ProcessContext, tempo) == 72 &&
                offsetof(ProcessContext, chord) == 88 && offsetof(ProcessContext, frameRate) == 96 &&
                offsetof(ProcessContext, samplesToNextClock) == 104,
              "ProcessContext layout");

} // namespace Vst
} // namespace Steinberg
