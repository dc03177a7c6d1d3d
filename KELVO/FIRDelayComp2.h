// Two-channel pure sample delay for the dry path: one ring buffer per channel and one shared position.
// The output is the input of exactly `length` calls earlier.
#pragma once

#include <cstddef>
#include <vector>

class FIRDelayComp2
{
public:
  FIRDelayComp2();

  /** Sets the delay in samples (at least 1) and silences the whole history. Allocates; set-up time only. */
  void SetUpDelay(int length);
  /** Silences the history and returns to position 0; keeps the length. */
  void ClearAudioBuffers();

  /** One sample of the first channel; the second channel's sample at this position stays as it was. */
  void Process1(float x, float& y)
  {
    y = mBufferL[static_cast<std::size_t>(mIndex)];
    mBufferL[static_cast<std::size_t>(mIndex)] = x;
    Advance();
  }

  /** One frame of both channels. Audio thread; constant time, no allocation. */
  void Process2(float xL, float xR, float& yL, float& yR)
  {
    const std::size_t i = static_cast<std::size_t>(mIndex);
    yL = mBufferL[i];
    yR = mBufferR[i];
    mBufferL[i] = xL;
    mBufferR[i] = xR;
    Advance();
  }

  int GetLength() const { return mLength; }
  int GetIndex() const { return mIndex; }
  std::size_t GetBufferSize() const { return mBufferL.size(); }

private:
  void Advance() { mIndex = mIndex + 1 < mLength ? mIndex + 1 : 0; }

  std::vector<float> mBufferL;
  std::vector<float> mBufferR;
  int mLength;
  int mIndex;
};
