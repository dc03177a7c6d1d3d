// Read access to the plug-in's engine state for tests.
#pragma once

#include "FIRDelayComp2.h"
#include "HighpassFilter2.h"
#include "KELVO.h"
#include "LowpassFilter2.h"

// Holds a reference to the plug-in, which must outlive it. It reads and writes the plug-in's
// private members directly, so nothing here goes through the plug-in's own setters.
struct KELVOTestAccess
{
  explicit KELVOTestAccess(KELVO& plug) : p(plug) {}
  KELVO& p;

  float Fs() const { return p.mFs; }
  int BlockSize() const { return p.mBlockSize; }
  int BlockPos() const { return p.mBlockPos; }
  // Writes the block position straight into the engine without any check against BlockSize.
  void SetBlockPos(int pos) { p.mBlockPos = pos; }
  int DelayLength() const { return p.mDelayLength; }
  int DelayTargetL() const { return p.mDelayTargetL; }
  int DelayTargetR() const { return p.mDelayTargetR; }
  int DelayCurrentL() const { return p.mDelayCurrentL; }
  int DelayCurrentR() const { return p.mDelayCurrentR; }
  int WriteIdxL() const { return p.mWriteIdxL; }
  int WriteIdxR() const { return p.mWriteIdxR; }
  int ReadIdxL() const { return p.mReadIdxL; }
  int ReadIdxR() const { return p.mReadIdxR; }
  // Sets both current delays at once, leaving the targets and the read and write indices as they
  // are.
  void SetDelayCurrent(int left, int right)
  {
    p.mDelayCurrentL = left;
    p.mDelayCurrentR = right;
  }
  float WetGain() const { return p.mWetGain; }
  float DryGain() const { return p.mDryGain; }
  float TrimGain() const { return p.mTrimGain; }
  float GenLowCutHz() const { return p.mGenLowCutHz; }
  float GenHiCutHz() const { return p.mGenHiCutHz; }
  float SemitonesUp() const { return p.mSemitonesUp; }
  float SemitonesDown() const { return p.mSemitonesDown; }
  float MixPercent() const { return p.mMixPercent; }
  float TrimDB() const { return p.mTrimDB; }
  float PitchCents() const { return p.mPitchCents; }
  float DelayMs() const { return p.mDelayMs; }
  bool Bypass() const { return p.mBypass; }
  bool Solo() const { return p.mSolo; }
  bool Spread() const { return p.mSpread; }
  bool LoCutOff() const { return p.mLoCutOff; }
  bool HiCutOff() const { return p.mHiCutOff; }
  bool DetuneOff() const { return p.mDetuneOff; }
  bool SwapLR() const { return p.mSwapLR; }
  bool StereoIn() const { return p.mStereoIn; }
  bool UIBuilt() const { return p.mUIBuilt; }
  void SetUIBuilt(bool built) { p.mUIBuilt = built; }
  // These dereference the plug-in's owned pointers, so the filter and delay-compensation objects
  // must already exist.
  const FIRDelayComp2& DelayComp() const { return *p.mDelayComp; }
  const HighpassFilter2& Highpass() const { return *p.mHighpass; }
  const LowpassFilter2& Lowpass() const { return *p.mLowpass; }
  // Zero when the input block has no channels; otherwise the length of the first channel.
  size_t InputBlockSize() const { return p.mInputBlock.empty() ? 0 : p.mInputBlock[0].size(); }
  size_t DelayLineSize() const { return p.mDelayLineL.size(); }
  // Engine state to damage, for tests of how the engine recovers.
  HighpassFilter2& MutableHighpass() { return *p.mHighpass; }
  LowpassFilter2& MutableLowpass() { return *p.mLowpass; }
  // Channel 0 selects the left line; any other value selects the right line.
  std::vector<float>& DelayLine(int channel) { return channel == 0 ? p.mDelayLineL : p.mDelayLineR; }
  float UpTransposeFactor() const { return p.mPitchShifterUp.transposeFactor(); }
  float DownTransposeFactor() const { return p.mPitchShifterDown.transposeFactor(); }
  // Block and interval sizes are read only from the upward shifter.
  int ShifterBlockSamples() const { return p.mPitchShifterUp.blockSamples(); }
  int ShifterIntervalSamples() const { return p.mPitchShifterUp.intervalSamples(); }
};
