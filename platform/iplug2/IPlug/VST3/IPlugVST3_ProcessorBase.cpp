/*
 * Adapts the VST3 processing calls to IPlugProcessor. Bus arrangements become channel connections,
 * and the set-up stores the rate and block size. Each block first takes its parameter changes,
 * then runs through ProcessBuffers at 32 or 64 bits. The output silence flags are then set from
 * the written samples. SilenceOutputs serves blocks that are not processed, and parameter changes
 * go to the delegate's IParam and its change handler.
 */
#include "IPlugVST3_ProcessorBase.h"

#include <cmath>

using namespace Steinberg;
namespace Vst = Steinberg::Vst;

BEGIN_IPLUG_NAMESPACE

IPlugVST3ProcessorBase::IPlugVST3ProcessorBase(const Config& config, IEditorDelegate& delegate)
: IPlugProcessor(config, kAPIVST3), mDelegate(delegate)
{}

bool IPlugVST3ProcessorBase::SetBusArrangements(const Vst::SpeakerArrangement* inputs, int32 numIns,
                                                const Vst::SpeakerArrangement* outputs, int32 numOuts)
{
  // Exactly one bus each way; null arrays are refused before they are indexed.
  if (numIns != 1 || numOuts != 1 || !inputs || !outputs)
    return false;
  const int nIn = Vst::SpeakerArr::getChannelCount(inputs[0]);
  const int nOut = Vst::SpeakerArr::getChannelCount(outputs[0]);
  if (!HasIOConfig(nIn, nOut))
    return false;

  // All channels are disconnected before the first nIn or nOut are reconnected, so a narrower
  // arrangement leaves no stale connections: stereo after six channels connects only 0 and 1.
  SetChannelConnections(kInput, 0, MaxNChannels(kInput), false);
  SetChannelConnections(kInput, 0, nIn, true);
  SetChannelConnections(kOutput, 0, MaxNChannels(kOutput), false);
  SetChannelConnections(kOutput, 0, nOut, true);
  return true;
}

bool IPlugVST3ProcessorBase::CanProcessSampleSize(int32 symbolicSampleSize)
{
  return symbolicSampleSize == Vst::kSample32 || symbolicSampleSize == Vst::kSample64;
}

void IPlugVST3ProcessorBase::SetupProcessing(const Vst::ProcessSetup& setup)
{
  SetSampleRate(setup.sampleRate);
  SetBlockSize(setup.maxSamplesPerBlock);
  PrepareProcessing(setup.maxSamplesPerBlock);
}

void IPlugVST3ProcessorBase::ProcessParameterChanges(Vst::ProcessData& data)
{
  Vst::IParameterChanges* pChanges = data.inputParameterChanges;
  // A block may come without parameter changes.
  if (!pChanges)
    return;

  const int32 nQueues = pChanges->getParameterCount();
  for (int32 i = 0; i < nQueues; ++i)
  {
    Vst::IParamValueQueue* pQueue = pChanges->getParameterData(i);
    if (!pQueue)
      continue;
    const int32 nPoints = pQueue->getPointCount();
    if (nPoints <= 0)
      continue;
    int32 offset = 0;
    Vst::ParamValue value = 0.;
    // Only a queue's last point is applied, with its sample offset; earlier points in the block
    // are dropped. A failed read or a NaN skips that parameter.
    if (pQueue->getPoint(nPoints - 1, offset, value) != kResultOk || std::isnan(value))
      continue;

    // Identifiers equal parameter indices, so ids below NParams are the plug-in's own. Any other
    // id apart from bypass is ignored.
    const Vst::ParamID id = pQueue->getParameterId();
    // The list's "on" is 1.0 and "off" is 0.0, so values above 0.5 engage bypass.
    if (id == kBypassParam)
      SetBypassed(value > 0.5);
    else if (id < static_cast<Vst::ParamID>(mDelegate.NParams()))
    {
      const int paramIdx = static_cast<int>(id);
      mDelegate.GetParam(paramIdx)->SetNormalized(value);
      mDelegate.OnParamChange(paramIdx, kHost, offset);
    }
    // kPresetParam: presets are recalled only through the edit controller.
  }
}

void IPlugVST3ProcessorBase::ProcessAudio(Vst::ProcessData& data)
{
  const int nFrames = data.numSamples;
  // Blocks without samples or without an output bus leave the buffers untouched.
  if (nFrames <= 0 || data.numOutputs < 1 || !data.outputs)
    return;

  Vst::AudioBusBuffers& out = data.outputs[0];
  const int nOut = out.numChannels;
  int nIn = 0;
  Vst::AudioBusBuffers* pIn = data.numInputs > 0 ? data.inputs : nullptr;
  if (pIn)
    nIn = std::min(pIn->numChannels, NChannelsConnected(kInput));

  // Any sample size other than 64-bit is handled as 32-bit.
  if (data.symbolicSampleSize == Vst::kSample64)
    ProcessTyped<double>(pIn ? pIn->channelBuffers64 : nullptr, nIn, out.channelBuffers64, nOut, nFrames);
  else
    ProcessTyped<float>(pIn ? pIn->channelBuffers32 : nullptr, nIn, out.channelBuffers32, nOut, nFrames);
  // The flags come from what the plug-in wrote, not from the input's flags.
  SetOutputSilenceFlags(out, data.symbolicSampleSize, nFrames);
}

template <typename T>
void IPlugVST3ProcessorBase::ProcessTyped(T** inputs, int nInputs, T** outputs, int nOutputs, int nFrames)
{
  if (!outputs || nOutputs <= 0)
    return;
  // A missing input array means processing with no inputs.
  if (!inputs)
    nInputs = 0;
  ProcessBuffers(inputs, nInputs, outputs, nOutputs, nFrames);
}

namespace {
template <typename T>
void SilenceChannels(T** channels, int nChannels, int nFrames)
{
  // Null channel arrays and null channels are skipped.
  for (int c = 0; channels && c < nChannels; ++c)
  {
    if (channels[c])
      std::fill(channels[c], channels[c] + nFrames, T(0));
  }
}

template <typename T>
uint64 SilentChannels(T** channels, int nChannels, int nFrames)
{
  uint64 flags = 0;
  // silenceFlags has 64 bits, so channels past 63 are never flagged. A stereo bus whose channel 1
  // alone is all zeros gets flags 0b10.
  for (int c = 0; channels && c < std::min(nChannels, 64); ++c)
  {
    const T* p = channels[c];
    if (!p)
      continue;
    bool silent = true;
    // The scan stops at the first nonzero sample; -0.0 compares equal to zero and counts as
    // silent.
    for (int i = 0; silent && i < nFrames; ++i)
      silent = p[i] == T(0);
    if (silent)
      flags |= uint64(1) << c;
  }
  return flags;
}
} // namespace

void IPlugVST3ProcessorBase::SilenceOutputs(Vst::ProcessData& data)
{
  // Zero-length blocks and blocks without output buffers are left as they are.
  if (data.numSamples <= 0 || !data.outputs)
    return;
  for (int32 b = 0; b < data.numOutputs; ++b)
  {
    Vst::AudioBusBuffers& bus = data.outputs[b];
    if (data.symbolicSampleSize == Vst::kSample64)
      SilenceChannels(bus.channelBuffers64, bus.numChannels, data.numSamples);
    else
      SilenceChannels(bus.channelBuffers32, bus.numChannels, data.numSamples);
    SetOutputSilenceFlags(bus, data.symbolicSampleSize, data.numSamples);
  }
}

void IPlugVST3ProcessorBase::SetOutputSilenceFlags(Vst::AudioBusBuffers& bus, int32 symbolicSampleSize, int nFrames)
{
  // Chooses the buffer set by sample size, the same way ProcessAudio does.
  bus.silenceFlags = symbolicSampleSize == Vst::kSample64
                       ? SilentChannels(bus.channelBuffers64, bus.numChannels, nFrames)
                       : SilentChannels(bus.channelBuffers32, bus.numChannels, nFrames);
}

END_IPLUG_NAMESPACE
