// Two-channel second-order highpass (biquad, direct form I) in 32-bit float. Coefficients from the
// cookbook formulas with alpha taken from Q; each channel keeps its own history.
#pragma once

class HighpassFilter2
{
public:
  HighpassFilter2() = default;

  /** Computes the coefficients; the history is kept, so the new response applies from the next sample.
   *  Needs fs > 0 and 0 < cornerHz < fs / 2 for a stable filter. */
  void SetFilter(float sampleRateHz, float q, float cornerHz);
  /** SetFilter, then the history of both channels cleared. */
  void ResetFilter(float sampleRateHz, float q, float cornerHz);

  /** One sample of the first channel. Audio thread. */
  void Process(float x, float& y)
  {
    y = Tick(x, mX1L, mX2L, mY1L, mY2L);
    mLastOutL = y;
  }

  /** One sample of each channel. Audio thread. */
  void Process2(float xL, float xR, float& yL, float& yR)
  {
    yL = Tick(xL, mX1L, mX2L, mY1L, mY2L);
    mLastOutL = yL;
    yR = Tick(xR, mX1R, mX2R, mY1R, mY2R);
    mLastOutR = yR;
  }

  /** The coefficients (a0 normalised to 1), which the signal chain also runs on both channels at once. */
  float GetA1() const { return mA1; }
  float GetA2() const { return mA2; }
  float GetB0() const { return mB0; }
  float GetB1() const { return mB1; }
  float GetB2() const { return mB2; }

  // A seam for the tests, which check the set-up's intermediate values and that the last outputs survive what
  // must not touch the history; the plug-in reads none of these.
  float GetA0() const { return mA0; }
  float GetW0() const { return mW0; }
  float GetAlpha() const { return mAlpha; }
  float GetLastOutL() const { return mLastOutL; }
  float GetLastOutR() const { return mLastOutR; }

  /** One channel's history: input and output one and two samples back. */
  struct History
  {
    float x1, y1, x2, y2;
  };
  /** The history of channel 0 (first) or 1 (second). */
  History GetHistory(int channel) const
  {
    return channel == 0 ? History{mX1L, mY1L, mX2L, mY2L} : History{mX1R, mY1R, mX2R, mY2R};
  }
  /** Continues a channel from a history run elsewhere (both channels at once in the signal chain); its last
   *  output is the newest output of that history. */
  void SetHistory(int channel, const History& h)
  {
    float& lastOut = channel == 0 ? mLastOutL : mLastOutR;
    (channel == 0 ? mX1L : mX1R) = h.x1;
    (channel == 0 ? mY1L : mY1R) = h.y1;
    (channel == 0 ? mX2L : mX2R) = h.x2;
    (channel == 0 ? mY2L : mY2R) = h.y2;
    lastOut = h.y1;
  }

private:
  // y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2], summed in exactly this order.
  float Tick(float x, float& x1, float& x2, float& y1, float& y2) const
  {
    const float y = (((mB0 * x + mB1 * x1) + mB2 * x2) - mA1 * y1) - mA2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }

  // Set-up.
  float mA0 = 0.f;
  float mA1 = 0.f;
  float mA2 = 0.f;
  float mB0 = 0.f;
  float mB1 = 0.f;
  float mB2 = 0.f;
  float mW0 = 0.f;
  float mAlpha = 0.f;
  float mCosW0 = 0.f;
  // History.
  float mX1L = 0.f;
  float mY1L = 0.f;
  float mX2L = 0.f;
  float mY2L = 0.f;
  float mX1R = 0.f;
  float mY1R = 0.f;
  float mX2R = 0.f;
  float mY2R = 0.f;
  float mLastOutL = 0.f;
  float mLastOutR = 0.f;
};
