// signalsmith::stretch::PeakRegionShifter: a pitch shifter that moves spectral peaks, with a latency of exactly one block
// (the same as SignalsmithStretch). Not in the plug-in: the benchmarks measure it beside ours as an alternative
// (see bench/README.md for why it is not shipped).
//
// Frequency resolution comes from the past, timing from a short end: each frame is eight blocks long and weighted by
// a window that rises slowly over the older part and falls to zero within the newest half block; the synthesis window
// is non-zero only on the newest block, so that analysis times synthesis is a raised cosine one block long, centred
// half a block before the frame's end, and the frames (one every quarter block by default) add up to the input exactly. An
// impulse therefore leaves exactly one block later and no output sample depends on input that has not arrived.
//
// Each frame's spectrum is split into regions, one around each magnitude peak (bounded by the smallest magnitude
// between two peaks). A region moves as a whole by the whole number of bins nearest to (factor - 1) times its peak's
// frequency (estimated from the phase advance since the previous frame), and all its bins are rotated by one phase:
// (factor - 1) times the phase the peak has advanced since the stream began, carried from the region that held the
// peak in the previous frame. Inside a region the bins keep their phase relations (identity phase locking), so each
// partial that has a region of its own comes out at its new frequency with its shape; partials closer than the
// window resolves (about 2 x 190 Hz at the newest edge) share a region, and so a shift.
//
// The short edge spreads every partial over a skirt of about +-190 Hz, part of which lands in its neighbours' regions
// and would take their shift. With the sinusoid model (the default) the loudest peaks (up to 32, within 70 dB of the
// loudest) are first taken out as stationary sinusoids: loudest first, each one's amplitude and phase is fitted to
// the bins within three of it against the window's own transform at its fractional frequency, and subtracted with
// its skirt (24 bins either side). Each is rendered again, skirt and all, at exactly factor times its frequency with
// its region's phase rotation; what is left moves by regions as above.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "fft/RealFft.h"

namespace signalsmith {
namespace stretch {

template <typename Sample = float>
class PeakRegionShifter
{
public:
  /** Sinusoid model on (default) or plain peak regions: for measuring one against the other. */
  void setModel(bool model) { mModel = model; }
  /** Sizes every buffer; may allocate. blockSamples (rounded up to a power of two, at least 64) is the latency;
   *  frames are 8 blocks long, one every quarter block. Resets. */
  void configure(int nChannels, int blockSamples, int hopDivisor = 4);
  /** Forgets all history. Never allocates. */
  void reset();
  /** Frequency multiplier, from the next frame on, without losing history; kept within two octaves either way,
   *  anything that is not a positive number means 1. */
  void setTransposeFactor(Sample multiplier)
  {
    if (!(multiplier > 0) || !std::isfinite(multiplier))
      multiplier = 1;
    mFactor = std::min(4.0, std::max(0.25, static_cast<double>(multiplier)));
  }
  void setTransposeSemitones(Sample semitones)
  {
    const Sample octaves = semitones / Sample(12);
    setTransposeFactor(static_cast<Sample>(std::pow(2.0, static_cast<double>(octaves))));
  }
  double transposeFactor() const { return mFactor; }
  int blockSamples() const { return mBlock; }

  /** Audio thread; never allocates, locks or waits. As many output samples as input samples, each one block late. */
  template <class Inputs, class Outputs>
  void process(Inputs&& inputs, Outputs&& outputs, int samples);

private:
  struct Channel
  {
    std::vector<Sample> input;      // ring of the newest frame
    std::vector<Sample> output;     // overlap-add ring
    std::vector<Sample> previousRe; // previous frame's spectrum
    std::vector<Sample> previousIm;
    std::vector<double> regionPhase; // per bin: the rotation of the region that held it in the previous frame
  };

  int mChannels = 0, mBlock = 0, mFrame = 0, mHop = 0, mHalf = 0;
  int mFrameMask = 0, mOutputMask = 0;
  int64_t mTime = 0;
  double mFactor = 1;
  bool mConfigured = false;
  std::vector<Channel> mChannelState;
  std::vector<Sample> mAnalysis, mSynthesis; // frame-long analysis window; synthesis over the newest block
  RealFft<Sample> mFft;
  std::vector<Sample> mTimeBuffer, mRe, mIm, mOutRe, mOutIm, mPower;
  std::vector<int> mPeaks, mBounds, mOrder;
  std::vector<double> mPeakPhase, mPeakBin, mPeakRe, mPeakIm;
  // Sinusoid model: the analysis window's transform W(nu) at nu = i / kTableSteps bins, 0 <= nu <= kKernelBins
  // (W(-nu) is its conjugate), and the residual left when every peak's sinusoid is taken out.
  static constexpr int kTableSteps = 64, kKernelBins = 24, kFitBins = 3;
  static constexpr int kMaxPeaks = 96, kMaxSinusoids = 32; // per frame: regions, and the loudest peaks modelled
  std::vector<double> mKernelRe, mKernelIm;
  std::vector<Sample> mResidualRe, mResidualIm;
  bool mModel = true;

  void kernelAt(double nu, double& re, double& im) const
  {
    const double a = std::fabs(nu) * kTableSteps;
    const int i = static_cast<int>(a);
    if (i >= kKernelBins * kTableSteps)
    {
      re = im = 0;
      return;
    }
    const double f = a - i;
    const size_t u = static_cast<size_t>(i);
    re = mKernelRe[u] + f * (mKernelRe[u + 1] - mKernelRe[u]);
    im = mKernelIm[u] + f * (mKernelIm[u + 1] - mKernelIm[u]);
    if (nu < 0)
      im = -im;
  }
  /** Adds (or subtracts, sign -1) a real sinusoid of complex amplitude (ar, ai) at nu bins to a spectrum. */
  void addSinusoid(Sample* re, Sample* im, double nu, double ar, double ai, double sign) const;
  void fitSinusoids(int peakCount);

  void processFrame(Channel& channel);
};

// ---------------------------------------------------------------------------------------------

template <typename Sample>
void PeakRegionShifter<Sample>::configure(int nChannels, int blockSamples, int hopDivisor)
{
  mConfigured = false;
  mChannelState.clear();
  if (nChannels <= 0 || blockSamples <= 0)
    return;
  int block = 64;
  while (block < blockSamples && block < (1 << 16))
    block *= 2;
  mChannels = nChannels;
  mBlock = block;
  mFrame = 8 * block;
  mHalf = block / 2;
  mHop = block / std::max(2, std::min(8, hopDivisor));
  mFrameMask = mFrame - 1;
  mOutputMask = 2 * block - 1;
  const int bins = mFrame / 2 + 1;

  // Analysis: the rising half of a raised cosine over all but the newest half block, then the falling half of its
  // square root over that half block. Product: a raised cosine over the newest block (half-sample offsets keep both
  // ends non-zero), scaled so that the frames at one hop sum to one, and the inverse transform's 1/size folded in.
  mAnalysis.assign(static_cast<size_t>(mFrame), 0);
  mSynthesis.assign(static_cast<size_t>(block), 0);
  const int rise = mFrame - mHalf;
  for (int i = 0; i < rise; ++i)
  {
    const double s = std::sin(0.5 * kPi * (i + 0.5) / rise);
    mAnalysis[static_cast<size_t>(i)] = static_cast<Sample>(s * s);
  }
  for (int i = 0; i < mHalf; ++i)
    mAnalysis[static_cast<size_t>(rise + i)] = static_cast<Sample>(std::cos(0.5 * kPi * (i + 0.5) / mHalf));
  const double scale = static_cast<double>(mHop) / mHalf / mFrame;
  for (int j = 0; j < block; ++j)
  {
    const double product = 0.5 - 0.5 * std::cos(2 * kPi * (j + 0.5) / block);
    const double analysis = mAnalysis[static_cast<size_t>(mFrame - block + j)];
    mSynthesis[static_cast<size_t>(j)] = static_cast<Sample>(scale * product / analysis);
  }

  // The window's transform at fine fractional bins, from one zero-padded transform of the rotated window.
  {
    const int padded = mFrame * kTableSteps;
    RealFft<double> fine(padded);
    std::vector<double> time(static_cast<size_t>(padded), 0), re(static_cast<size_t>(padded / 2 + 1)),
      im(static_cast<size_t>(padded / 2 + 1));
    for (int j = 0; j < mFrame; ++j)
      time[static_cast<size_t>((j - (mFrame - mHalf) + padded) % padded)] = mAnalysis[static_cast<size_t>(j)];
    fine.forward(time.data(), re.data(), im.data());
    const size_t entries = static_cast<size_t>(kKernelBins * kTableSteps + 2);
    mKernelRe.assign(re.begin(), re.begin() + static_cast<std::ptrdiff_t>(entries));
    mKernelIm.assign(im.begin(), im.begin() + static_cast<std::ptrdiff_t>(entries));
  }
  mFft.setSize(mFrame);
  mTimeBuffer.assign(static_cast<size_t>(mFrame), 0);
  for (auto* v : {&mRe, &mIm, &mOutRe, &mOutIm, &mPower, &mResidualRe, &mResidualIm})
    v->assign(static_cast<size_t>(bins), 0);
  mPeaks.assign(static_cast<size_t>(bins), 0);
  mBounds.assign(static_cast<size_t>(bins + 1), 0);
  for (auto* v : {&mPeakPhase, &mPeakBin, &mPeakRe, &mPeakIm})
    v->assign(static_cast<size_t>(bins), 0);
  mOrder.assign(static_cast<size_t>(bins), 0);
  mChannelState.assign(static_cast<size_t>(nChannels), Channel{});
  for (Channel& channel : mChannelState)
  {
    channel.input.assign(static_cast<size_t>(mFrame), 0);
    channel.output.assign(static_cast<size_t>(2 * block), 0);
    channel.previousRe.assign(static_cast<size_t>(bins), 0);
    channel.previousIm.assign(static_cast<size_t>(bins), 0);
    channel.regionPhase.assign(static_cast<size_t>(bins), 0);
  }
  mConfigured = true;
  reset();
}

template <typename Sample>
void PeakRegionShifter<Sample>::reset()
{
  mTime = 0;
  for (Channel& channel : mChannelState)
  {
    std::fill(channel.input.begin(), channel.input.end(), Sample(0));
    std::fill(channel.output.begin(), channel.output.end(), Sample(0));
    std::fill(channel.previousRe.begin(), channel.previousRe.end(), Sample(0));
    std::fill(channel.previousIm.begin(), channel.previousIm.end(), Sample(0));
    std::fill(channel.regionPhase.begin(), channel.regionPhase.end(), 0.0);
  }
}

template <typename Sample>
template <class Inputs, class Outputs>
void PeakRegionShifter<Sample>::process(Inputs&& inputs, Outputs&& outputs, int samples)
{
  if (!mConfigured)
    return;
  for (int i = 0; i < samples; ++i)
  {
    const int64_t t = mTime;
    const bool frameEnds = (t + 1) % mHop == 0;
    for (int c = 0; c < mChannels; ++c)
    {
      Channel& channel = mChannelState[static_cast<size_t>(c)];
      Sample x = static_cast<Sample>(inputs[static_cast<size_t>(c)][static_cast<size_t>(i)]);
      if (!std::isfinite(x))
        x = 0;
      channel.input[static_cast<size_t>(t & mFrameMask)] = x;
      if (frameEnds)
        processFrame(channel);
      // Input time t - block is complete: every frame whose synthesis window covers it has ended.
      Sample& out = channel.output[static_cast<size_t>((t - mBlock) & mOutputMask)];
      outputs[static_cast<size_t>(c)][static_cast<size_t>(i)] = out;
      out = 0;
    }
    ++mTime;
  }
}

template <typename Sample>
void PeakRegionShifter<Sample>::processFrame(Channel& channel)
{
  // The frame ends at mTime inclusive. Rotate it so that the centre of the synthesis window is at index 0: bins then
  // move without changing the phase there.
  const int64_t start = mTime + 1 - mFrame;
  const int centre = mFrame - mHalf;
  for (int j = 0; j < mFrame; ++j)
    mTimeBuffer[static_cast<size_t>((j - centre) & mFrameMask)] =
      mAnalysis[static_cast<size_t>(j)] * channel.input[static_cast<size_t>((start + j) & mFrameMask)];
  mFft.forward(mTimeBuffer.data(), mRe.data(), mIm.data());

  const int bins = mFrame / 2 + 1;
  Sample loudest = 0;
  for (int k = 0; k < bins; ++k)
  {
    const size_t i = static_cast<size_t>(k);
    mPower[i] = mRe[i] * mRe[i] + mIm[i] * mIm[i];
    loudest = std::max(loudest, mPower[i]);
  }
  std::fill(mOutRe.begin(), mOutRe.end(), Sample(0));
  std::fill(mOutIm.begin(), mOutIm.end(), Sample(0));

  // Peaks: maxima over two bins either side, no more than 100 dB below the loudest bin; of dense peaks (noise) only
  // the loudest few, each of which then carries a wide region.
  const Sample floor = std::max(loudest * Sample(1e-10), std::numeric_limits<Sample>::min());
  int peakCount = 0;
  for (int k = 2; k + 2 < bins; ++k)
  {
    const size_t i = static_cast<size_t>(k);
    const Sample v = mPower[i];
    if (v > floor && v > mPower[i - 1] && v >= mPower[i + 1] && v > mPower[i - 2] && v >= mPower[i + 2])
      mPeaks[static_cast<size_t>(peakCount++)] = k;
  }
  if (peakCount > kMaxPeaks)
  {
    const auto louder = [this](int a, int b) {
      return mPower[static_cast<size_t>(a)] > mPower[static_cast<size_t>(b)];
    };
    std::nth_element(mPeaks.begin(), mPeaks.begin() + kMaxPeaks, mPeaks.begin() + peakCount, louder);
    peakCount = kMaxPeaks;
    std::sort(mPeaks.begin(), mPeaks.begin() + peakCount);
  }
  if (peakCount == 0)
  {
    std::copy(mRe.begin(), mRe.end(), mOutRe.begin());
    std::copy(mIm.begin(), mIm.end(), mOutIm.begin());
  }
  // Region bounds: the quietest bin between neighbouring peaks starts the upper region.
  mBounds[0] = 0;
  for (int p = 0; p + 1 < peakCount; ++p)
  {
    int quietest = mPeaks[static_cast<size_t>(p)] + 1;
    for (int k = quietest + 1; k < mPeaks[static_cast<size_t>(p + 1)]; ++k)
      if (mPower[static_cast<size_t>(k)] < mPower[static_cast<size_t>(quietest)])
        quietest = k;
    mBounds[static_cast<size_t>(p + 1)] = quietest;
  }
  mBounds[static_cast<size_t>(peakCount)] = bins;

  const double binRadians = 2 * kPi / mFrame;
  for (int p = 0; p < peakCount; ++p)
  {
    const int peak = mPeaks[static_cast<size_t>(p)];
    const size_t pi = static_cast<size_t>(peak);
    // The peak's frequency from its phase advance over one hop.
    const double re = static_cast<double>(mRe[pi]), im = static_cast<double>(mIm[pi]);
    const double pre = static_cast<double>(channel.previousRe[pi]), pim = static_cast<double>(channel.previousIm[pi]);
    double deviation = std::atan2(im * pre - re * pim, re * pre + im * pim) - binRadians * peak * mHop;
    deviation -= 2 * kPi * std::round(deviation / (2 * kPi));
    const double omega = binRadians * peak + deviation / mHop;
    mPeakBin[static_cast<size_t>(p)] = omega / binRadians;
    double rotation = channel.regionPhase[pi] + (mFactor - 1) * omega * mHop;
    rotation -= 2 * kPi * std::round(rotation / (2 * kPi));
    mPeakPhase[static_cast<size_t>(p)] = rotation;
  }
  const Sample* sourceRe = mRe.data();
  const Sample* sourceIm = mIm.data();
  if (mModel && peakCount > 0)
  {
    // Each peak's sinusoid, leakage and all, re-rendered at its new frequency; the rest moves by regions.
    fitSinusoids(peakCount);
    for (int p = 0; p < peakCount; ++p)
    {
      const size_t i = static_cast<size_t>(p);
      if (mPeakRe[i] == 0 && mPeakIm[i] == 0)
        continue;
      const double cr = std::cos(mPeakPhase[i]), ci = std::sin(mPeakPhase[i]);
      addSinusoid(mOutRe.data(), mOutIm.data(), mFactor * mPeakBin[i], mPeakRe[i] * cr - mPeakIm[i] * ci,
                  mPeakRe[i] * ci + mPeakIm[i] * cr, 1);
    }
    sourceRe = mResidualRe.data();
    sourceIm = mResidualIm.data();
  }
  for (int p = 0; p < peakCount; ++p)
  {
    const double rotation = mPeakPhase[static_cast<size_t>(p)];
    const int move = static_cast<int>(std::lround((mFactor - 1) * mPeakBin[static_cast<size_t>(p)]));
    const Sample cr = static_cast<Sample>(std::cos(rotation)), ci = static_cast<Sample>(std::sin(rotation));
    const int from = std::max(mBounds[static_cast<size_t>(p)], -move);
    const int to = std::min(mBounds[static_cast<size_t>(p + 1)], bins - move);
    for (int k = from; k < to; ++k)
    {
      const size_t i = static_cast<size_t>(k), o = static_cast<size_t>(k + move);
      mOutRe[o] += sourceRe[i] * cr - sourceIm[i] * ci;
      mOutIm[o] += sourceRe[i] * ci + sourceIm[i] * cr;
    }
  }
  for (int p = 0; p < peakCount; ++p)
    for (int k = mBounds[static_cast<size_t>(p)]; k < mBounds[static_cast<size_t>(p + 1)]; ++k)
      channel.regionPhase[static_cast<size_t>(k)] = mPeakPhase[static_cast<size_t>(p)];
  std::copy(mRe.begin(), mRe.end(), channel.previousRe.begin());
  std::copy(mIm.begin(), mIm.end(), channel.previousIm.begin());

  mFft.inverse(mOutRe.data(), mOutIm.data(), mTimeBuffer.data());
  // Overlap-add the newest block of the frame: input times mTime + 1 - block to mTime.
  for (int j = 0; j < mBlock; ++j)
  {
    const int64_t time = mTime + 1 - mBlock + j;
    channel.output[static_cast<size_t>(time & mOutputMask)] +=
      mSynthesis[static_cast<size_t>(j)] *
      mTimeBuffer[static_cast<size_t>((mFrame - mBlock + j - centre) & mFrameMask)];
  }
}

template <typename Sample>
void PeakRegionShifter<Sample>::addSinusoid(Sample* re, Sample* im, double nu, double ar, double ai, double sign) const
{
  // A real sinusoid: A W(k - nu) + conj(A) W(k + nu).
  const int bins = mFrame / 2 + 1;
  const int from = std::max(0, static_cast<int>(std::ceil(nu - kKernelBins)));
  const int to = std::min(bins - 1, static_cast<int>(std::floor(nu + kKernelBins)));
  for (int k = from; k <= to; ++k)
  {
    double w1r, w1i, w2r, w2i;
    kernelAt(k - nu, w1r, w1i);
    kernelAt(k + nu, w2r, w2i);
    const double vr = ar * w1r - ai * w1i + ar * w2r + ai * w2i;
    const double vi = ar * w1i + ai * w1r + ar * w2i - ai * w2r;
    re[k] += static_cast<Sample>(sign * vr);
    im[k] += static_cast<Sample>(sign * vi);
  }
}

template <typename Sample>
void PeakRegionShifter<Sample>::fitSinusoids(int peakCount)
{
  // Loudest first: each sinusoid is fitted to what the louder ones left, then taken out with its whole skirt, so
  // that the skirts of loud partials neither bias nor fake the fits of quiet ones.
  std::copy(mRe.begin(), mRe.end(), mResidualRe.begin());
  std::copy(mIm.begin(), mIm.end(), mResidualIm.begin());
  for (int p = 0; p < peakCount; ++p)
    mOrder[static_cast<size_t>(p)] = p;
  std::sort(mOrder.begin(), mOrder.begin() + peakCount, [this](int a, int b) {
    return mPower[static_cast<size_t>(mPeaks[static_cast<size_t>(a)])] >
           mPower[static_cast<size_t>(mPeaks[static_cast<size_t>(b)])];
  });
  const int bins = mFrame / 2 + 1;
  for (int p = 0; p < peakCount; ++p)
    mPeakRe[static_cast<size_t>(p)] = mPeakIm[static_cast<size_t>(p)] = 0;
  const Sample quietest = mPower[static_cast<size_t>(mPeaks[static_cast<size_t>(mOrder[0])])] * Sample(1e-7);
  for (int n = 0; n < std::min(peakCount, kMaxSinusoids); ++n)
  {
    const size_t p = static_cast<size_t>(mOrder[static_cast<size_t>(n)]);
    if (mPower[static_cast<size_t>(mPeaks[p])] < quietest)
      break;
    const double nu = mPeakBin[p];
    // Real least squares for A = a + ib: X ~ a U + b V with U = W(k - nu) + W(k + nu), V = i (W(k - nu) - W(k + nu)).
    double uu = 0, uv = 0, vv = 0, ux = 0, vx = 0;
    const int centre = static_cast<int>(std::lround(nu));
    for (int k = std::max(0, centre - kFitBins); k <= std::min(bins - 1, centre + kFitBins); ++k)
    {
      double w1r, w1i, w2r, w2i;
      kernelAt(k - nu, w1r, w1i);
      kernelAt(k + nu, w2r, w2i);
      const double ur = w1r + w2r, ui = w1i + w2i, vr = -(w1i - w2i), vi = w1r - w2r;
      const double xr = mResidualRe[static_cast<size_t>(k)], xi = mResidualIm[static_cast<size_t>(k)];
      uu += ur * ur + ui * ui;
      vv += vr * vr + vi * vi;
      uv += ur * vr + ui * vi;
      ux += ur * xr + ui * xi;
      vx += vr * xr + vi * xi;
    }
    const double determinant = uu * vv - uv * uv;
    double a = 0, b = 0;
    if (determinant > 1e-12 * (uu * vv) && determinant > 0)
    {
      a = (vv * ux - uv * vx) / determinant;
      b = (uu * vx - uv * ux) / determinant;
    }
    // A fit far louder than its peak's bin (near-coincident peaks, or a wrong frequency) is no sinusoid: the peak's
    // region carries it instead.
    double w0r, w0i;
    kernelAt(0, w0r, w0i);
    if ((a * a + b * b) * (w0r * w0r + w0i * w0i) > 4.0 * static_cast<double>(mPower[static_cast<size_t>(mPeaks[p])]))
      a = b = 0;
    mPeakRe[p] = a;
    mPeakIm[p] = b;
    addSinusoid(mResidualRe.data(), mResidualIm.data(), nu, a, b, -1);
  }
}

}
} // namespace signalsmith::stretch
