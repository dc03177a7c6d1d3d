/*
 * Computes the highpass biquad's cookbook coefficients, normalised by a0, from rate, Q and corner;
 * ResetFilter does the same and then silences both channels' history.
 */
#include "HighpassFilter2.h"

#include <cmath>

void HighpassFilter2::SetFilter(float sampleRateHz, float q, float cornerHz)
{
  // 6.28318 rather than 2 pi: the corner as the filter has always computed it.
  const float w0 = (cornerHz * 6.28318f) / sampleRateHz;
  mW0 = w0;
  const float s = std::sin(w0);
  const float c = std::cos(w0);
  const float alpha = s / (q + q);
  mAlpha = alpha;
  mCosW0 = c;
  const float a0 = 1.f + alpha;
  mA0 = a0;
  // Each coefficient is divided by a0 here so that Tick needs no division; b2 equals b0.
  mA1 = (-2.f * c) / a0;
  mA2 = (1.f - alpha) / a0;
  mB0 = ((c + 1.f) * 0.5f) / a0;
  mB1 = (-1.f - c) / a0;
  mB2 = mB0;
}

void HighpassFilter2::ResetFilter(float sampleRateHz, float q, float cornerHz)
{
  SetFilter(sampleRateHz, q, cornerHz);
  mX1L = mY1L = mX2L = mY2L = 0.f;
  mX1R = mY1R = mX2R = mY2R = 0.f;
  mLastOutL = mLastOutR = 0.f;
}
