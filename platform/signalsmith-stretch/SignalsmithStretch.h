// Placeholder pitch shifter with the final interface: passes audio through with the latency of one
// block and no transposition. Replaced by the phase-vocoder implementation.
#pragma once

#include <cmath>
#include <vector>

namespace signalsmith {
namespace stretch {

template <typename Sample = float>
struct SignalsmithStretch
{
  SignalsmithStretch() = default;

  void reset()
  {
    for (auto& line : mLines)
      std::fill(line.begin(), line.end(), Sample(0));
    mPos = 0;
  }

  void configure(int nChannels, int blockSamples, int intervalSamples)
  {
    mBlock = blockSamples;
    mInterval = intervalSamples;
    mLines.assign(static_cast<size_t>(nChannels), std::vector<Sample>(static_cast<size_t>(blockSamples), Sample(0)));
    mPos = 0;
  }

  void setTransposeFactor(Sample multiplier, Sample = 0) { mFactor = multiplier; }
  void setTransposeSemitones(Sample semitones, Sample tonalityLimit = 0)
  {
    setTransposeFactor(static_cast<Sample>(std::pow(2.0, static_cast<double>(semitones / 12))), tonalityLimit);
  }

  template <class Inputs, class Outputs>
  void process(Inputs&& inputs, int inputSamples, Outputs&& outputs, int)
  {
    for (int i = 0; i < inputSamples; ++i)
    {
      for (size_t c = 0; c < mLines.size(); ++c)
      {
        const Sample x = inputs[c][i];
        outputs[c][i] = mLines[c][static_cast<size_t>(mPos)];
        mLines[c][static_cast<size_t>(mPos)] = x;
      }
      mPos = mPos + 1 < mBlock ? mPos + 1 : 0;
    }
  }

  int blockSamples() const { return mBlock; }
  int intervalSamples() const { return mInterval; }
  int inputLatency() const { return mBlock / 2; }
  int outputLatency() const { return mBlock - mBlock / 2; }
  Sample transposeFactor() const { return mFactor; }

private:
  std::vector<std::vector<Sample>> mLines;
  int mBlock = 0;
  int mInterval = 0;
  int mPos = 0;
  Sample mFactor = 1;
};

} // namespace stretch
} // namespace signalsmith
