// The audio side of a plug-in: channel configurations and connections, sample rate, block size,
// latency, bypass, and the processing hooks that a plug-in overrides.
#pragma once

#include <algorithm>
#include <atomic>
#include <memory>
#include <type_traits>
#include <vector>

#include "IPlugConstants.h"
#include "IPlugStructs.h"

BEGIN_IPLUG_NAMESPACE

class IPlugProcessor
{
public:
  IPlugProcessor(const Config& config, EAPI plugAPI);
  IPlugProcessor(const IPlugProcessor&) = delete;
  IPlugProcessor& operator=(const IPlugProcessor&) = delete;
  virtual ~IPlugProcessor();

  /** The audio callback: nFrames of 64-bit samples per channel. Audio thread. It runs also while the host's bypass
   *  is engaged, so that the plug-in's state stays current: then (GetBypassed()) the plug-in outputs its input
   *  delayed by its reported latency. The default copies the input, right for a plug-in without latency. */
  virtual void ProcessBlock(double** inputs, double** outputs, int nFrames);
  /** Called when the format resets the instance (sample rate or processing state changed). */
  virtual void OnReset() {}
  /** Called when the host activates or deactivates the instance. */
  virtual void OnActivate(bool /*active*/) {}

  double GetSampleRate() const { return mSampleRate; }
  int GetBlockSize() const { return mBlockSize; }
  int GetLatency() const { return mLatency; }
  /** Stores the latency; format layers also tell the host. */
  virtual void SetLatency(int latency) { mLatency = latency; }
  /** Samples of output that may follow the last non-silent input; hosts read it after a set-up. Any thread. */
  int GetTailSize() const { return mTailSize.load(std::memory_order_relaxed); }
  void SetTailSize(int tailSize) { mTailSize.store(tailSize, std::memory_order_relaxed); }
  /** True while the host's own bypass is engaged. Any thread. */
  bool GetBypassed() const { return mBypassed.load(std::memory_order_relaxed); }

  // Channel configurations.
  int NIOConfigs() const { return static_cast<int>(mIOConfigs.size()); }
  const IOConfig* GetIOConfig(int idx) const;
  int MaxNChannels(ERoute direction) const { return static_cast<int>(mChannelData[direction].size()); }
  int MaxNBuses(ERoute direction) const;
  /** True when some configuration has exactly nIn inputs and nOut outputs on its first buses. */
  bool HasIOConfig(int nIn, int nOut) const;

  // Channel connections and labels.
  bool IsChannelConnected(ERoute direction, int chIdx) const;
  int NChannelsConnected(ERoute direction) const;
  /** Marks nChans channels from chIdx as (dis)connected. */
  void SetChannelConnections(ERoute direction, int chIdx, int n, bool connected);
  /** Names a channel; formatStr may hold one %i for the channel number (1-based unless zeroBased). */
  void SetChannelLabel(ERoute direction, int idx, const char* formatStr, bool zeroBased = false);
  const char* GetChannelLabel(ERoute direction, int idx) const;

  /** Parses a channel-I/O string such as "1-2 2-2": configurations separated by spaces, inputs and outputs
   *  by '-', buses by '.'. Returns the number of configurations. */
  static int ParseChannelIOStr(const char* IOStr, std::vector<IOConfig>& channelIOList, int& totalNInChans,
                               int& totalNOutChans, int& totalNInBuses, int& totalNOutBuses);

  // Used by the format layers.
  void SetSampleRate(double sampleRate) { mSampleRate = sampleRate; }
  void SetBlockSize(int blockSize);
  void SetBypassed(bool bypassed) { mBypassed.store(bypassed, std::memory_order_relaxed); }

  /** Sizes the conversion buffers for blocks of up to maxBlockSize frames, and no more than
   *  kMaxPreparedFrames: hosts may announce any size, and longer blocks run in pieces. Set-up time; may
   *  allocate. */
  void PrepareProcessing(int maxBlockSize);
  static constexpr int kMaxPreparedFrames = 8192;

  /** Runs ProcessBlock over host buffers of 32- or 64-bit samples. Missing inputs (beyond nInputs, or a
   *  null channel pointer) read silence, missing outputs are discarded; 32-bit buffers, and 64-bit ones
   *  with a channel missing, are converted through the prepared buffers, in pieces when a block is longer
   *  than prepared. Never allocates. Audio thread. */
  template <typename T>
  void ProcessBuffers(T** inputs, int nInputs, T** outputs, int nOutputs, int nFrames);

  /** Copies the input to the output without delay; a single input feeds every output. A null input reads as
   *  silence and a null output is skipped. */
  template <typename T>
  static void PassThroughBuffers(T** inputs, int nInputs, T** outputs, int nOutputs, int nFrames);

protected:
  std::vector<IOConfig> mIOConfigs;
  std::vector<std::unique_ptr<IChannelData>> mChannelData[2];
  double mSampleRate = DEFAULT_SAMPLE_RATE;
  int mBlockSize = DEFAULT_BLOCK_SIZE;
  int mLatency = 0;
  std::atomic<int> mTailSize{0};
  bool mIsInstrument = false;
  std::atomic<bool> mBypassed{false};

private:
  static constexpr int kMaxScratchChannels = 8;
  std::vector<double> mScratchIn[kMaxScratchChannels];
  std::vector<double> mScratchOut[kMaxScratchChannels];
  std::vector<double> mSilence;
  std::vector<double> mDiscard;
  int mScratchFrames = 0;
};

template <typename T>
void IPlugProcessor::ProcessBuffers(T** inputs, int nInputs, T** outputs, int nOutputs, int nFrames)
{
  static_assert(std::is_same<T, float>::value || std::is_same<T, double>::value, "32- or 64-bit samples");
  const int nIn = std::min(MaxNChannels(kInput), kMaxScratchChannels);
  const int nOut = std::min(MaxNChannels(kOutput), kMaxScratchChannels);
  double* in[kMaxScratchChannels] = {};
  double* out[kMaxScratchChannels] = {};

  if (nFrames <= 0)
  {
    for (int c = 0; c < nIn; ++c)
      in[c] = mSilence.data();
    for (int c = 0; c < nOut; ++c)
      out[c] = mDiscard.data();
    ProcessBlock(in, out, nFrames);
    return;
  }

  if constexpr (std::is_same<T, double>::value)
  {
    bool allThere = nInputs >= nIn && nOutputs >= nOut;
    for (int c = 0; allThere && c < nIn; ++c)
      allThere = inputs[c] != nullptr;
    for (int c = 0; allThere && c < nOut; ++c)
      allThere = outputs[c] != nullptr;
    if (allThere)
    {
      for (int c = 0; c < nIn; ++c)
        in[c] = inputs[c];
      for (int c = 0; c < nOut; ++c)
        out[c] = outputs[c];
      ProcessBlock(in, out, nFrames);
      return;
    }
  }

  if (mScratchFrames <= 0)
    return;

  for (int start = 0; start < nFrames; start += mScratchFrames)
  {
    const int n = std::min(mScratchFrames, nFrames - start);
    for (int c = 0; c < nIn; ++c)
    {
      if (c < nInputs && inputs[c])
      {
        double* dst = mScratchIn[c].data();
        const T* src = inputs[c] + start;
        for (int i = 0; i < n; ++i)
          dst[i] = static_cast<double>(src[i]);
        in[c] = dst;
      }
      else
        in[c] = mSilence.data();
    }
    for (int c = 0; c < nOut; ++c)
      out[c] = c < nOutputs && outputs[c] ? mScratchOut[c].data() : mDiscard.data();

    ProcessBlock(in, out, n);

    for (int c = 0; c < nOut && c < nOutputs; ++c)
    {
      if (!outputs[c])
        continue;
      T* dst = outputs[c] + start;
      const double* src = out[c];
      for (int i = 0; i < n; ++i)
        dst[i] = static_cast<T>(src[i]);
    }
  }
}

template <typename T>
void IPlugProcessor::PassThroughBuffers(T** inputs, int nInputs, T** outputs, int nOutputs, int nFrames)
{
  if (nFrames <= 0)
    return;
  for (int c = 0; c < nOutputs; ++c)
  {
    if (!outputs[c])
      continue;
    const T* src = nInputs > 0 ? inputs[c < nInputs ? c : nInputs - 1] : nullptr;
    if (!src)
    {
      std::fill(outputs[c], outputs[c] + nFrames, T(0));
      continue;
    }
    if (src != outputs[c])
      std::copy(src, src + nFrames, outputs[c]);
  }
}

END_IPLUG_NAMESPACE
