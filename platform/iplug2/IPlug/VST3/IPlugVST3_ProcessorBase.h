// The processing side of the VST3 wrapper: bus arrangements and channel connections, processing set-up,
// the parameter changes delivered with a block and the audio itself (32- or 64-bit).
#pragma once

#include <atomic>

#include "IPlugEditorDelegate.h"
#include "IPlugProcessor.h"
#include "IPlugVST3_Defs.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

BEGIN_IPLUG_NAMESPACE

class IPlugVST3ProcessorBase : public IPlugProcessor
{
public:
  /** delegate receives the parameter changes of each block (the plug-in object itself). */
  IPlugVST3ProcessorBase(const Config& config, IEditorDelegate& delegate);

  /** True for a single input and a single output bus whose channel counts form one of the plug-in's
   *  channel configurations; then the channel connections follow the arrangement. Set-up time. */
  bool SetBusArrangements(const Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                          const Steinberg::Vst::SpeakerArrangement* outputs, Steinberg::int32 numOuts);

  static bool CanProcessSampleSize(Steinberg::int32 symbolicSampleSize);

  /** Stores the sample rate and the announced block size and sizes the conversion buffers. Set-up time. */
  void SetupProcessing(const Steinberg::Vst::ProcessSetup& setup);
  /** Marks the processing set-up as complete (the plug-in has been reset for the rate): from then on
   *  blocks are processed. Set-up time. */
  void SetProcessingReady() { mProcessingReady.store(true, std::memory_order_release); }
  bool IsProcessingReady() const { return mProcessingReady.load(std::memory_order_acquire); }

  /** Writes silence into every output channel the host passed and marks them silent (a block that cannot
   *  be processed). Audio thread; never allocates. */
  static void SilenceOutputs(Steinberg::Vst::ProcessData& data);

  /** Applies the parameter changes that came with a block before it is processed: for each parameter its
   *  last value, then the change handler (source kHost, the point's sample offset). The host bypass
   *  switch sets the bypass state; a program change here recalls nothing. Audio thread; never allocates. */
  void ProcessParameterChanges(Steinberg::Vst::ProcessData& data);

  /** Runs the block through the plug-in, also while the host bypass is engaged (the plug-in renders it), then sets
   *  the output's silence flags. Audio thread; never allocates. */
  void ProcessAudio(Steinberg::Vst::ProcessData& data);

  /** The output silence flags: the bit of each channel whose block is all zeros, no other bit. */
  static void SetOutputSilenceFlags(Steinberg::Vst::AudioBusBuffers& bus, Steinberg::int32 symbolicSampleSize,
                                    int nFrames);

private:
  template <typename T>
  void ProcessTyped(T** inputs, int nInputs, T** outputs, int nOutputs, int nFrames);

  IEditorDelegate& mDelegate;
  std::atomic<bool> mProcessingReady{false};
};

END_IPLUG_NAMESPACE
