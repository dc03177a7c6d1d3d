#include "KELVO.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "FIRDelayComp2.h"
#include "FlushDenormals.h"
#include "HighpassFilter2.h"
#include "IPlug_include_in_plug_src.h"
#include "LowpassFilter2.h"

// The signal chain runs both channels of a biquad in one SSE register where the processor has SSE.
#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
  #include <xmmintrin.h>
  #define KELVO_HAS_SSE 1
#endif

namespace {
constexpr float kFilterQ = 0.7071f;
// How long a change takes to be heard in full. Mix and Output Trim glide (each gain in a straight line) over 20 ms,
// long enough that automation drawn in steps, even one step per host block, comes out as a smooth curve; Solo,
// DlyOnly, Swap L<>R and both bypasses cross-fade between the old and the new output over 10 ms; a filter corner
// sweeps to its new value over 10 ms.
constexpr double kGainGlideSeconds = 0.02;
constexpr double kCrossFadeSeconds = 0.01;
constexpr double kCornerGlideSeconds = 0.01;

int SamplesOf(double seconds, float sampleRate)
{
  return std::max(1, static_cast<int>(std::lround(seconds * static_cast<double>(sampleRate))));
}
// One bit per parameter in the dirty mask.
static_assert(kNumParams < std::numeric_limits<uint32_t>::digits, "the dirty mask has a bit for every parameter");
constexpr uint32_t kAllParamsDirty = (1u << kNumParams) - 1u;

// A sample as the generated voices take it: within the limit as it is, beyond it clipped (a loud waveform keeps its
// shape and sign), and silence when it is not finite.
inline float ForGeneratedPath(float x)
{
  if (std::fabs(x) <= KELVO::kGeneratedPathLimit)
    return x;
  return std::isfinite(x) ? std::copysign(KELVO::kGeneratedPathLimit, x) : 0.f;
}

// Both samples of a frame as the generated voices take them. One comparison decides the common case: a sum within
// the limit has both samples within it, while a NaN or an infinity makes the sum fail the comparison.
inline void ForGeneratedPath(float& left, float& right)
{
  if (!(std::fabs(left) + std::fabs(right) <= KELVO::kGeneratedPathLimit))
  {
    left = ForGeneratedPath(left);
    right = ForGeneratedPath(right);
  }
}

// A whole block as the generated voices take it; the check of a clean block is one vectorised pass.
void ForGeneratedPath(float* samples, int n)
{
  int outside = 0;
  for (int i = 0; i < n; ++i)
    outside |= !(std::fabs(samples[i]) <= KELVO::kGeneratedPathLimit);
  if (outside)
  {
    for (int i = 0; i < n; ++i)
      samples[i] = ForGeneratedPath(samples[i]);
  }
}

// A filter channel whose history is no longer finite would stay non-finite for good: it starts again from silence.
// Finite history is kept as it is.
template <class Filter>
void ClearNonFiniteHistory(Filter& filter, int channel)
{
  const typename Filter::History h = filter.GetHistory(channel);
  if (!(std::isfinite(h.x1) && std::isfinite(h.y1) && std::isfinite(h.x2) && std::isfinite(h.y2)))
    filter.SetHistory(channel, {0.f, 0.f, 0.f, 0.f});
}

// Samples until the ring-out of a biquad with a complex pole pair of radius sqrt(a2) has decayed to the tail floor,
// starting from a state of up to twice the signal's level.
int RingOutSamples(float a2)
{
  const double radius2 = std::min(static_cast<double>(a2), 1.0 - 1e-9); // the corners are limited: always below 1
  if (radius2 <= 0.0)
    return 0;
  return static_cast<int>(std::ceil(std::log(KELVO::kTailFloor / 2.0) / (0.5 * std::log(radius2))));
}

// Runs one of the biquads on both channels at once for the length of a block: the filter's coefficients and
// history are taken in at the start and handed back at the end. On x86 both channels share one SSE register
// (lanes left, right); each lane performs the same float operations in the same order as the filter's own
// Process2, so the results are identical to it.
template <class Filter>
class StereoBiquad
{
public:
  explicit StereoBiquad(Filter& filter) : mFilter(filter) { Load(); }

  /** Takes in the filter's coefficients and history again (after a corner glide handed them back). */
  void Load()
  {
    ClearNonFiniteHistory(mFilter, 0);
    ClearNonFiniteHistory(mFilter, 1);
#ifdef KELVO_HAS_SSE
    const typename Filter::History l = mFilter.GetHistory(0), r = mFilter.GetHistory(1);
    mB0 = _mm_set1_ps(mFilter.GetB0());
    mB1 = _mm_set1_ps(mFilter.GetB1());
    mB2 = _mm_set1_ps(mFilter.GetB2());
    mA1 = _mm_set1_ps(mFilter.GetA1());
    mA2 = _mm_set1_ps(mFilter.GetA2());
    mX1 = _mm_setr_ps(l.x1, r.x1, 0.f, 0.f);
    mY1 = _mm_setr_ps(l.y1, r.y1, 0.f, 0.f);
    mX2 = _mm_setr_ps(l.x2, r.x2, 0.f, 0.f);
    mY2 = _mm_setr_ps(l.y2, r.y2, 0.f, 0.f);
#endif
  }

  ~StereoBiquad()
  {
#ifdef KELVO_HAS_SSE
    alignas(16) float x1[4], y1[4], x2[4], y2[4];
    _mm_store_ps(x1, mX1);
    _mm_store_ps(y1, mY1);
    _mm_store_ps(x2, mX2);
    _mm_store_ps(y2, mY2);
    mFilter.SetHistory(0, {x1[0], y1[0], x2[0], y2[0]});
    mFilter.SetHistory(1, {x1[1], y1[1], x2[1], y2[1]});
#endif
  }

  StereoBiquad(const StereoBiquad&) = delete;
  StereoBiquad& operator=(const StereoBiquad&) = delete;

  void Process(float& left, float& right)
  {
#ifdef KELVO_HAS_SSE
    const __m128 x = _mm_setr_ps(left, right, 0.f, 0.f);
    const __m128 y =
      _mm_sub_ps(_mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(mB0, x), _mm_mul_ps(mB1, mX1)), _mm_mul_ps(mB2, mX2)),
                            _mm_mul_ps(mA1, mY1)),
                 _mm_mul_ps(mA2, mY2));
    mX2 = mX1;
    mX1 = x;
    mY2 = mY1;
    mY1 = y;
    left = _mm_cvtss_f32(y);
    right = _mm_cvtss_f32(_mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 1, 1, 1)));
#else
    mFilter.Process2(left, right, left, right);
#endif
  }

private:
  Filter& mFilter;
#ifdef KELVO_HAS_SSE
  __m128 mB0, mB1, mB2, mA1, mA2;
  __m128 mX1, mY1, mX2, mY2;
#endif
};
} // namespace

KELVO::KELVO(const InstanceInfo& info) : Plugin(info, MakeConfig(kNumParams, kNumPresets))
{
  // The mirrors of the parameters hold their defaults from their declarations; the derived values get
  // what those defaults yield, so the engine is defined before the first parameter report.
  const Gains gains = MixGains(mMixPercent);
  mWetGain = gains.wet;
  mDryGain = gains.dry;
  mTrimGain = TrimGain(mTrimDB);
  mSemitonesUp = mPitchCents / 100.f;
  mSemitonesDown = -mSemitonesUp;
  mWetGlide.Jump(gains.wet);
  mDryGlide.Jump(gains.dry);
  mTrimGlide.Jump(mTrimGain);

  SetChannelLabel(kInput, 0, "Input-L", false);
  SetChannelLabel(kInput, 1, "Input-R", false);
  SetChannelLabel(kOutput, 0, "Output-L", false);
  SetChannelLabel(kOutput, 1, "Output-R", false);

  GetParam(kBypass)->InitEnum("Bypass", mBypass ? 1 : 0, 2, "", 0, "", "Process", "Bypassed");
  GetParam(kSolo)->InitEnum("Solo", mSolo ? 1 : 0, 2, "", 0, "", "Mix", "Solo");
  GetParam(kSpread)->InitEnum("Spread", mSpread ? 1 : 0, 2, "", 0, "", "Equal", "Spread");
  GetParam(kDlyOnly)->InitEnum("DlyOnly", mDetuneOff ? 1 : 0, 2, "", 0, "", "DetuneOn", "DetuneOff");
  GetParam(kHiCut)->InitEnum("HiCut", mHiCutOff ? 1 : 0, 2, "", 0, "", "HiCutOn", "HiCutOff");
  GetParam(kLoCut)->InitEnum("LoCut", mLoCutOff ? 1 : 0, 2, "", 0, "", "LoCutOn", "LoCutOff");
  GetParam(kSwapLR)->InitEnum("Swap L<>R", mSwapLR ? 1 : 0, 2, "", 0, "", "Normal", "Swap LR");

  GetParam(kMix)->InitDouble("Mix", mMixPercent, 0., 100., 0.1, "%", 0, "", IParam::ShapeLinear(), IParam::kUnitCustom,
                             nullptr);
  GetParam(kOutputTrim)
    ->InitDouble("Output Trim", mTrimDB, -6., 6., 0.1, "dB", 0, "", IParam::ShapeLinear(), IParam::kUnitCustom,
                 nullptr);
  GetParam(kGenLowCut)
    ->InitDouble("Gen LowCut", mGenLowCutHz, 20., 2000., 1., "Hz", 0, "", IParam::ShapeExp(), IParam::kUnitCustom,
                 nullptr);
  GetParam(kGenHiCut)->InitDouble("Gen HiCut", mGenHiCutHz / 1000.f, 0.2, 20., 0.1, "kHz", 0, "", IParam::ShapeExp(),
                                  IParam::kUnitCustom, nullptr);
  GetParam(kPitch)->InitDouble("Pitch", mPitchCents, 5., 25., 0.1, "Cts", 0, "", IParam::ShapeLinear(),
                               IParam::kUnitCustom, nullptr);
  GetParam(kDelay)->InitDouble("Delay", mDelayMs, 5., 30., 0.1, "mS", 0, "", IParam::ShapeLinear(), IParam::kUnitCustom,
                               nullptr);

#if defined(IPLUG_EDITOR)
  InstallEditor();
#endif

  mDelayComp.reset(new FIRDelayComp2());
  mHighpass.reset(new HighpassFilter2());
  mLowpass.reset(new LowpassFilter2());

  MakeDefaultPreset("Default", 1);
  // Continuous values as doubles, switch states as ints: the framework reads each by its parameter's kind.
  MakePresetFromNamedParams("MonotoStereo1", 10, kMix, 40., kGenLowCut, 150., kGenHiCut, 15., kPitch, 10., kDelay, 20.,
                            kDlyOnly, 1, kSolo, 1, kHiCut, 1, kLoCut, 1, kSpread, 1);
  MakePresetFromNamedParams("MonotoStereo2", 6, kMix, 50., kGenLowCut, 150., kGenHiCut, 15., kPitch, 10., kDelay, 20.,
                            kDlyOnly, 1);
  MakePresetFromNamedParams("MonotoStereo3", 6, kMix, 40., kGenLowCut, 150., kGenHiCut, 15., kPitch, 10., kDelay, 20.,
                            kSpread, 1);
  MakePresetFromNamedParams("KELVOStereo", 6, kMix, 25., kGenLowCut, 100., kGenHiCut, 15., kPitch, 8., kDelay, 14.,
                            kSpread, 1);
  MakePresetFromNamedParams("MaleVox1", 6, kMix, 30., kGenLowCut, 150., kGenHiCut, 5., kPitch, 5., kDelay, 20., kSpread,
                            1);
  MakePresetFromNamedParams("MaleVox2", 6, kMix, 40., kGenLowCut, 150., kGenHiCut, 5., kPitch, 20., kDelay, 20.,
                            kSpread, 1);
  MakePresetFromNamedParams("FemaleVox1", 6, kMix, 30., kGenLowCut, 250., kGenHiCut, 6., kPitch, 5., kDelay, 20.,
                            kSpread, 1);
  MakePresetFromNamedParams("FemaleVox2", 6, kMix, 40., kGenLowCut, 250., kGenHiCut, 6., kPitch, 20., kDelay, 20.,
                            kSpread, 1);
  MakePresetFromNamedParams("KELVORhodes", 6, kMix, 40., kGenLowCut, 225., kGenHiCut, 15., kPitch, 25., kDelay, 30.,
                            kSpread, 1);
  MakePresetFromNamedParams("AcGuitar", 6, kMix, 30., kGenLowCut, 100., kGenHiCut, 15., kPitch, 20., kDelay, 20.,
                            kSpread, 1);
  MakePresetFromNamedParams("BassGuitar1", 6, kMix, 25., kGenLowCut, 100., kGenHiCut, 3., kPitch, 15., kDelay, 20.,
                            kSpread, 0);
  MakePresetFromNamedParams("BassGuitar2", 6, kMix, 30., kGenLowCut, 100., kGenHiCut, 3., kPitch, 25., kDelay, 12.,
                            kSpread, 1);
}

KELVO::~KELVO()
{
  mDelayComp.reset();
  mHighpass.reset();
  mLowpass.reset();
  std::vector<float>().swap(mDelayLineR);
  std::vector<float>().swap(mDelayLineL);
  std::vector<std::vector<float>>().swap(mDownBlock);
  std::vector<std::vector<float>>().swap(mUpBlock);
  std::vector<std::vector<float>>().swap(mInputBlock);
}

KELVO::Gains KELVO::MixGains(float mixPercent)
{
  const float m = mixPercent / 100.f;
  return {std::sqrt(m), std::sqrt(1.f - m)};
}

float KELVO::TrimGain(float trimDB) { return std::pow(10.f, trimDB / 20.f); }

// Delay time in whole samples, truncated toward zero (float arithmetic throughout); the right voice
// takes half of it with Spread. 30 ms / 1000 is the same float as 0.03f, so the longest Delay gives
// exactly the delay line's length.
KELVO::DelayTargets KELVO::DelayRule(float delayMs, bool spread, float sampleRate)
{
  const int n = static_cast<int>((delayMs / 1000.f) * sampleRate);
  return {n, spread ? n / 2 : n};
}

float KELVO::LimitCorner(float cornerHz, float sampleRate)
{
  // 0.49 x the rate keeps a stable margin and leaves every corner in range at 44.1 kHz and above as it is.
  const float limit = 0.49f * sampleRate;
  return cornerHz > limit ? limit : cornerHz;
}

void KELVO::SetLowCutCoefficients(float sampleRate)
{
  mHighpass->SetFilter(sampleRate, kFilterQ, LimitCorner(mGenLowCutHz, sampleRate));
}

void KELVO::SetHighCutCoefficients(float sampleRate)
{
  mLowpass->SetFilter(sampleRate, kFilterQ, LimitCorner(mGenHiCutHz, sampleRate));
}

void KELVO::OnParamChange(int paramIdx)
{
  if (paramIdx < 0 || paramIdx >= kNumParams)
    return;

  const double value = GetParam(paramIdx)->Value();
  const bool on = value != 0.0;

  switch (paramIdx)
  {
    case kBypass:
      mBypass = on;
      break;
    case kMix:
    {
      mMixPercent = static_cast<float>(value);
      const Gains gains = MixGains(mMixPercent);
      mWetGain = gains.wet;
      mDryGain = gains.dry;
      break;
    }
    case kSolo:
      mSolo = on;
      break;
    case kOutputTrim:
      mTrimDB = static_cast<float>(value);
      mTrimGain = TrimGain(mTrimDB);
      break;
    case kGenLowCut:
      mGenLowCutHz = static_cast<float>(value);
      break;
    case kGenHiCut:
      mGenHiCutHz = static_cast<float>(value * 1000.0); // kHz to Hz in double, then to float
      break;
    case kPitch:
      mPitchCents = static_cast<float>(value);
      mSemitonesUp = mPitchCents / 100.f;
      mSemitonesDown = -mSemitonesUp;
      break;
    case kDelay:
    {
      mDelayMs = static_cast<float>(value);
      const DelayTargets targets = DelayRule(mDelayMs, mSpread, mFs);
      mDelayTargetL = targets.left;
      mDelayTargetR = targets.right;
      break;
    }
    case kDlyOnly:
      mDetuneOff = on;
      break;
    case kSpread:
    {
      mSpread = on;
      const int left = mDelayTargetL;
      mDelayTargetR = on ? left / 2 : left;
      break;
    }
    case kHiCut:
      mHiCutOff = on;
      break;
    case kLoCut:
      mLoCutOff = on;
      break;
    case kSwapLR:
      mSwapLR = on;
      break;
    default:
      break;
  }

  // Filter coefficients, transpositions and the delay targets are applied by the audio thread.
  mDirty.fetch_or(1u << paramIdx, std::memory_order_release);
}

#if !defined(IPLUG_EDITOR)
void KELVO::OnParamChangeUI(int, EParamSource) {}
#endif

void KELVO::OnReset()
{
  // Hosts stop and start processing at the same rate, some on their processing thread: then the engine only returns
  // to silence, in place. A new rate sizes and derives everything anew.
  if (static_cast<float>(GetSampleRate()) == mPreparedFs)
    Silence();
  else
    Calc();
}

void KELVO::OnActivate(bool active)
{
  if (active)
    OnReset();
}

void KELVO::Calc()
{
  const float fs = static_cast<float>(GetSampleRate());
  mFs = fs;

  int blockSize = 512;
  if (fs > 48000.f)
    blockSize *= 2;
  if (fs > 96000.f)
    blockSize *= 2;
  mBlockSize = blockSize;

  // 30 ms of delay line; at least one sample so that the line's arithmetic stays defined.
  mDelayLength = std::max(static_cast<int>(fs * 0.03f), 1);

  // The shifters work with one internal block of latency and check their read position every quarter block.
  mPitchShifterUp.configure(2, blockSize, blockSize / 4);
  mPitchShifterUp.setTransposeSemitones(mSemitonesUp);
  mPitchShifterDown.configure(2, blockSize, blockSize / 4);
  mPitchShifterDown.setTransposeSemitones(mSemitonesDown);

  for (auto* pBlock : {&mInputBlock, &mUpBlock, &mDownBlock})
  {
    pBlock->resize(2);
    for (auto& channel : *pBlock)
      channel.resize(static_cast<size_t>(blockSize));
  }
  mDelayLineL.resize(static_cast<size_t>(mDelayLength));
  mDelayLineR.resize(static_cast<size_t>(mDelayLength));

  // Latency: a sample waits one internal block to be gathered and the shifters lag by one more.
  // The dry path is delayed by the same amount so that it lines up with the generated voices.
  const int latency = 2 * blockSize;
  if (GetLatency() != latency)
    SetLatency(latency);
  mDelayComp->SetUpDelay(latency);

  SetLowCutCoefficients(fs);
  SetHighCutCoefficients(fs);

  SetTailSize(TailSamples(fs, blockSize, mDelayLength));

  mPreparedFs = fs;
  Silence();
}

void KELVO::Silence()
{
  mPitchShifterUp.reset();
  mPitchShifterDown.reset();
  for (auto* pBlock : {&mInputBlock, &mUpBlock, &mDownBlock})
  {
    for (auto& channel : *pBlock)
      std::fill(channel.begin(), channel.end(), 0.f);
  }
  std::fill(mDelayLineL.begin(), mDelayLineL.end(), 0.f);
  std::fill(mDelayLineR.begin(), mDelayLineR.end(), 0.f);
  mReadIdxL = mWriteIdxL = mReadIdxR = mWriteIdxR = 0;
  mDelayComp->ClearAudioBuffers();
  // A corner sweep in progress ends here: its state goes back to the filter, whose history is cleared next.
  if (mLowCutGlide.Active())
    mLowCutGlide.Finish(*mHighpass);
  if (mHighCutGlide.Active())
    mHighCutGlide.Finish(*mLowpass);
  for (int channel : {0, 1})
  {
    mHighpass->SetHistory(channel, {0.f, 0.f, 0.f, 0.f});
    mLowpass->SetHistory(channel, {0.f, 0.f, 0.f, 0.f});
  }
  // The next block gathers a new internal block from its first frame, as after the first set-up.
  mBlockPos = 0;
  mInSampleL = mInSampleR = mOutSampleL = mOutSampleR = 0.f;

  // The first block after the set-up runs both delays at their targets, without a ramp.
  const DelayTargets targets = DelayRule(mDelayMs, mSpread, mFs);
  mDelayTargetL = targets.left;
  mDelayTargetR = targets.right;
  mAudio.delayTargetL = targets.left;
  mAudio.delayTargetR = targets.right;
  mDelayCurrentL = targets.left;
  mDelayCurrentR = targets.right;

  // The first block re-derives everything from the current values and starts with them, without glides or fades.
  mJumpToSettings = true;
  mDirty.fetch_or(kAllParamsDirty, std::memory_order_release);
}

// The tail covers, for any setting, what the output still carries after the input stops: the latency (the dry
// path and the gathering of internal blocks), up to two more internal blocks by which the pitch shifters' read
// position may trail under transposition, the longest delay, and the ring-out of each filter at the corner of its
// range where it decays slowest. It depends on the sample rate only, so hosts can read it once per set-up.
int KELVO::TailSamples(float sampleRate, int blockSize, int delayLength) const
{
  const auto slowestRingOut = [sampleRate](auto filter, double lowestHz, double highestHz) {
    int samples = 0;
    for (const double cornerHz : {lowestHz, highestHz})
    {
      filter.SetFilter(sampleRate, kFilterQ, LimitCorner(static_cast<float>(cornerHz), sampleRate));
      samples = std::max(samples, RingOutSamples(filter.GetA2()));
    }
    return samples;
  };
  const IParam& lowCut = *GetParam(kGenLowCut);
  const IParam& hiCut = *GetParam(kGenHiCut);
  const int lowCutRingOut = slowestRingOut(HighpassFilter2(), lowCut.GetMin(), lowCut.GetMax());
  const int hiCutRingOut = slowestRingOut(LowpassFilter2(), hiCut.GetMin() * 1000.0, hiCut.GetMax() * 1000.0);
  return 2 * blockSize + 2 * blockSize + delayLength + lowCutRingOut + hiCutRingOut;
}

void KELVO::ApplyPendingChanges(bool jump)
{
  const uint32_t dirty = mDirty.exchange(0, std::memory_order_acquire);
  if (!dirty)
    return;

  const auto isDirty = [dirty](int paramIdx) { return (dirty & (1u << paramIdx)) != 0; };
  const float fs = mFs;
  const int gainGlide = SamplesOf(kGainGlideSeconds, fs);

  if (isDirty(kMix))
  {
    const Gains gains = MixGains(mMixPercent);
    if (jump)
    {
      mWetGlide.Jump(gains.wet);
      mDryGlide.Jump(gains.dry);
    }
    else
    {
      mWetGlide.MoveTo(gains.wet, gainGlide);
      mDryGlide.MoveTo(gains.dry, gainGlide);
    }
  }
  if (isDirty(kOutputTrim))
  {
    const float trimGain = TrimGain(mTrimDB);
    if (jump)
      mTrimGlide.Jump(trimGain);
    else
      mTrimGlide.MoveTo(trimGain, gainGlide);
  }
  // A corner is taken at once for the first block after a set-up; later it sweeps to its new value.
  const auto moveCorner = [jump, fs](auto& filter, CornerGlide& glide, float cornerHz) {
    const float corner = LimitCorner(cornerHz, fs);
    if (jump)
    {
      filter.SetFilter(fs, kFilterQ, corner);
      glide.SetCorner(fs, kFilterQ, corner);
    }
    else
      glide.Start(filter, fs, kFilterQ, corner, SamplesOf(kCornerGlideSeconds, fs));
  };
  if (isDirty(kGenLowCut))
    moveCorner(*mHighpass, mLowCutGlide, mGenLowCutHz);
  if (isDirty(kGenHiCut))
    moveCorner(*mLowpass, mHighCutGlide, mGenHiCutHz);
  if (isDirty(kPitch))
  {
    const float semitones = mPitchCents / 100.f;
    mPitchShifterUp.setTransposeSemitones(semitones);
    mPitchShifterDown.setTransposeSemitones(-semitones);
  }
  if (isDirty(kDelay) || isDirty(kSpread))
  {
    const DelayTargets targets = DelayRule(mDelayMs, mSpread, fs);
    mAudio.delayTargetL = targets.left;
    mAudio.delayTargetR = targets.right;
  }
}

// Blends from a to b by weight w (0 a, 1 b); the ends are a and b exactly.
inline float Blend(float a, float b, float w)
{
  if (w == 0.f)
    return a;
  if (w == 1.f)
    return b;
  return a + w * (b - a);
}

void KELVO::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
  FlushDenormalsGuard denormals;

  const bool jump = mJumpToSettings;
  ApplyPendingChanges(jump);

  mStereoIn = IsChannelConnected(kInput, 1);
  mInPtrL = inputs[0];
  mInPtrR = mStereoIn ? inputs[1] : inputs[0];
  mOutPtrL = outputs[0];
  mOutPtrR = outputs[1];

  if (nFrames <= 0)
    return;
  mJumpToSettings = false;

  // The host's bypass is rendered as the plug-in's own: the chain keeps running and the output is the dry path.
  // Each switch that changes the output fades between the old output and the new from this block on.
  const bool loCutOff = mLoCutOff;
  const bool hiCutOff = mHiCutOff;
  const float fs = mFs;
  const int crossFade = SamplesOf(kCrossFadeSeconds, fs);
  const std::pair<LinearGlide*, bool> switches[] = {{&mSoloWeight, mSolo},
                                                    {&mSwapWeight, mSwapLR},
                                                    {&mBypassWeight, mBypass || GetBypassed()},
                                                    {&mDetuneOffWeight, mDetuneOff}};
  for (const auto& sw : switches)
  {
    if (jump)
      sw.first->Jump(sw.second ? 1.f : 0.f);
    else
      sw.first->MoveTo(sw.second ? 1.f : 0.f, crossFade);
  }
  const int delayLength = mDelayLength;

  // Each line's delay moves linearly from where the last block left it to its target over this block.
  const float stepL = static_cast<float>(mAudio.delayTargetL - mDelayCurrentL) / static_cast<float>(nFrames);
  const float stepR = static_cast<float>(mAudio.delayTargetR - mDelayCurrentR) / static_cast<float>(nFrames);
  int curL = mDelayCurrentL;
  int curR = mDelayCurrentR;

  float* inBlockL = mInputBlock[0].data();
  float* inBlockR = mInputBlock[1].data();
  float* upBlockL = mUpBlock[0].data();
  float* downBlockR = mDownBlock[1].data();
  float* lineL = mDelayLineL.data();
  float* lineR = mDelayLineR.data();
  FIRDelayComp2& delayComp = *mDelayComp;
  // A filter that is switched off takes a new corner at once, with its state carried over.
  mLowCutGlide.ClearNonFiniteState();
  mHighCutGlide.ClearNonFiniteState();
  if (loCutOff && mLowCutGlide.Active())
    mLowCutGlide.Finish(*mHighpass);
  if (hiCutOff && mHighCutGlide.Active())
    mHighCutGlide.Finish(*mLowpass);
  // Only this thread changes the filters while a block runs, so they can be run from registers for the block.
  StereoBiquad<HighpassFilter2> highpass(*mHighpass);
  StereoBiquad<LowpassFilter2> lowpass(*mLowpass);

  // The per-frame state lives in locals for the block and goes back to the members after it.
  const double* inPtrL = mInPtrL;
  const double* inPtrR = mInPtrR;
  double* outPtrL = mOutPtrL;
  double* outPtrR = mOutPtrR;
  int blockPos = mBlockPos;
  int writeL = mWriteIdxL;
  int writeR = mWriteIdxR;
  int readL = mReadIdxL;
  int readR = mReadIdxR;
  float inL = mInSampleL, inR = mInSampleR;
  float oL = mOutSampleL, oR = mOutSampleR;
  LinearGlide wetGlide = mWetGlide, dryGlide = mDryGlide, trimGlide = mTrimGlide;
  LinearGlide soloWeight = mSoloWeight, swapWeight = mSwapWeight, bypassWeight = mBypassWeight;
  LinearGlide detuneOffWeight = mDetuneOffWeight;

  // Frames run in stretches that end at internal block boundaries, so the shifters are called between
  // stretches and the per-frame loop stays free of calls.
  for (int k = 1; k <= nFrames;)
  {
    // An internal block is full: hand it to the shifters and start the next. The shifters run under DlyOnly too,
    // so that they are current whenever their voices fade in.
    if (blockPos >= mBlockSize)
    {
      blockPos = 0;
      // The dry path carries the input as it is; the generated voices take it bounded (ForGeneratedPath), here
      // and where DlyOnly takes them from the dry path below, so that no bad sample reaches a state that keeps it.
      ForGeneratedPath(inBlockL, mBlockSize);
      ForGeneratedPath(inBlockR, mBlockSize);
      mPitchShifterUp.process(mInputBlock, mBlockSize, mUpBlock, mBlockSize);
      mPitchShifterDown.process(mInputBlock, mBlockSize, mDownBlock, mBlockSize);
    }
    const int stretchEnd = k + std::min(nFrames - k + 1, mBlockSize - blockPos);

    for (; k < stretchEnd; ++k)
    {
      inL = static_cast<float>(*inPtrL++);
      inR = static_cast<float>(*inPtrR++);

      float dL, dR;
      delayComp.Process2(inL, inR, dL, dR);

      inBlockL[blockPos] = inL;
      inBlockR[blockPos] = inR;

      // Cross-fed: the left output's voice comes from the right input shifted down, the right output's
      // from the left input shifted up; under DlyOnly from the compensated input itself.
      const float detuneOff = detuneOffWeight.Next();
      float srcL = downBlockR[blockPos];
      float srcR = upBlockL[blockPos];
      if (detuneOff != 0.f)
      {
        float plainL = dR;
        float plainR = dL;
        ForGeneratedPath(plainL, plainR);
        srcL = Blend(srcL, plainL, detuneOff);
        srcR = Blend(srcR, plainR, detuneOff);
      }
      ++blockPos;

      curL = mDelayCurrentL + static_cast<int>(stepL * static_cast<float>(k));
      curR = mDelayCurrentR + static_cast<int>(stepR * static_cast<float>(k));
      // Whatever the targets, the read position stays inside the line.
      curL = std::min(std::max(curL, 0), delayLength);
      curR = std::min(std::max(curR, 0), delayLength);

      // The write position advances first (wrapping at the line's end); the read position trails it by the delay.
      if (++writeL >= delayLength)
        writeL = 0;
      readL = writeL - curL;
      if (readL < 0)
        readL += delayLength;

      if (++writeR >= delayLength)
        writeR = 0;
      readR = writeR - curR;
      if (readR < 0)
        readR += delayLength;

      float wetL = lineL[readL];
      float wetR = lineR[readR];
      lineL[writeL] = srcL;
      lineR[writeR] = srcR;

      if (!loCutOff)
      {
        if (!mLowCutGlide.Active())
          highpass.Process(wetL, wetR);
        else if (mLowCutGlide.Process(*mHighpass, wetL, wetR))
          highpass.Load();
      }
      if (!hiCutOff)
      {
        if (!mHighCutGlide.Active())
          lowpass.Process(wetL, wetR);
        else if (mHighCutGlide.Process(*mLowpass, wetL, wetR))
          lowpass.Load();
      }

      const float wetGain = wetGlide.Next();
      const float dryGain = dryGlide.Next();
      const float solo = soloWeight.Next();
      oL = wetL;
      oR = wetR;
      if (solo != 1.f)
      {
        oL = Blend(wetL * wetGain + dL * dryGain, wetL, solo);
        oR = Blend(wetR * wetGain + dR * dryGain, wetR, solo);
      }
      const float trimGain = trimGlide.Next();
      oL *= trimGain;
      oR *= trimGain;
      const float swap = swapWeight.Next();
      if (swap != 0.f)
      {
        const float l = oL;
        oL = Blend(oL, oR, swap);
        oR = Blend(oR, l, swap);
      }
      const float bypass = bypassWeight.Next();
      if (bypass != 0.f)
      {
        oL = Blend(oL, dL, bypass);
        oR = Blend(oR, dR, bypass);
      }

      *outPtrL++ = static_cast<double>(oL);
      *outPtrR++ = static_cast<double>(oR);
    }
  }

  mInPtrL = const_cast<double*>(inPtrL);
  mInPtrR = const_cast<double*>(inPtrR);
  mOutPtrL = outPtrL;
  mOutPtrR = outPtrR;
  mBlockPos = blockPos;
  mWriteIdxL = writeL;
  mWriteIdxR = writeR;
  mReadIdxL = readL;
  mReadIdxR = readR;
  mInSampleL = inL;
  mInSampleR = inR;
  mOutSampleL = oL;
  mOutSampleR = oR;
  mDelayCurrentL = curL;
  mDelayCurrentR = curR;
  mWetGlide = wetGlide;
  mDryGlide = dryGlide;
  mTrimGlide = trimGlide;
  mSoloWeight = soloWeight;
  mSwapWeight = swapWeight;
  mBypassWeight = bypassWeight;
  mDetuneOffWeight = detuneOffWeight;
}

Plugin* iplug::MakePlug(const InstanceInfo& info)
{
  // Serialises the construction of every instance in the process.
  static std::recursive_mutex sMutex;
  std::lock_guard<std::recursive_mutex> lock(sMutex);
  return new KELVO(info);
}
