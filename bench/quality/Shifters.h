// The pitch shifters the benchmarks compare, each wrapped as a streaming plug-in would use it:
// fixed blocks in, the same number of samples out, a constant latency found by a click.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <SoundTouch.h>
#include <rubberband/RubberBandStretcher.h>

#include "SignalsmithStretch.h"
#include "PeakRegionShifter.h"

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

/** Frames of the spectral path per block: half-block hops measured within 1.5 dB of quarter-block ones on the steady
 *  tones, at half the cost. */
constexpr int kSpectralHopDivisor = 2;

/** The spectral peak shifter, same latency as ours: measured beside it as an alternative. */
class SpectralPathShifter : public StreamingShifter
{
public:
  explicit SpectralPathShifter(bool model) : mModel(model) {}
  std::string name() const override
  {
    return mModel ? "KELVO spectral path, sinusoid model (experiment)"
                  : "KELVO spectral path, peak regions (experiment)";
  }
  double requestedRatio() const override { return mShifter.transposeFactor(); }
  void prepare(double sampleRate, int channels, int blockSize, double cents) override
  {
    mBlockSize = blockSize;
    mShifter.configure(channels, pluginBlock(sampleRate), kSpectralHopDivisor);
    mShifter.setModel(mModel);
    mShifter.setTransposeSemitones(static_cast<float>(cents / 100));
  }
  void processBlock(const float* const* in, float* const* out) override { mShifter.process(in, out, mBlockSize); }

private:
  signalsmith::stretch::PeakRegionShifter<float> mShifter;
  bool mModel;
  int mBlockSize = 0;
};

/** Both of ours side by side, each channel heard through one of them: the spectral path (sinusoid model) while the
 *  splicer's forced moves match poorly (below kEnter: chords, inharmonic tones), the splicer again once they have
 *  matched well (above kLeave) for a second; an equal-power cross-fade of one block between them (their phases are unrelated). */
class HybridShifter : public StreamingShifter
{
public:
  std::string name() const override { return "KELVO hybrid, splicer and spectral path (experiment)"; }
  double requestedRatio() const override { return static_cast<double>(mSplicer.transposeFactor()); }
  void prepare(double sampleRate, int channels, int blockSize, double cents) override
  {
    mBlockSize = blockSize;
    const int block = pluginBlock(sampleRate);
    mSplicer.configure(channels, block, block / 4);
    mSplicer.setTransposeSemitones(static_cast<float>(cents / 100));
    mSpectral.configure(channels, block, kSpectralHopDivisor);
    mSpectral.setTransposeSemitones(static_cast<float>(cents / 100));
    mSpliced.assign(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(blockSize)));
    mShifted = mSpliced;
    mWeight.assign(static_cast<size_t>(channels), 0.0);
    mSpectralOn.assign(static_cast<size_t>(channels), false);
    mWellMatched.assign(static_cast<size_t>(channels), 0);
    mHoldSamples = static_cast<int>(sampleRate);
  }
  void processBlock(const float* const* in, float* const* out) override
  {
    std::vector<float*> a, b;
    for (size_t c = 0; c < mSpliced.size(); ++c)
    {
      a.push_back(mSpliced[c].data());
      b.push_back(mShifted[c].data());
    }
    mSplicer.process(in, mBlockSize, a.data(), mBlockSize);
    mSpectral.process(in, b.data(), mBlockSize);
    for (size_t c = 0; c < mSpliced.size(); ++c)
    {
      const double match = mSplicer.lastMoveMatch(static_cast<int>(c));
      if (match < kEnter)
      {
        mSpectralOn[c] = true;
        mWellMatched[c] = 0;
      }
      else if (match > kLeave && (mWellMatched[c] += mBlockSize) > mHoldSamples)
        mSpectralOn[c] = false;
      const double step = 1.0 / mBlockSize;
      for (int i = 0; i < mBlockSize; ++i)
      {
        double& w = mWeight[c];
        w = mSpectralOn[c] ? std::min(1.0, w + step) : std::max(0.0, w - step);
        const double g = std::sin(0.5 * M_PI * w), h = std::cos(0.5 * M_PI * w);
        out[c][i] =
          static_cast<float>(h * mSpliced[c][static_cast<size_t>(i)] + g * mShifted[c][static_cast<size_t>(i)]);
      }
    }
  }

private:
  static constexpr double kEnter = 0.998, kLeave = 0.9995;
  signalsmith::stretch::SignalsmithStretch<float> mSplicer;
  signalsmith::stretch::PeakRegionShifter<float> mSpectral;
  std::vector<std::vector<float>> mSpliced, mShifted;
  std::vector<double> mWeight;
  std::vector<bool> mSpectralOn;
  std::vector<int> mWellMatched; // samples since the splicer's moves last matched poorly
  int mHoldSamples = 0;          // how long they must match well before the splicer is heard again
  int mBlockSize = 0;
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

constexpr int kShifterCount = 8;

/** Stands in for a shifter left out by KELVO_BENCH_SHIFTERS (a list of indices, for quick runs): its name, silence. */
class SkippedShifter : public StreamingShifter
{
public:
  SkippedShifter(std::string name, double ratioCents) : mName(std::move(name)), mCents(ratioCents) {}
  std::string name() const override { return mName + " (skipped)"; }
  double requestedRatio() const override { return std::pow(2.0, mCents / 1200); }
  void prepare(double, int channels, int blockSize, double cents) override
  {
    mChannels = channels;
    mBlockSize = blockSize;
    mCents = cents;
  }
  void processBlock(const float* const*, float* const* out) override
  {
    for (int c = 0; c < mChannels; ++c)
      std::fill(out[c], out[c] + mBlockSize, 0.0f);
  }

private:
  std::string mName;
  double mCents = 0;
  int mChannels = 0, mBlockSize = 0;
};

inline bool shifterEnabled(int index)
{
  const char* list = std::getenv("KELVO_BENCH_SHIFTERS");
  if (!list || !*list)
    return true;
  const std::string text = std::string(",") + list + ",";
  return text.find("," + std::to_string(index) + ",") != std::string::npos;
}

inline std::unique_ptr<StreamingShifter> makeEnabledShifter(int index);

inline std::unique_ptr<StreamingShifter> makeShifter(int index)
{
  auto shifter = makeEnabledShifter(index);
  if (shifterEnabled(index))
    return shifter;
  return std::make_unique<SkippedShifter>(shifter->name(), 0);
}

/** A fresh shifter: 0 ours, then Rubber Band R3 short window, R3, R2, SoundTouch, and our spectral path (sinusoid model, then peak regions alone). */
inline std::unique_ptr<StreamingShifter> makeEnabledShifter(int index)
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
    case 4:
      return std::make_unique<SoundTouchShifter>();
    case 5:
      return std::make_unique<SpectralPathShifter>(true);
    case 6:
      return std::make_unique<SpectralPathShifter>(false);
    default:
      return std::make_unique<HybridShifter>();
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
