// IAudioProcessor: bus arrangements, processing set-up, latency and the audio callback, with its records.
#pragma once

#include <cstddef>

#include "ivstcomponent.h"
#include "ivstevents.h"
#include "ivstparameterchanges.h"
#include "ivstprocesscontext.h"
#include "vstspeaker.h"

namespace Steinberg {
namespace Vst {

/** Category of audio effect classes in class descriptions. */
#define kVstAudioEffectClass "Audio Module Class"

/** Sub-category strings of effect classes. */
namespace PlugType {
// Sub-category strings for PClassInfo2::subCategories; '|' separates a main type from a more
// specific one, as in "Fx|Delay".
static constexpr const char* kFx = "Fx";
static constexpr const char* kFxSpatial = "Fx|Spatial";
static constexpr const char* kFxDelay = "Fx|Delay";
static constexpr const char* kFxPitchShift = "Fx|Pitch Shift";
} // namespace PlugType

/** Flags of an audio class's description (PClassInfo2::classFlags). */
enum ComponentFlags
{
  kDistributable = 1 << 0,
  kSimpleModeSupported = 1 << 1
};

// The symbolicSampleSize fields of ProcessSetup and ProcessData take these values; kSample32
// selects channelBuffers32 and kSample64 selects channelBuffers64.
enum SymbolicSampleSizes
{
  kSample32,
  kSample64
};

enum ProcessModes
{
  kRealtime,
  kPrefetch,
  kOffline
};

// Return values of getTailSamples; kInfiniteTail is the largest uint32.
static constexpr uint32 kNoTail = 0;
static constexpr uint32 kInfiniteTail = 0xFFFFFFFFu;

// The three int32 fields take 12 bytes, so 4 bytes of padding put sampleRate at 16 and the whole
// record at 24.
struct ProcessSetup
{
  int32 processMode;
  int32 symbolicSampleSize;
  int32 maxSamplesPerBlock;
  SampleRate sampleRate;
};
static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, sampleRate) == 16, "ProcessSetup layout");

struct AudioBusBuffers
{
  int32 numChannels;
  // One bit per channel, bit i for channel i: a set bit marks that channel's buffer as silent, and
  // the 64 bits cover channels 0 to 63.
  uint64 silenceFlags;
  // Only the member matching ProcessData::symbolicSampleSize is valid; each points to numChannels
  // channel pointers.
  union
  {
    Sample32** channelBuffers32;
    Sample64** channelBuffers64;
  };
};
static_assert(sizeof(AudioBusBuffers) == 24 && offsetof(AudioBusBuffers, silenceFlags) == 8 &&
                offsetof(AudioBusBuffers, channelBuffers32) == 16,
              "AudioBusBuffers layout");

// Five int32 fields take 20 bytes; padding to 24 aligns the first pointer, and seven 8-byte
// pointers end the record at 80.
struct ProcessData
{
  int32 processMode;
  int32 symbolicSampleSize;
  int32 numSamples;
  int32 numInputs;
  int32 numOutputs;
  // Arrays of numInputs and numOutputs bus buffers, in bus index order.
  AudioBusBuffers* inputs;
  AudioBusBuffers* outputs;
  IParameterChanges* inputParameterChanges;
  IParameterChanges* outputParameterChanges;
  IEventList* inputEvents;
  IEventList* outputEvents;
  ProcessContext* processContext;
};
static_assert(sizeof(ProcessData) == 80, "ProcessData layout");
static_assert(offsetof(ProcessData, numOutputs) == 16 && offsetof(ProcessData, inputs) == 24 &&
                offsetof(ProcessData, outputs) == 32 && offsetof(ProcessData, inputParameterChanges) == 40 &&
                offsetof(ProcessData, outputParameterChanges) == 48 && offsetof(ProcessData, inputEvents) == 56 &&
                offsetof(ProcessData, outputEvents) == 64 && offsetof(ProcessData, processContext) == 72,
              "ProcessData layout");

class IAudioProcessor : public FUnknown
{
public:
  virtual tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                                int32 numOuts) = 0;
  virtual tresult PLUGIN_API getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
  // Takes a SymbolicSampleSizes value; kResultTrue means the plug-in can process that size.
  virtual tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) = 0;
  virtual uint32 PLUGIN_API getLatencySamples() = 0;
  // processMode and symbolicSampleSize of the setup carry ProcessModes and SymbolicSampleSizes
  // values.
  virtual tresult PLUGIN_API setupProcessing(ProcessSetup& setup) = 0;
  virtual tresult PLUGIN_API setProcessing(TBool state) = 0;
  virtual tresult PLUGIN_API process(ProcessData& data) = 0;
  // Returns kNoTail, kInfiniteTail or a count of samples.
  virtual uint32 PLUGIN_API getTailSamples() = 0;

  static constexpr TUID iid = SMTG_INLINE_UID(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
};

/** Tells the plug-in the latency of the audio path between it and the speakers. */
class IAudioPresentationLatency : public FUnknown
{
public:
  // dir and busIndex pick the bus; latencyInSamples is the latency between that bus and the
  // speakers.
  virtual tresult PLUGIN_API setAudioPresentationLatencySamples(BusDirection dir, int32 busIndex,
                                                                uint32 latencyInSamples) = 0;

  static constexpr TUID iid = SMTG_INLINE_UID(0x309ECE78, 0xEB7D4FAE, 0x8B2225D9, 0x09FD08B6);
};

/** Which fields of ProcessContext the plug-in needs (0: none). */
class IProcessContextRequirements : public FUnknown
{
public:
  // Each bit asks for a group of ProcessContext fields, such as kNeedTempo for tempo.
  enum Flags
  {
    kNeedSystemTime = 1 << 0,
    kNeedContinousTimeSamples = 1 << 1,
    kNeedProjectTimeMusic = 1 << 2,
    kNeedBarPositionMusic = 1 << 3,
    kNeedCycleMusic = 1 << 4,
    kNeedSamplesToNextClock = 1 << 5,
    kNeedTempo = 1 << 6,
    kNeedTimeSignature = 1 << 7,
    kNeedChord = 1 << 8,
    kNeedFrameRate = 1 << 9,
    kNeedTransportState = 1 << 10
  };
  // Returns the Flags bits ORed together.
  virtual uint32 PLUGIN_API getProcessContextRequirements() = 0;

  static constexpr TUID iid = SMTG_INLINE_UID(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
};

} // namespace Vst
} // namespace Steinberg
