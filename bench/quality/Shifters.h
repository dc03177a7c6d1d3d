// The pitch shifters the benchmarks compare, each wrapped as a streaming plug-in would use it:
// fixed blocks in, the same number of samples out, a constant latency found by a click.
#pragma once

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <SoundTouch.h>
#include <rubberband/RubberBandStretcher.h>

#include "SignalsmithStretch.h"

namespace kelvo {
namespace quality {

class StreamingShifter
{
public:
  virtual ~StreamingShifter() = default;
  virtual std::string name() const = 0;
  /** May allocate. cents: the transposition. */
  virtual void prepare(double sampleRate, int channels, int blockSize, double cents) = 0;
  /** blockSize samples per channel in and out. */
  virtual void processBlock(const float* const* in, float* const* out) = 0;
  /** Times the output ran dry after it had started (each one a gap a host would hear). */
  virtual int underruns() const { return 0; }
  /** Blocks of output queued before the first one is played (only for shifters with an output queue). */
  virtual void setPrimingBlocks(int /*blocks*/) {}
  /** The frequency ratio the shifter was asked for, as it stores it (valid after prepare). */
  virtual double requestedRatio() const = 0;
  /** How far the first channel's output lagged behind the shifter's fixed latency, in samples, over the blocks after
   *  the first second: mean and largest. False where the shifter does not tell. */
  virtual bool wetLag(double& /*mean*/, double& /*most*/) const { return false; }
};

/** The block the plug-in runs its shifters in at a sample rate (and the block the benchmarks stream). */
inline int pluginBlock(double sampleRate) { return sampleRate > 96000 ? 2048 : sampleRate > 48000 ? 1024 : 512; }

/** Ours: one block of latency, analysis every quarter block, configured as the plug-in does. */
class OwnShifter : public StreamingShifter
{
public:
  std::string name() const override { return "KELVO shifter"; }
  double requestedRatio() const override { return static_cast<double>(mShifter.transposeFactor()); }
  void prepare(double sampleRate, int channels, int blockSize, double cents) override
  {
    mBlockSize = blockSize;
    const int block = pluginBlock(sampleRate);
    mShifter.reset();
    mShifter.configure(channels, block, block / 4);
    mShifter.setTransposeSemitones(static_cast<float>(cents / 100));
    mSettle = static_cast<long>(sampleRate);
    mSamples = 0;
    mLagSum = mLagMost = 0;
    mLagCount = 0;
  }
  void processBlock(const float* const* in, float* const* out) override
  {
    mShifter.process(in, mBlockSize, out, mBlockSize);
    mSamples += mBlockSize;
    if (mSamples <= mSettle)
      return;
    const double lag = mShifter.wetLag(0);
    mLagSum += lag;
    mLagMost = mLagCount == 0 ? lag : std::max(mLagMost, lag);
    ++mLagCount;
  }
  bool wetLag(double& mean, double& most) const override
  {
    if (mLagCount == 0)
      return false;
    mean = mLagSum / static_cast<double>(mLagCount);
    most = mLagMost;
    return true;
  }

private:
  signalsmith::stretch::SignalsmithStretch<float> mShifter;
  int mBlockSize = 0;
  long mSettle = 0, mSamples = 0, mLagCount = 0;
  double mLagSum = 0, mLagMost = 0;
};

/** Output FIFO shared by the peers: output starts once the priming blocks are queued, then one block per call. */
class FifoShifter : public StreamingShifter
{
public:
  int underruns() const override { return mUnderruns; }
  void setPrimingBlocks(int blocks) override { mPrimingBlocks = blocks; }

protected:
  int mChannels = 0, mBlockSize = 0, mUnderruns = 0, mPrimingBlocks = 2;
  bool mStarted = false;
  std::vector<std::deque<float>> mFifo;

  void resetFifo(int channels, int blockSize)
  {
    mChannels = channels;
    mBlockSize = blockSize;
    mUnderruns = 0;
    mStarted = false;
    mFifo.assign(static_cast<size_t>(channels), {});
  }
  void popBlock(float* const* out)
  {
    if (!mStarted && mFifo[0].size() >= static_cast<size_t>(mPrimingBlocks * mBlockSize))
      mStarted = true;
    const bool enough = mFifo[0].size() >= static_cast<size_t>(mBlockSize);
    if (mStarted && !enough)
      ++mUnderruns;
    for (int c = 0; c < mChannels; ++c)
      for (int i = 0; i < mBlockSize; ++i)
      {
        auto& fifo = mFifo[static_cast<size_t>(c)];
        if (mStarted && !fifo.empty())
        {
          out[c][i] = fifo.front();
          fifo.pop_front();
        }
        else
          out[c][i] = 0;
      }
  }
};

class RubberBandShifter : public FifoShifter
{
public:
  enum class Engine
  {
    faster,    // R2, the default engine
    finer,     // R3
    finerShort // R3 with the short window
  };
  explicit RubberBandShifter(Engine engine) : mEngine(engine) {}
  std::string name() const override
  {
    switch (mEngine)
    {
      case Engine::faster:
        return "Rubber Band R2 (default engine)";
      case Engine::finer:
        return "Rubber Band R3 (finer engine)";
      case Engine::finerShort:
        return "Rubber Band R3 short window";
    }
    return "";
  }
  double requestedRatio() const override { return mRatio; }
  void prepare(double sampleRate, int channels, int blockSize, double cents) override
  {
    mRatio = std::pow(2.0, cents / 1200);
    using RB = RubberBand::RubberBandStretcher;
    RB::Options options = RB::OptionProcessRealTime | RB::OptionPitchHighConsistency;
    if (mEngine != Engine::faster)
      options |= RB::OptionEngineFiner;
    if (mEngine == Engine::finerShort)
      options |= RB::OptionWindowShort;
    mStretcher = std::make_unique<RB>(static_cast<size_t>(sampleRate), static_cast<size_t>(channels), options, 1.0,
                                      std::pow(2.0, cents / 1200));
    mStretcher->setMaxProcessSize(static_cast<size_t>(blockSize));
    resetFifo(channels, blockSize);
    mScratch.assign(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(blockSize) * 8));
    // The recommended start: silence that primes the stretcher, and its start delay dropped from the output.
    std::vector<std::vector<float>> pad(static_cast<size_t>(channels),
                                        std::vector<float>(mStretcher->getPreferredStartPad()));
    std::vector<const float*> padPointers;
    for (auto& p : pad)
      padPointers.push_back(p.data());
    if (!pad[0].empty())
      mStretcher->process(padPointers.data(), pad[0].size(), false);
    mToDrop = static_cast<int>(mStretcher->getStartDelay());
  }
  void processBlock(const float* const* in, float* const* out) override
  {
    mStretcher->process(in, static_cast<size_t>(mBlockSize), false);
    std::vector<float*> pointers;
    for (auto& s : mScratch)
      pointers.push_back(s.data());
    int available;
    while ((available = mStretcher->available()) > 0)
    {
      const size_t got =
        mStretcher->retrieve(pointers.data(), std::min(static_cast<size_t>(available), mScratch[0].size()));
      for (size_t i = 0; i < got; ++i)
      {
        if (mToDrop > 0)
        {
          --mToDrop;
          continue;
        }
        for (int c = 0; c < mChannels; ++c)
          mFifo[static_cast<size_t>(c)].push_back(mScratch[static_cast<size_t>(c)][i]);
      }
    }
    popBlock(out);
  }

private:
  Engine mEngine;
  double mRatio = 1;
  std::unique_ptr<RubberBand::RubberBandStretcher> mStretcher;
  std::vector<std::vector<float>> mScratch;
  int mToDrop = 0;
};

class SoundTouchShifter : public FifoShifter
{
public:
  std::string name() const override { return "SoundTouch"; }
  double requestedRatio() const override { return mRatio; }
  void prepare(double sampleRate, int channels, int blockSize, double cents) override
  {
    mRatio = std::pow(2.0, cents / 1200);
    mTouch = std::make_unique<soundtouch::SoundTouch>();
    mTouch->setSampleRate(static_cast<unsigned>(sampleRate));
    mTouch->setChannels(static_cast<unsigned>(channels));
    mTouch->setPitch(std::pow(2.0, cents / 1200));
    resetFifo(channels, blockSize);
    mInterleaved.assign(static_cast<size_t>(blockSize * channels) * 8, 0.0f);
  }
  void processBlock(const float* const* in, float* const* out) override
  {
    for (int i = 0; i < mBlockSize; ++i)
      for (int c = 0; c < mChannels; ++c)
        mInterleaved[static_cast<size_t>(i * mChannels + c)] = in[c][i];
    mTouch->putSamples(mInterleaved.data(), static_cast<unsigned>(mBlockSize));
    unsigned got;
    const unsigned capacity = static_cast<unsigned>(mInterleaved.size() / static_cast<size_t>(mChannels));
    while ((got = mTouch->receiveSamples(mInterleaved.data(), capacity)) > 0)
      for (unsigned i = 0; i < got; ++i)
        for (int c = 0; c < mChannels; ++c)
          mFifo[static_cast<size_t>(c)].push_back(
            mInterleaved[static_cast<size_t>(i) * static_cast<size_t>(mChannels) + static_cast<size_t>(c)]);
    popBlock(out);
  }

private:
  double mRatio = 1;
  std::unique_ptr<soundtouch::SoundTouch> mTouch;
  std::vector<float> mInterleaved;
};

constexpr int kShifterCount = 5;

/** A fresh shifter: 0 ours, then Rubber Band R3 short window, R3, R2, and SoundTouch. */
inline std::unique_ptr<StreamingShifter> makeShifter(int index)
{
  switch (index)
  {
    case 0:
      return std::make_unique<OwnShifter>();
    case 1:
      return std::make_unique<RubberBandShifter>(RubberBandShifter::Engine::finerShort);
    case 2:
      return std::make_unique<RubberBandShifter>(RubberBandShifter::Engine::finer);
    case 3:
      return std::make_unique<RubberBandShifter>(RubberBandShifter::Engine::faster);
    default:
      return std::make_unique<SoundTouchShifter>();
  }
}

inline std::vector<std::unique_ptr<StreamingShifter>> allShifters()
{
  std::vector<std::unique_ptr<StreamingShifter>> shifters;
  for (int i = 0; i < kShifterCount; ++i)
    shifters.push_back(makeShifter(i));
  return shifters;
}

/** Streams a mono signal through both channels of a shifter in blocks; returns channel 0. A shifter with an output
 *  queue is primed with the fewest blocks (from two, or from *priming if given, doubling) that keep it from running
 *  dry; *priming receives the count used. */
inline std::vector<float> render(StreamingShifter& shifter, const std::vector<float>& signal, double sampleRate,
                                 double cents, int blockSize = 512, int channels = 2, int* priming = nullptr);

inline std::vector<float> renderOnce(StreamingShifter& shifter, const std::vector<float>& signal, double sampleRate,
                                     double cents, int blockSize, int channels)
{
  shifter.prepare(sampleRate, channels, blockSize, cents);
  std::vector<std::vector<float>> in(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(blockSize)));
  std::vector<std::vector<float>> out(static_cast<size_t>(channels),
                                      std::vector<float>(static_cast<size_t>(blockSize)));
  std::vector<const float*> inPointers;
  std::vector<float*> outPointers;
  for (int c = 0; c < channels; ++c)
  {
    inPointers.push_back(in[static_cast<size_t>(c)].data());
    outPointers.push_back(out[static_cast<size_t>(c)].data());
  }
  std::vector<float> result;
  result.reserve(signal.size());
  for (size_t start = 0; start + static_cast<size_t>(blockSize) <= signal.size();
       start += static_cast<size_t>(blockSize))
  {
    for (auto& channel : in)
      std::copy(signal.begin() + static_cast<std::ptrdiff_t>(start),
                signal.begin() + static_cast<std::ptrdiff_t>(start) + blockSize, channel.begin());
    shifter.processBlock(inPointers.data(), outPointers.data());
    result.insert(result.end(), out[0].begin(), out[0].end());
  }
  return result;
}

inline std::vector<float> render(StreamingShifter& shifter, const std::vector<float>& signal, double sampleRate,
                                 double cents, int blockSize, int channels, int* priming)
{
  for (int blocks = priming ? std::max(2, *priming) : 2;; blocks *= 2)
  {
    shifter.setPrimingBlocks(blocks);
    std::vector<float> result = renderOnce(shifter, signal, sampleRate, cents, blockSize, channels);
    if (shifter.underruns() == 0 || blocks >= 64)
    {
      if (priming)
        *priming = blocks;
      return result;
    }
  }
}

}
} // namespace kelvo::quality
