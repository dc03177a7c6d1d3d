// signalsmith::stretch::SignalsmithStretch: a pitch shifter with a latency of exactly one block.
//
// The output reads the input through a band-limited resampler whose read position advances by the
// transposition factor per sample, so every partial comes out at exactly its new frequency with
// its phase continuous. The read position thus drifts away from real time by (factor - 1) samples
// per sample. Every interval the shifter checks the drift; before it leaves the allowed range it
// moves the read position by the lag at which the input best matches what it is reading now
// (normalised cross-correlation, computed with the shifter's own FFT), and cross-fades to the new
// position (scaled by that correlation so that waveforms that match only in part keep their
// power). For periodic sounds that move is a whole number of periods and leaves no trace: the
// lags searched span four blocks of history (42.7 ms or more at every rate the plug-in uses), so a
// whole period of the lowest bass notes fits, and the correlation peak is refined to a fraction of
// a sample on the band-limited input, so that content near Nyquist is joined in phase too. At an
// onset the read position returns to real time before the attack is read, so attacks come out one
// block late (exactly, alone or over noise; over a sustained sound the lag that keeps that sound
// matched is kept if it lies within a thirty-second of a block early to a sixteenth late).
//
// An onset is a sharp rise of the energy of the first difference: the newest interval must carry
// far more than the intervals just before it. A waveform whose partials are in phase (a sawtooth,
// a pulse train, a bass guitar's string) puts nearly all of that energy into one sharp edge per
// period, and against the intervals just before every edge would look like an attack; returning
// to real time at each would undo the transposition. So a rise that carries no more than twice
// the energy of two consecutive intervals within the range of lags, and whose first difference
// repeats what came at one of those lags (the same edge one period back), is no onset; an attack
// over a steady note (a drum hit over a bass) stands out above it or does not repeat, and so does
// a sound that follows a louder one. For the same reason a move must match not
// only over the half block it cross-fades but, where the input repeats, over a stretch reaching
// two and a half blocks further back (a whole period of the lowest notes): a half block between two edges
// of a long period matches many shifts that are no whole number of periods.
//
// Short analysis windows cannot resolve the partials of low or polyphonic sounds, which is why the
// shifter corrects the drift in the time domain rather than by rotating phases per spectral peak.
// With each partial's amplitude and phase held over the whole note, single notes from 31 Hz up keep
// 67 to 110 dB of signal-to-artifact ratio (bright sawtooths with every partial in phase below
// about 49 Hz still lose it at some moves); sounds that never repeat exactly within the range
// (chords, inharmonic tones) take a small phase step per partial at every move: about 25 dB on a
// two-note chord, 8 to 10 dB on a triad or a piano-like tone.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "resample/Interpolator.h"
#include "fft/RealFft.h"

namespace signalsmith {
namespace stretch {

template <typename Sample = float>
struct SignalsmithStretch
{
  SignalsmithStretch() = default;

  /** Forgets all history: the output continues as if the input had been silent until now. Never allocates. */
  void reset();

  /** Sizes every buffer and table; may allocate. blockSamples (rounded up to a power of two, at least 64) is the
   *  latency and twice the length over which a move of the read position is matched and cross-faded;
   *  intervalSamples (1 to blockSamples) is how often the read position is checked, at least every quarter block.
   *  Resets. */
  void configure(int nChannels, int blockSamples, int intervalSamples);

  /** Frequency multiplier for every partial, from the next process() call on, without losing history. Kept within two
   *  octaves either way; anything that is not a positive number means 1. The tonality limit is accepted for interface
   *  compatibility only: the whole spectrum is always transposed (the behaviour of a limit of 0, "none"). */
  void setTransposeFactor(Sample multiplier, Sample tonalityLimit = 0);

  /** Transposition in semitones: the factor 2^(semitones / 12), the division in Sample precision, the power in
   *  double, stored as Sample. */
  void setTransposeSemitones(Sample semitones, Sample tonalityLimit = 0)
  {
    const Sample octaves = semitones / Sample(12);
    setTransposeFactor(static_cast<Sample>(std::pow(2.0, static_cast<double>(octaves))), tonalityLimit);
  }

  /** Audio thread; never allocates, locks or waits. inputs[c][i] and outputs[c][i] for c < the configured channels.
   *  The output has the input's duration and continues the stream; if the counts differ, missing input is silence and
   *  surplus input is ignored. Before configure() it touches nothing (the channel count is not known yet). */
  template <class Inputs, class Outputs>
  void process(Inputs&& inputs, int inputSamples, Outputs&& outputs, int outputSamples);

  /** The factor in force, as stored by the setters (after clamping). */
  Sample transposeFactor() const { return mFactorStored; }
  int blockSamples() const { return mBlock; }
  int intervalSamples() const { return mInterval; }
  /** A sample that enters now leaves inputLatency() + outputLatency() = blockSamples() samples later: exactly at a
   *  factor of 1, and for onsets; for sustained sounds under transposition the read position wanders around that,
   *  from a quarter block earlier to about one waveform period later (at most four blocks). */
  /** How far the wet voice of a channel now lags behind the one-block delay, in samples (negative: earlier). */
  double wetLag(int channel) const
  {
    if (channel < 0 || channel >= mChannels)
      return 0;
    return lagOf(mChannelState[static_cast<size_t>(channel)], mTime);
  }
  /** Normalised correlation (up to 1) of the last move a channel had to make: near 1 where the sound repeats exactly
   *  within the lags searched (single notes), lower where it does not (chords, inharmonic tones). */
  double lastMoveMatch(int channel) const
  {
    if (channel < 0 || channel >= mChannels)
      return 1;
    return mChannelState[static_cast<size_t>(channel)].lastMatch;
  }
  int inputLatency() const { return mBlock / 2; }
  int outputLatency() const { return mBlock - mBlock / 2; }

private:
  static constexpr double kMinFactor = 0.25, kMaxFactor = 4.0;
  static constexpr int kHalfTaps = SincInterpolator<Sample>::halfTaps;
  static constexpr int kLagRangeBlocks = 4;        // range of lags, in blocks
  static constexpr int kMaxReaders = 8;            // read positions alive at once (overlapping cross-fades)
  static constexpr Sample kMaxInput = Sample(1e9); // larger inputs are clipped so that no energy overflows
  static constexpr double kOnsetRise = 10.0;       // energy of the newest interval against the ones before ...
  static constexpr double kEdgeRise = 2.0;         // ... and against the most two intervals held over the lag range,
  static constexpr double kRepeatMatch = 0.35;     // unless they repeat an earlier edge at this correlation
  static constexpr double kLagCost = 0.02;         // correlation a candidate must gain per block of extra lag
  static constexpr double kSteadyMatch = 0.9;      // correlation a move back towards real time must reach
  static constexpr double kOnsetEarly = 1.0 / 32;  // of a block: how far earlier / later than real time an onset may
  static constexpr double kOnsetLate = 1.0 / 16;   // be read, to keep a sustained sound under it matched ...
  static constexpr double kOnsetGain = 0.25;       // ... if that leaves at most this fraction of the mismatch
  static constexpr int kReachHalfBlocks = 5;       // how much further back, in half blocks, a move must match too

  struct Reader
  {
    resample::Position position; // read position in input samples (fixed point: exact, however the stream is cut)
    double startGain = 0;        // gain when the current cross-fade began
    bool fadingIn = false;       // the newest reader fades in, every other one out
  };

  struct Channel
  {
    std::vector<Sample> input; // mirrored ring: sample t at (t & mask) and (t & mask) + size
    std::array<Reader, kMaxReaders> readers{};
    int readerCount = 0;
    int fadePosition = 0; // samples into the current cross-fade (>= fadeLength: none running)
    int fadeLength = 1;   // length of the current cross-fade
    std::array<double, 4> intervalEnergy{};
    int energyIndex = 0;
    double energyMoment = 0; // sum of energy * (time - start of the interval) over the newest interval
    // Running maximum of the energy of two consecutive intervals over the last mEdgeSpan checks: a queue of
    // decreasing values (ring of mEdgeSpan + 1 entries), each with the check that made it.
    std::vector<double> edgeEnergy;
    std::vector<int64_t> edgeCheck;
    int edgeHead = 0, edgeCount = 0;
    int64_t checks = 0;   // checks made since reset
    int untilCheck = 0;   // samples until the next look for a move back towards real time
    int checkSpacing = 0; // grows while those looks find nothing
    double lastMatch = 1; // correlation of the last move that was not optional
    double moveMatch = 1; // correlation of the move just chosen (0 where none matched)
    Sample fadeMatch = 1; // the same, of the running cross-fade, from 0 to 1
  };

  int mChannels = 0, mBlock = 0, mInterval = 0;
  int mCheckInterval = 0; // how often the read position is checked: the interval, at most a quarter block
  int mFadeLength = 0;    // cross-fade of a move, samples of output
  int mEdgeSpan = 0;      // checks over which an edge that a steady waveform repeats is remembered
  int mInputSize = 0, mInputMask = 0;
  int64_t mTime = 0; // input samples taken since reset
  double mFactor = 1.0;
  Sample mFactorStored = 1;  // the same, in the caller's precision
  double mFactorInUse = 1.0; // the factor of the last process() call
  bool mConfigured = false;

  std::vector<Channel> mChannelState;
  std::vector<Sample> mFade;      // fade-in curve, mFadeLength + 1 points from 0 to 1
  std::vector<Sample> mRunBuffer; // one interval of output per reader
  SincInterpolator<Sample> mInterpolator;
  // Choosing a move: normalised cross-correlation by FFT.
  RealFft<Sample> mCorrelationFft;
  std::vector<Sample> mMatchWindow, mWindowSpectrumRe, mWindowSpectrumIm;
  std::vector<Sample> mBufferA, mBufferB, mSpectrumRe, mSpectrumIm, mSpectrumRe2, mSpectrumIm2;
  // The same over a longer stretch that reaches mMatchReach samples further back: a whole period of a low note.
  int mMatchReach = 0;
  std::vector<Sample> mBufferC, mSpectrumRe3, mSpectrumIm3;
  std::vector<double> mLongEnergy, mLongMatch;

  /** Contiguous input from time t: at least kHalfTaps samples before it and mInputSize - kHalfTaps after it. */
  const Sample* inputAt(const Channel& channel, int64_t t) const
  {
    int64_t offset = t & mInputMask;
    if (offset < kHalfTaps)
      offset += mInputSize;
    return channel.input.data() + offset;
  }
  /** Lag of the newest reader against real time (output time - block), in samples, at output time t. */
  double lagOf(const Channel& channel, int64_t t) const
  {
    const resample::Position& p = channel.readers[static_cast<size_t>(channel.readerCount - 1)].position;
    return static_cast<double>(t - mBlock - p.whole) - resample::fractionOf(p.fraction);
  }
  double lagLimitLow(double factor) const
  {
    // A move cross-fades over the next fade length; everything it reads (and the match window) must already be in,
    // and the outgoing reader must be silent before it could reach an onset first seen in the newest interval.
    return mCheckInterval - mBlock + std::max(1.0, factor) * mFadeLength + kHalfTaps + 2;
  }
  double lagLimitHigh(double factor) const { return lagLimitLow(factor) + kLagRangeBlocks * mBlock; }

  void decide(Channel& channel, int64_t t);
  /** The most energy two consecutive intervals held over the last mEdgeSpan checks (0 before any). */
  static double heldEdgeEnergy(const Channel& channel)
  {
    return channel.edgeCount > 0 ? channel.edgeEnergy[static_cast<size_t>(channel.edgeHead)] : 0.0;
  }
  /** Takes the energy of the two newest intervals into the running maximum and forgets what is older than the span. */
  void holdEdgeEnergy(Channel& channel, double energy) const
  {
    const int capacity = mEdgeSpan + 1;
    const auto at = [&](int i) { return static_cast<size_t>((channel.edgeHead + i) % capacity); };
    // Entries no larger than the newest can never be the maximum again.
    while (channel.edgeCount > 0 && channel.edgeEnergy[at(channel.edgeCount - 1)] <= energy)
      --channel.edgeCount;
    channel.edgeEnergy[at(channel.edgeCount)] = energy;
    channel.edgeCheck[at(channel.edgeCount)] = channel.checks;
    ++channel.edgeCount;
    ++channel.checks;
    while (channel.edgeCheck[at(0)] < channel.checks - mEdgeSpan)
    {
      channel.edgeHead = static_cast<int>(at(1));
      --channel.edgeCount;
    }
  }
  /** Whether the first difference of the two newest intervals repeats, at some lag within the range, what came before:
   *  true for the edge of a steady waveform one period back, false for a new attack and for a sound that only follows
   *  a louder one. */
  bool repeatsEarlier(const Channel& channel, int64_t t, double newestEnergy);
  void keepLagInRange(Channel& channel, int64_t t);
  /** How a move is chosen: forced (the lag must change), optional (only to come nearer to real time), or at an onset
   *  (near the onset-aligned lag, leaving it only for a clearly better match). */
  enum class Move
  {
    forced,
    optional,
    onset
  };
  double chooseLag(Channel& channel, int64_t t, double lag, double low, double high, Move move, double preferred = 0);
  /** Normalised correlation, under the match window, of the input at referenceStart with the input shift samples
   *  (any fraction) earlier. */
  double matchAt(const Channel& channel, int64_t referenceStart, double shift);
  void startMove(Channel& channel, double fromLag, double toLag, int fadeLength);
  /** The power of a cross-fade at fadeIn, relative to either waveform's. The gains sum to one, which keeps the level
   *  of identical waveforms; waveforms that match only in part (match: their correlation, 0 to 1) would dip by up to
   *  3 dB in the middle of the fade, so the sum is divided by the square root of this to keep their power. */
  static Sample fadePower(Sample fadeIn, Sample match)
  {
    const Sample fadeOut = Sample(1) - fadeIn;
    return fadeIn * fadeIn + fadeOut * fadeOut + match * 2 * fadeIn * fadeOut;
  }
  Sample fadeAt(const Channel& channel, int position) const
  {
    if (position >= channel.fadeLength)
      return 1;
    return mFade[static_cast<size_t>(static_cast<int64_t>(position) * mFadeLength / channel.fadeLength)];
  }
};

// ---------------------------------------------------------------------------------------------

template <typename Sample>
void SignalsmithStretch<Sample>::configure(int nChannels, int blockSamples, int intervalSamples)
{
  mConfigured = false;
  mChannelState.clear();
  mChannels = 0;
  mBlock = 0;
  mInterval = 0;
  if (nChannels <= 0 || blockSamples <= 0)
    return;
  int block = 64;
  while (block < blockSamples && block < (1 << 16))
    block *= 2;
  mChannels = nChannels;
  mBlock = block;
  mInterval = std::min(block, std::max(1, intervalSamples));
  // Checking at least every quarter block leaves room, within one block of latency, for a half-block cross-fade that
  // ends before an onset seen at the check arrives.
  mCheckInterval = std::min(mInterval, block / 4);
  mFadeLength = block / 2;

  // History: the newest block, plus the match span at the highest lag and its reach back, plus the read-ahead of the
  // largest factor.
  // With the cross-fade's half block the stretch spans three blocks (32 ms at the plug-in's rates: a period of 31 Hz),
  // and the correlation still fits a transform of eight blocks.
  mMatchReach = kReachHalfBlocks * block / 2;
  const double span = mBlock + lagLimitHigh(kMaxFactor) + mMatchReach + kMaxFactor * mFadeLength + 4 * kHalfTaps + 8;
  int size = 1;
  while (size < span)
    size *= 2;
  mInputSize = size;
  mInputMask = size - 1;

  mRunBuffer.assign(static_cast<size_t>(kMaxReaders) * static_cast<size_t>(mCheckInterval), 0);
  // The edge one period back must be remembered for the longest period a move can match, plus the newest interval.
  mEdgeSpan = (kLagRangeBlocks * mBlock + mCheckInterval - 1) / mCheckInterval + 1;
  mChannelState.assign(static_cast<size_t>(nChannels), Channel{});
  for (Channel& channel : mChannelState)
  {
    channel.input.assign(static_cast<size_t>(2 * size), 0);
    channel.edgeEnergy.assign(static_cast<size_t>(mEdgeSpan + 1), 0);
    channel.edgeCheck.assign(static_cast<size_t>(mEdgeSpan + 1), 0);
  }

  // Raised-cosine cross-fade (equal gain: the waveforms it joins are matched).
  mFade.resize(static_cast<size_t>(mFadeLength + 1));
  for (int i = 0; i <= mFadeLength; ++i)
    mFade[static_cast<size_t>(i)] = static_cast<Sample>(0.5 - 0.5 * std::cos(kPi * i / mFadeLength));

  // Matching weights the fade's middle most: a mismatch costs in proportion to fadeIn * fadeOut.
  int correlationSize = block;
  while (correlationSize < (kLagRangeBlocks + 1) * block + mFadeLength + mMatchReach)
    correlationSize *= 2;
  mCorrelationFft.setSize(correlationSize);
  mMatchWindow.assign(static_cast<size_t>(mFadeLength), 0);
  for (int i = 0; i < mFadeLength; ++i)
    mMatchWindow[static_cast<size_t>(i)] = static_cast<Sample>(0.5 - 0.5 * std::cos(2 * kPi * (i + 0.5) / mFadeLength));
  const int bins = correlationSize / 2 + 1;
  mBufferA.assign(static_cast<size_t>(correlationSize), 0);
  mBufferB.assign(static_cast<size_t>(correlationSize), 0);
  mSpectrumRe.assign(static_cast<size_t>(bins), 0);
  mSpectrumIm.assign(static_cast<size_t>(bins), 0);
  mSpectrumRe2.assign(static_cast<size_t>(bins), 0);
  mSpectrumIm2.assign(static_cast<size_t>(bins), 0);
  mWindowSpectrumRe.assign(static_cast<size_t>(bins), 0);
  mWindowSpectrumIm.assign(static_cast<size_t>(bins), 0);
  mBufferC.assign(static_cast<size_t>(correlationSize), 0);
  mSpectrumRe3.assign(static_cast<size_t>(bins), 0);
  mSpectrumIm3.assign(static_cast<size_t>(bins), 0);
  mLongEnergy.assign(static_cast<size_t>(kLagRangeBlocks * block + 1), 0);
  mLongMatch.assign(static_cast<size_t>(kLagRangeBlocks * block + 1), 0);
  // The span a move is matched in starts mMatchReach samples before the candidates' windows.
  std::copy(mMatchWindow.begin(), mMatchWindow.end(), mBufferA.begin() + mMatchReach);
  mCorrelationFft.forward(mBufferA.data(), mWindowSpectrumRe.data(), mWindowSpectrumIm.data());

  mConfigured = true;
  reset();
}

template <typename Sample>
void SignalsmithStretch<Sample>::reset()
{
  mTime = 0;
  for (Channel& channel : mChannelState)
  {
    std::fill(channel.input.begin(), channel.input.end(), Sample(0));
    channel.readers = {};
    channel.readers[0].position = {-mBlock, 0}; // lag 0: output time t reads input time t - block
    channel.readers[0].startGain = 1;
    channel.readerCount = 1;
    channel.fadePosition = channel.fadeLength = mFadeLength;
    channel.intervalEnergy = {};
    channel.energyIndex = 0;
    channel.energyMoment = 0;
    channel.edgeHead = channel.edgeCount = 0;
    channel.checks = 0;
    channel.untilCheck = channel.checkSpacing = 2 * mBlock;
    channel.lastMatch = channel.moveMatch = 1;
    channel.fadeMatch = 1;
  }
  mFactorInUse = mFactor;
}

template <typename Sample>
void SignalsmithStretch<Sample>::setTransposeFactor(Sample multiplier, Sample /*tonalityLimit*/)
{
  if (!(multiplier > 0) || !std::isfinite(multiplier))
    multiplier = 1;
  mFactorStored = std::min(static_cast<Sample>(kMaxFactor), std::max(static_cast<Sample>(kMinFactor), multiplier));
  mFactor = static_cast<double>(mFactorStored);
}

template <typename Sample>
template <class Inputs, class Outputs>
void SignalsmithStretch<Sample>::process(Inputs&& inputs, int inputSamples, Outputs&& outputs, int outputSamples)
{
  if (!mConfigured)
    return;
  const double factor = mFactor;
  const double wholeStep = std::floor(factor);
  const resample::Position step{static_cast<int64_t>(wholeStep),
                                static_cast<uint64_t>(std::ldexp(factor - wholeStep, 64))};
  const bool unity = step.whole == 1 && step.fraction == 0;
  if (factor != mFactorInUse)
  {
    // A new factor can narrow the range of lags; a reader outside it would read input that has not arrived.
    mFactorInUse = factor;
    for (Channel& channel : mChannelState)
      keepLagInRange(channel, mTime);
  }
  int done = 0;
  while (done < outputSamples)
  {
    const int intervalOffset = static_cast<int>(mTime % mCheckInterval);
    const int chunk = std::min(mCheckInterval - intervalOffset, outputSamples - done);
    for (int c = 0; c < mChannels; ++c)
    {
      const size_t ch = static_cast<size_t>(c);
      Channel& channel = mChannelState[ch];
      // Take the input (non-finite samples would poison the history: they become silence; extremes are clipped).
      double& energy = channel.intervalEnergy[static_cast<size_t>(channel.energyIndex)];
      for (int i = 0; i < chunk; ++i)
      {
        Sample x =
          (done + i < inputSamples) ? static_cast<Sample>(inputs[ch][static_cast<size_t>(done + i)]) : Sample(0);
        if (!std::isfinite(x))
          x = 0;
        x = std::min(kMaxInput, std::max(-kMaxInput, x));
        const int64_t t = mTime + i;
        channel.input[static_cast<size_t>(t & mInputMask)] = x;
        channel.input[static_cast<size_t>((t & mInputMask) + mInputSize)] = x;
        // Onsets are found in the energy of the first difference, which weights the highs: an attack over a loud
        // sustained bass (a hi-hat over a kick's tail) shows there.
        const double d =
          static_cast<double>(x) - static_cast<double>(channel.input[static_cast<size_t>((t - 1) & mInputMask)]);
        const double e = d * d;
        energy += e;
        channel.energyMoment += e * (intervalOffset + i);
      }

      // Each reader's run for this chunk, then the mix: one reader, or several while a cross-fade runs.
      for (int r = 0; r < channel.readerCount; ++r)
      {
        Reader& reader = channel.readers[static_cast<size_t>(r)];
        Sample* run = mRunBuffer.data() + static_cast<size_t>(r) * static_cast<size_t>(mCheckInterval);
        const Sample* x = inputAt(channel, reader.position.whole);
        if (unity && reader.position.fraction == 0)
          std::copy(x, x + chunk, run); // whole-sample reads at the original pitch: exact
        else
          mInterpolator.readRun(x, reader.position.fraction, step, chunk, run);
        for (int i = 0; i < chunk; ++i)
          resample::advance(reader.position, step);
      }
      if (channel.readerCount == 1)
      {
        for (int i = 0; i < chunk; ++i)
          outputs[ch][static_cast<size_t>(done + i)] = mRunBuffer[static_cast<size_t>(i)];
      }
      else
      {
        for (int i = 0; i < chunk; ++i)
        {
          const Sample fadeIn = fadeAt(channel, channel.fadePosition + i);
          Sample out = 0;
          for (int r = 0; r < channel.readerCount; ++r)
          {
            const Reader& reader = channel.readers[static_cast<size_t>(r)];
            const Sample gain = reader.fadingIn ? fadeIn : static_cast<Sample>(reader.startGain) * (Sample(1) - fadeIn);
            out +=
              gain * mRunBuffer[static_cast<size_t>(r) * static_cast<size_t>(mCheckInterval) + static_cast<size_t>(i)];
          }
          outputs[ch][static_cast<size_t>(done + i)] = out / std::sqrt(fadePower(fadeIn, channel.fadeMatch));
        }
        channel.fadePosition += chunk;
        if (channel.fadePosition >= channel.fadeLength)
        {
          // The fade is complete: only the incoming reader remains.
          channel.readers[0] = channel.readers[static_cast<size_t>(channel.readerCount - 1)];
          channel.readers[0].fadingIn = false;
          channel.readers[0].startGain = 1;
          channel.readerCount = 1;
        }
      }
    }
    mTime += chunk;
    done += chunk;
    if (mTime % mCheckInterval == 0)
      for (Channel& channel : mChannelState)
        decide(channel, mTime);
  }
}

template <typename Sample>
void SignalsmithStretch<Sample>::decide(Channel& channel, int64_t t)
{
  // t: the next output time; input up to t - 1 is in.
  const double factor = mFactor;
  const double low = lagLimitLow(factor), high = lagLimitHigh(factor);
  const double drift = (factor - 1) * mCheckInterval; // lag lost per check
  // A move lands at least this far inside the range, so the next one is some intervals away (but the candidates still
  // span three quarters of the range when the drift is large).
  const double headroom = std::min(0.25 * (high - low), std::max(4.0, 16 * std::fabs(drift)));
  const double lag = lagOf(channel, t);

  // Onset: the newest interval carries far more energy than the intervals just before it, and more than any two
  // consecutive ones over the lag range (which hold the same edge one period back if the sound repeats).
  const size_t newest = static_cast<size_t>(channel.energyIndex);
  double before = 0;
  for (size_t i = 0; i < channel.intervalEnergy.size(); ++i)
    if (i != newest)
      before += channel.intervalEnergy[i];
  before /= static_cast<double>(channel.intervalEnergy.size() - 1);
  const double newestEnergy = channel.intervalEnergy[newest];
  const bool rise = newestEnergy > kOnsetRise * before + 1e-20 * mCheckInterval;
  const bool onset =
    rise && (newestEnergy > kEdgeRise * heldEdgeEnergy(channel) || !repeatsEarlier(channel, t, newestEnergy));
  const double onsetTime =
    static_cast<double>(t - mCheckInterval) + (newestEnergy > 0 ? channel.energyMoment / newestEnergy : 0.0);
  const size_t previous = (newest + channel.intervalEnergy.size() - 1) % channel.intervalEnergy.size();
  holdEdgeEnergy(channel, newestEnergy + channel.intervalEnergy[previous]);
  channel.energyIndex = (channel.energyIndex + 1) % static_cast<int>(channel.intervalEnergy.size());
  channel.intervalEnergy[static_cast<size_t>(channel.energyIndex)] = 0;
  channel.energyMoment = 0;

  double target = lag;
  const double nextLag = lag - drift;
  if (onset)
  {
    // Real time when the reader reaches the onset: it drifts (factor - 1) per sample until then.
    const double untilOnset = onsetTime + mBlock - static_cast<double>(t);
    const double onTime = std::min(high, std::max(low, (factor - 1) * untilOnset));
    // A sustained sound under the onset would be spliced unmatched there: from a thirty-second of a block earlier to
    // a sixteenth later than that lag, a clearly better match for it wins. Attacks thus keep their timing within 1 ms
    // at every rate the plug-in uses (a sustained sound whose period is longer takes the splice the attack masks);
    // alone, or over noise, they come exactly on time.
    target = chooseLag(channel, t, lag, std::max(low, onTime - kOnsetEarly * mBlock),
                       std::min(high, onTime + kOnsetLate * mBlock), Move::onset, onTime);
  }
  else if (nextLag < low || nextLag > high)
    target =
      chooseLag(channel, t, lag, low + (drift > 0 ? headroom : 0), high - (drift < 0 ? headroom : 0), Move::forced);
  else if ((channel.untilCheck -= mCheckInterval) <= 0 && std::fabs(lag) > std::max(headroom, mBlock / 8.0))
  {
    // Far from real time: look for an equally good match nearer to it, less often while none turns up.
    target =
      chooseLag(channel, t, lag, low + (drift > 0 ? headroom : 0), high - (drift < 0 ? headroom : 0), Move::optional);
    channel.checkSpacing = target == lag ? std::min(8 * mBlock, 2 * channel.checkSpacing) : 2 * mBlock;
    channel.untilCheck = channel.checkSpacing;
  }
  if (std::fabs(target - lag) > 1e-9)
    startMove(channel, lag, target, mFadeLength);
}

template <typename Sample>
bool SignalsmithStretch<Sample>::repeatsEarlier(const Channel& channel, int64_t t, double newestEnergy)
{
  // Reference: the two newest intervals; candidates: the same length at every lag from there to the range.
  const int length = 2 * mCheckInterval;
  const int range = kLagRangeBlocks * mBlock;
  const int count = range - length + 1; // the candidate at lag range - o starts at spanStart + o
  if (count < 3 || !(newestEnergy > 0))
    return false;
  const int64_t spanStart = t - length - range;
  const int spanLength = count - 1 + length;
  std::fill(mBufferA.begin(), mBufferA.end(), Sample(0));
  std::fill(mBufferB.begin(), mBufferB.end(), Sample(0));
  const Sample* reference = inputAt(channel, t - length);
  double referenceEnergy = 0;
  for (int n = 0; n < length; ++n)
  {
    const Sample d = reference[n] - reference[n - 1];
    mBufferA[static_cast<size_t>(n)] = d;
    referenceEnergy += static_cast<double>(d) * d;
  }
  const Sample* span = inputAt(channel, spanStart);
  for (int n = 0; n < spanLength; ++n)
    mBufferB[static_cast<size_t>(n)] = span[n] - span[n - 1];
  // Energy of every candidate (a running sum), then the cross-correlation conj(FFT(reference)) * FFT(span).
  double running = 0;
  for (int n = 0; n < length; ++n)
    running += static_cast<double>(mBufferB[static_cast<size_t>(n)]) * mBufferB[static_cast<size_t>(n)];
  for (int o = 0; o < count; ++o)
  {
    mLongEnergy[static_cast<size_t>(o)] = running;
    if (o + length < spanLength)
    {
      const double in = mBufferB[static_cast<size_t>(o + length)], out = mBufferB[static_cast<size_t>(o)];
      running += in * in - out * out;
    }
  }
  const int bins = mCorrelationFft.size() / 2 + 1;
  mCorrelationFft.forward(mBufferA.data(), mSpectrumRe.data(), mSpectrumIm.data());
  mCorrelationFft.forward(mBufferB.data(), mSpectrumRe2.data(), mSpectrumIm2.data());
  for (int k = 0; k < bins; ++k)
  {
    const size_t i = static_cast<size_t>(k);
    const Sample ar = mSpectrumRe[i], ai = mSpectrumIm[i], br = mSpectrumRe2[i], bi = mSpectrumIm2[i];
    mSpectrumRe[i] = ar * br + ai * bi;
    mSpectrumIm[i] = ar * bi - ai * br;
  }
  mCorrelationFft.inverse(mSpectrumRe.data(), mSpectrumIm.data(), mBufferA.data());
  // A candidate far louder than the reference is no repeat of it (a quieter sound after a loud one); the peak between
  // whole lags is estimated by a parabola, so that a sharp edge half a sample off still counts.
  const double scale = 1.0 / mCorrelationFft.size();
  const auto rho = [&](int o) {
    const double energy = std::max(referenceEnergy, mLongEnergy[static_cast<size_t>(o)]);
    return mBufferA[static_cast<size_t>(o)] * scale / std::sqrt(std::max(referenceEnergy * energy, 1e-40));
  };
  double best = -1;
  for (int o = 1; o + 1 < count; ++o)
  {
    const double at = rho(o), before = rho(o - 1), after = rho(o + 1);
    if (at < before || at < after)
      continue;
    const double curvature = before - 2 * at + after;
    best = std::max(best, curvature < 0 ? at - 0.125 * (before - after) * (before - after) / curvature : at);
  }
  return best >= kRepeatMatch;
}

template <typename Sample>
void SignalsmithStretch<Sample>::keepLagInRange(Channel& channel, int64_t t)
{
  const double factor = mFactor;
  const double low = lagLimitLow(factor), high = lagLimitHigh(factor);
  const double lag = lagOf(channel, t);
  if (lag >= low && lag <= high)
    return;
  // The outgoing reader keeps drifting while it fades; above a factor of 1 it must still be reading input that has
  // arrived when the fade ends, so a large jump of the factor gets a shorter fade.
  int fadeLength = mFadeLength;
  if (factor > 1)
  {
    const double safeLag = (factor - 1) * mCheckInterval + kHalfTaps + 1 - mBlock;
    fadeLength = static_cast<int>(std::max(1.0, std::min<double>(mFadeLength, (lag - safeLag) / (factor - 1))));
  }
  startMove(channel, lag, chooseLag(channel, t, lag, low, high, Move::forced), fadeLength);
}

template <typename Sample>
void SignalsmithStretch<Sample>::startMove(Channel& channel, double fromLag, double toLag, int fadeLength)
{
  // Every current reader fades out from its present gain; a new reader, toLag - fromLag samples behind the newest,
  // fades in. A move that interrupts a cross-fade takes that fade's power correction into the gains it starts from:
  // the new fade's correction starts at one, and a step from the old one (up to 3 dB on a bass note under an onset)
  // would be a click.
  const Sample fadeIn = fadeAt(channel, channel.fadePosition);
  const double correction = 1 / std::sqrt(static_cast<double>(fadePower(fadeIn, channel.fadeMatch)));
  for (int r = 0; r < channel.readerCount; ++r)
  {
    Reader& reader = channel.readers[static_cast<size_t>(r)];
    reader.startGain =
      channel.readerCount == 1 ? 1.0 : correction * (reader.fadingIn ? fadeIn : reader.startGain * (1 - fadeIn));
    reader.fadingIn = false;
  }
  if (channel.readerCount == kMaxReaders)
  {
    // Drop the quietest outgoing reader, handing its gain to the next quietest so the gains keep their sum.
    int quietest = 0;
    for (int r = 1; r < channel.readerCount; ++r)
      if (channel.readers[static_cast<size_t>(r)].startGain < channel.readers[static_cast<size_t>(quietest)].startGain)
        quietest = r;
    const double lost = channel.readers[static_cast<size_t>(quietest)].startGain;
    for (int r = quietest; r + 1 < channel.readerCount; ++r)
      channel.readers[static_cast<size_t>(r)] = channel.readers[static_cast<size_t>(r + 1)];
    --channel.readerCount;
    channel.readers[static_cast<size_t>(channel.readerCount - 1)].startGain += lost;
  }
  // Back by the lag difference (forward when it is negative): subtract its whole part and its fraction.
  Reader next = channel.readers[static_cast<size_t>(channel.readerCount - 1)];
  const double move = toLag - fromLag;
  const double moveWhole = std::floor(move);
  const uint64_t moveFraction = static_cast<uint64_t>(std::ldexp(move - moveWhole, 64));
  const uint64_t before = next.position.fraction;
  next.position.fraction -= moveFraction;
  next.position.whole -= static_cast<int64_t>(moveWhole) + (next.position.fraction > before ? 1 : 0);
  next.fadingIn = true;
  next.startGain = 0;
  channel.readers[static_cast<size_t>(channel.readerCount++)] = next;
  channel.fadePosition = 0;
  channel.fadeLength = fadeLength;
  channel.fadeMatch = static_cast<Sample>(std::min(1.0, std::max(0.0, channel.moveMatch)));
}

template <typename Sample>
double SignalsmithStretch<Sample>::chooseLag(Channel& channel, int64_t t, double lag, double low, double high,
                                             Move move, double preferred)
{
  const bool forced = move != Move::optional;
  channel.moveMatch = 0;
  // Reference: the input the newest reader will read over the next fade length (unresampled, from the nearest whole
  // sample), weighted by the match window. Candidates: the same window at every whole lag in [low, high].
  const int length = mFadeLength;
  const int64_t referenceLag = std::llround(lag);
  const double fraction = lag - static_cast<double>(referenceLag);
  const int64_t lowLag = static_cast<int64_t>(std::ceil(low));
  const int64_t highLag = static_cast<int64_t>(std::floor(high));
  const double fallback = move == Move::onset    ? std::min(high, std::max(low, preferred))
                          : move == Move::forced ? std::min(high, std::max(low, lag))
                                                 : lag;
  if (highLag - lowLag < 2)
    return fallback;
  const int64_t referenceStart = t - mBlock - referenceLag;
  // The span reaches mMatchReach samples further back: the candidate at lag highLag - o starts at spanStart +
  // mMatchReach + o, and its long stretch at spanStart + o.
  const int reach = mMatchReach;
  const int64_t spanStart = t - mBlock - highLag - reach;
  const int spanLength = reach + length + static_cast<int>(highLag - lowLag);
  const int size = mCorrelationFft.size();
  std::fill(mBufferA.begin(), mBufferA.end(), Sample(0));
  std::fill(mBufferB.begin(), mBufferB.end(), Sample(0));
  std::fill(mBufferC.begin(), mBufferC.end(), Sample(0));
  const Sample* reference = inputAt(channel, referenceStart);
  double referenceEnergy = 0;
  for (int n = 0; n < length; ++n)
  {
    mBufferA[static_cast<size_t>(reach + n)] = mMatchWindow[static_cast<size_t>(n)] * reference[n];
    referenceEnergy += static_cast<double>(mBufferA[static_cast<size_t>(reach + n)]) * reference[n];
  }
  if (!(referenceEnergy > 1e-20))
    return forced ? std::min(high, std::max(low, preferred)) : lag;
  const Sample* longReference = inputAt(channel, referenceStart - reach);
  double longReferenceEnergy = 0;
  for (int n = 0; n < reach + length; ++n)
  {
    mBufferC[static_cast<size_t>(n)] = longReference[n];
    longReferenceEnergy += static_cast<double>(longReference[n]) * longReference[n];
  }
  const Sample* span = inputAt(channel, spanStart);
  std::copy(span, span + spanLength, mBufferB.begin());

  const int bins = size / 2 + 1;
  // Cross-correlations: conj(FFT(reference)) * FFT(span), for the windowed reference and for the long stretch.
  mCorrelationFft.forward(mBufferA.data(), mSpectrumRe.data(), mSpectrumIm.data());
  mCorrelationFft.forward(mBufferB.data(), mSpectrumRe2.data(), mSpectrumIm2.data());
  mCorrelationFft.forward(mBufferC.data(), mSpectrumRe3.data(), mSpectrumIm3.data());
  for (int k = 0; k < bins; ++k)
  {
    const size_t i = static_cast<size_t>(k);
    const Sample ar = mSpectrumRe[i], ai = mSpectrumIm[i], br = mSpectrumRe2[i], bi = mSpectrumIm2[i];
    mSpectrumRe[i] = ar * br + ai * bi;
    mSpectrumIm[i] = ar * bi - ai * br;
    const Sample cr = mSpectrumRe3[i], ci = mSpectrumIm3[i];
    mSpectrumRe3[i] = cr * br + ci * bi;
    mSpectrumIm3[i] = cr * bi - ci * br;
  }
  mCorrelationFft.inverse(mSpectrumRe.data(), mSpectrumIm.data(), mBufferA.data());
  mCorrelationFft.inverse(mSpectrumRe3.data(), mSpectrumIm3.data(), mBufferC.data());
  // Energy of every candidate's long stretch (a running sum), then the window-weighted energy of its window:
  // conj(FFT(window)) * FFT(span^2).
  const int count = static_cast<int>(highLag - lowLag) + 1;
  for (int n = 0; n < spanLength; ++n)
    mBufferB[static_cast<size_t>(n)] *= mBufferB[static_cast<size_t>(n)];
  double running = 0;
  for (int n = 0; n < reach + length; ++n)
    running += mBufferB[static_cast<size_t>(n)];
  for (int o = 0; o < count; ++o)
  {
    mLongEnergy[static_cast<size_t>(o)] = running;
    if (o + reach + length < spanLength)
      running +=
        static_cast<double>(mBufferB[static_cast<size_t>(o + reach + length)]) - mBufferB[static_cast<size_t>(o)];
  }
  mCorrelationFft.forward(mBufferB.data(), mSpectrumRe2.data(), mSpectrumIm2.data());
  for (int k = 0; k < bins; ++k)
  {
    const size_t i = static_cast<size_t>(k);
    const Sample ar = mWindowSpectrumRe[i], ai = mWindowSpectrumIm[i], br = mSpectrumRe2[i], bi = mSpectrumIm2[i];
    mSpectrumRe2[i] = ar * br + ai * bi;
    mSpectrumIm2[i] = ar * bi - ai * br;
  }
  mCorrelationFft.inverse(mSpectrumRe2.data(), mSpectrumIm2.data(), mBufferB.data());

  // rho(o) for the candidate lag highLag - o, into mBufferA. A candidate far quieter than the reference is no match
  // (and its energy is lost in rounding): its energy is floored at a hundredth of the reference's.
  const double scale = 1.0 / size;
  // An optional move looks for another place: the reference matches itself around the current lag, so that stretch
  // neither sets the best nor is a candidate; candidates no nearer to real time only set the best.
  const double selfOffset = static_cast<double>(highLag) + fraction - lag;
  const auto isSelf = [&](int o) { return move == Move::optional && std::fabs(o - selfOffset) < mBlock / 16.0; };
  const auto isNearer = [&](int o) {
    return move != Move::optional || std::fabs(static_cast<double>(highLag) - o + fraction) < std::fabs(lag) - 1;
  };
  double best = -2, bestLong = -2;
  for (int o = 0; o < count; ++o)
  {
    const double energy = std::max(0.01 * referenceEnergy, mBufferB[static_cast<size_t>(o)] * scale);
    const double rho = mBufferA[static_cast<size_t>(o)] * scale / std::sqrt(referenceEnergy * energy);
    mBufferA[static_cast<size_t>(o)] = static_cast<Sample>(rho);
    const double longEnergy = std::max(0.01 * longReferenceEnergy, mLongEnergy[static_cast<size_t>(o)]);
    mLongMatch[static_cast<size_t>(o)] =
      mBufferC[static_cast<size_t>(o)] * scale / std::sqrt(std::max(longReferenceEnergy * longEnergy, 1e-40));
    if (!isSelf(o))
    {
      best = std::max(best, rho);
      bestLong = std::max(bestLong, mLongMatch[static_cast<size_t>(o)]);
    }
  }
  // The mismatch a splice leaves grows with 1 - rho. Near-best: at most 10 % more mismatch than the best (plus a
  // little, for rounding). An optional move must also match well in absolute terms; an onset leaves its own lag
  // only for a quarter of the mismatch there.
  double threshold = 1 - (1.1 * (1 - best) + 0.002);
  // An optional move must match well in absolute terms and as well as the last move that had to be made: the best
  // of a range that does not reach back a whole period of a low note is only a partial match.
  if (move == Move::optional)
    threshold = std::max({threshold, kSteadyMatch, 1 - (1.1 * (1 - channel.lastMatch) + 0.002)});
  if (move == Move::onset)
  {
    const double offset = static_cast<double>(highLag) + fraction - preferred;
    const int at = static_cast<int>(std::lround(std::min(static_cast<double>(count - 1), std::max(0.0, offset))));
    threshold = std::max(threshold, 1 - kOnsetGain * (1 - mBufferA[static_cast<size_t>(at)]));
  }
  // The window covers only half a block: within a long period of a waveform whose partials are in phase (a pulse
  // train, a sawtooth) it can miss the period's edge, and then it matches shifts that are no whole number of periods
  // as well as the true period. Where the long stretch (a whole period of the lowest note) finds a clear match, a
  // move that is not forced by an onset must keep nearly as much of it.
  const double longThreshold = 1 - (2 * (1 - bestLong) + 0.01);
  const auto keepsPeriod = [&](int o) {
    if (move == Move::onset)
      return true;
    const double around = std::max({mLongMatch[static_cast<size_t>(o - 1)], mLongMatch[static_cast<size_t>(o)],
                                    mLongMatch[static_cast<size_t>(o + 1)]});
    return around >= longThreshold;
  };
  // Among the true maxima above the threshold, the one that best trades match against distance from the preferred
  // lag: every block further away must buy kLagCost of correlation, so the wet voice does not wander far behind for
  // sounds that nowhere repeat exactly. A forced move that finds no maximum keeping the period takes the best over the
  // window alone: it must move.
  int chosen = -1;
  double chosenLag = 0, chosenScore = 0;
  for (int pass = 0; pass < (move == Move::forced ? 2 : 1) && chosen < 0; ++pass)
    for (int o = 1; o + 1 < count; ++o)
    {
      const double rho = mBufferA[static_cast<size_t>(o)];
      const double before = mBufferA[static_cast<size_t>(o - 1)], after = mBufferA[static_cast<size_t>(o + 1)];
      if (rho < threshold || before > rho || after >= rho || isSelf(o) || !isNearer(o) ||
          (pass == 0 && !keepsPeriod(o)))
        continue;
      double refined = o;
      const double curvature = before - 2 * rho + after;
      if (curvature < 0)
        refined = o + std::max(-0.5, std::min(0.5, 0.5 * (before - after) / curvature));
      const double candidate = std::min(high, std::max(low, static_cast<double>(highLag) - refined + fraction));
      const double score = rho - kLagCost * std::fabs(candidate - preferred) / mBlock;
      if (chosen < 0 || score > chosenScore)
      {
        chosen = o;
        chosenLag = candidate;
        chosenScore = score;
      }
    }
  if (chosen < 0)
    return fallback;
  if (move != Move::optional)
    channel.lastMatch = mBufferA[static_cast<size_t>(chosen)];
  if (!forced && std::fabs(chosenLag) >= std::fabs(lag) - 1)
    return lag;
  // The correlation is known at whole lags only; a parabola through three of them misplaces the peak of content near
  // Nyquist by a good part of a sample, which the cross-fade would turn into a dip. Refine on the band-limited input.
  double shift = chosenLag - lag;
  channel.moveMatch = mBufferA[static_cast<size_t>(chosen)];
  for (const double h : {0.125, 0.02})
  {
    const double before = matchAt(channel, referenceStart, shift - h), at = matchAt(channel, referenceStart, shift);
    const double after = matchAt(channel, referenceStart, shift + h);
    channel.moveMatch = at;
    const double curvature = before - 2 * at + after;
    if (!(curvature < 0))
      break;
    shift += h * std::max(-1.0, std::min(1.0, 0.5 * (before - after) / curvature));
  }
  return std::min(high, std::max(low, lag + shift));
}

template <typename Sample>
double SignalsmithStretch<Sample>::matchAt(const Channel& channel, int64_t referenceStart, double shift)
{
  // The candidate window starts shift samples before the reference, read through the band-limited reader.
  const double start = static_cast<double>(referenceStart) - shift;
  const double whole = std::floor(start);
  const int length = mFadeLength;
  mInterpolator.readRun(inputAt(channel, static_cast<int64_t>(whole)),
                        static_cast<uint64_t>(std::ldexp(start - whole, 64)), resample::Position{1, 0}, length,
                        mBufferB.data());
  const Sample* reference = inputAt(channel, referenceStart);
  double cross = 0, energyReference = 0, energyCandidate = 0;
  for (int n = 0; n < length; ++n)
  {
    const double w = mMatchWindow[static_cast<size_t>(n)], a = reference[n], b = mBufferB[static_cast<size_t>(n)];
    cross += w * a * b;
    energyReference += w * a * a;
    energyCandidate += w * b * b;
  }
  return cross / std::sqrt(std::max(energyReference * energyCandidate, 1e-40));
}

}
} // namespace signalsmith::stretch
