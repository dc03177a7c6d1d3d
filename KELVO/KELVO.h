// KELVO: widens a mono or stereo source by feeding each output a detuned, delayed copy of the opposite
// input, filtered and mixed with the latency-compensated dry signal.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "CornerGlide.h"
#include "IPlug_include_in_plug_hdr.h"
#include "KELVOParams.h"
#include "SignalsmithStretch.h"
#include "config.h"

class FIRDelayComp2;
class HighpassFilter2;
class LowpassFilter2;

using namespace iplug;

class KELVO final : public Plugin
{
public:
  explicit KELVO(const InstanceInfo& info);
  ~KELVO() override;

  using Plugin::OnParamChange;
  /** Turns a parameter's new value into engine settings. Any thread; stores atomics only, never blocks. */
  void OnParamChange(int paramIdx) override;
  /** Greys out the knob of a section that a switch turns off. User-interface or restoring thread. */
  void OnParamChangeUI(int paramIdx, EParamSource source) override;

  /** The signal chain. Audio thread; allocates nothing, takes no lock. */
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override;
  /** Set-up for the current sample rate; processing is stopped while it runs. At the rate the engine is already set
   *  up for (a host stopping or starting processing) it only silences the engine: no allocation, nothing derived. */
  void OnReset() override;
  /** Activation runs the reset; deactivation does nothing. */
  void OnActivate(bool active) override;

  /** Derives everything that depends on the sample rate and silences the engine. May allocate. */
  void Calc();

  /** The largest magnitude that enters the generated voices (pitch shifters, delay lines, filters). Larger finite
   *  samples enter clipped to it; samples that are not finite (NaN, infinities, 64-bit values beyond the float
   *  range) enter as silence. The dry path carries the input as it is. At this level the squared magnitude of a
   *  spectrum of 8192 samples, and any sum of their squares, are still finite in 32-bit float
   *  ((8192 x 1e15)^2 = 6.7e37 < 3.4e38), and the biquads' intermediate sums stay some 10^20 below overflow. */
  static constexpr float kGeneratedPathLimit = 1e15f;
  /** How far the reported tail lets the ring-out fall: the output after the input stops is covered until it stays
   *  below 10^-6 (-120 dB) of the input's peak level. */
  static constexpr double kTailFloor = 1e-6;

private:
  // How values cross threads.
  // OnParamChange may run on the audio thread (VST3 block changes), the user-interface thread (editor
  // edits), a host thread (AAX updates) and the restoring thread, while a block is in progress. It
  // stores plain values in atomics: the switch flags, the parameter values in engine units (mMixPercent,
  // mTrimDB, mGenLowCutHz, mGenHiCutHz, mPitchCents, mDelayMs) and the scalars derived from them
  // (mWetGain, mDryGain, mTrimGain, mSemitonesUp/Down, mDelayTargetL/R); then it sets the parameter's bit
  // in mDirty. Nothing that belongs together is written across threads: at the start of every block the
  // audio thread takes mDirty and re-derives, from the atomics, the filter coefficients, the pitch
  // shifters' transposition, both delay targets and the mix and trim gains into its own state (mAudio and
  // the glides), so a change starts at the latest with the next block, and with the same block when the
  // handler ran on the audio thread just before it. From there the mix and trim gains glide to their new
  // values, the switches that change the output cross-fade to it and a filter corner sweeps to its new
  // value (kGainGlideSeconds, kCrossFadeSeconds, kCornerGlideSeconds in KELVO.cpp). Calc runs with
  // processing stopped, and so does Silence; they write the audio thread's state directly, mark every
  // parameter dirty and make the next block take every setting at once.

  struct AudioSettings
  {
    int delayTargetL = 0;
    int delayTargetR = 0;
  };

  /** A value that moves to each new target in a straight line over a given number of samples and then holds the
   *  target exactly. Audio thread (and Calc) only. */
  class LinearGlide
  {
  public:
    /** The value, at once. */
    void Jump(float value)
    {
      mValue = mTarget = value;
      mRemaining = 0;
    }
    /** From the current value to the target over `samples` samples; nothing when it already heads there. */
    void MoveTo(float target, int samples)
    {
      if (target == mTarget)
        return;
      mTarget = target;
      mRemaining = samples;
      mStep = (target - mValue) / static_cast<float>(samples);
    }
    /** The value for the next sample. */
    float Next()
    {
      if (mRemaining > 0)
        mValue = --mRemaining == 0 ? mTarget : mValue + mStep;
      return mValue;
    }
    float Target() const { return mTarget; }

  private:
    float mValue = 0.f;
    float mTarget = 0.f;
    float mStep = 0.f;
    int mRemaining = 0;
  };

  struct Gains
  {
    float wet;
    float dry;
  };

  struct DelayTargets
  {
    int left;
    int right;
  };

  static Gains MixGains(float mixPercent);
  static float TrimGain(float trimDB);
  static DelayTargets DelayRule(float delayMs, bool spread, float sampleRate);
  /** Keeps a filter corner below half the sample rate, where the biquads would become unstable. */
  static float LimitCorner(float cornerHz, float sampleRate);
  /** Samples that the output may go on ringing after the input stops, for any setting, at the sample rate. */
  int TailSamples(float sampleRate, int blockSize, int delayLength) const;
#if defined(IPLUG_EDITOR)
  /** Installs the editor's two functions: the surface's construction (MakeGraphicsFunc) and the layout
   *  (LayoutFunc). Nothing of the editor is created until the host opens it. */
  void InstallEditor();
#endif
  /** Returns the engine to the state of a fresh set-up at its rate: every buffer, delay line, shifter history,
   *  filter history and the compensation cleared, a corner sweep ended, the internal block started again, the delays
   *  at their targets, every parameter marked dirty and the next block taking every setting at once. Allocates
   *  nothing. */
  void Silence();
  /** Takes the changed parameters into the audio thread's state: glides toward the new values, or jumps to them
   *  for the first block after a set-up. */
  void ApplyPendingChanges(bool jump);
  /** Filter coefficients from the stored corners; set-up or audio thread only. */
  void SetLowCutCoefficients(float sampleRate);
  void SetHighCutCoefficients(float sampleRate);

  std::atomic<bool> mBypass{false};
  float mInSampleL = 0.f;
  float mInSampleR = 0.f;
  float mOutSampleL = 0.f;
  float mOutSampleR = 0.f;
  std::atomic<float> mFs{44100.f};
  float mPreparedFs = 0.f; // the rate Calc last sized the engine for; 0 before the first set-up
  std::atomic<float> mTrimDB{0.f};
  std::atomic<float> mTrimGain{1.f};
  std::atomic<float> mMixPercent{30.f};
  std::atomic<float> mDryGain{0.f};
  std::atomic<float> mWetGain{0.f};
  std::atomic<float> mGenHiCutHz{15000.f};
  std::atomic<float> mGenLowCutHz{40.f};
  std::atomic<float> mSemitonesUp{0.f};
  std::atomic<float> mSemitonesDown{0.f};
  std::atomic<float> mPitchCents{15.f};
  std::atomic<float> mDelayMs{20.f};
  bool mStereoIn = true;
  std::atomic<bool> mSolo{false};
  std::atomic<bool> mSpread{true};
  std::atomic<bool> mLoCutOff{false};
  std::atomic<bool> mHiCutOff{false};
  std::atomic<bool> mDetuneOff{false};
  std::atomic<bool> mSwapLR{false};
  double* mInPtrL = nullptr;
  double* mInPtrR = nullptr;
  double* mOutPtrL = nullptr;
  double* mOutPtrR = nullptr;
  signalsmith::stretch::SignalsmithStretch<float> mPitchShifterUp;
  signalsmith::stretch::SignalsmithStretch<float> mPitchShifterDown;
  std::vector<std::vector<float>> mInputBlock;
  std::vector<std::vector<float>> mUpBlock;
  std::vector<std::vector<float>> mDownBlock;
  std::vector<float> mDelayLineL;
  std::vector<float> mDelayLineR;
  int mDelayLength = 1323;
  std::atomic<int> mDelayTargetL{0};
  int mReadIdxL = 0;
  int mWriteIdxL = 0;
  int mDelayCurrentL = 0;
  std::atomic<int> mDelayTargetR{0};
  int mReadIdxR = 0;
  int mWriteIdxR = 0;
  int mDelayCurrentR = 0;
  std::unique_ptr<FIRDelayComp2> mDelayComp;
  int mBlockPos = 0;
  int mBlockSize = 512;
  std::unique_ptr<HighpassFilter2> mHighpass;
  std::unique_ptr<LowpassFilter2> mLowpass;
  std::atomic<bool> mUIBuilt{false};

  std::atomic<uint32_t> mDirty{0};
  AudioSettings mAudio; // audio thread (and Calc) only
  // What the audio thread fades or glides, audio thread (and Calc) only: the mix and trim gains, the weight of the
  // new output for each switch that changes the output (0 off, 1 on), and the filter corners.
  LinearGlide mWetGlide;
  LinearGlide mDryGlide;
  LinearGlide mTrimGlide;
  LinearGlide mSoloWeight;
  LinearGlide mSwapWeight;
  LinearGlide mBypassWeight;
  LinearGlide mDetuneOffWeight;
  CornerGlide mLowCutGlide{true};
  CornerGlide mHighCutGlide{false};
  // Set by Calc: the first block that follows starts from the settings as they are, with nothing to fade from.
  bool mJumpToSettings = true;

  static_assert(std::atomic<float>::is_always_lock_free, "atomic float must be lock-free");
  static_assert(std::atomic<int>::is_always_lock_free, "atomic int must be lock-free");
  static_assert(std::atomic<bool>::is_always_lock_free, "atomic bool must be lock-free");
  static_assert(std::atomic<uint32_t>::is_always_lock_free, "atomic mask must be lock-free");

  friend struct KELVOTestAccess;
};
