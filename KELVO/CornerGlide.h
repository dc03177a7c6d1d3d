// Moves the corner of one of the two-channel biquads (HighpassFilter2, LowpassFilter2) to a new value without
// making the filter unstable or ring, however fast and far the corner moves.
//
// A direct-form biquad that takes new coefficients while keeping the history built with the old ones is a
// time-varying system that can grow without bound when the coefficients keep changing. While its corner moves, the
// filter therefore runs in the equivalent state-variable form of the same transfer function (trapezoidal
// integrators, states ic1 and ic2, in double precision): there the state is the pair of integrator states, which
// a change of the corner leaves valid. With the integrator gain g = tan(w0 / 2) and damping k = 1 / Q, the
// continuous system behind it has the matrix g [[-k, -1], [1, 0]], whose symmetric part is negative semidefinite
// for every g > 0, and the trapezoidal rule turns such a system into a step that never increases the Euclidean
// norm of the state. Without input the state can therefore never grow, whatever sequence of corners it sees, and
// with input it stays bounded by the input.
//
// A glide starts from the filter's direct-form history, converted to the state-variable state that continues it
// exactly, moves g from its current value to the target's by a constant ratio per sample over a fixed time
// (an even sweep in frequency), then hands the state back as the direct-form history that continues it under the
// target's coefficients, which SetFilter computes as always. A filter whose corner stays put thus runs exactly as
// before, sample for sample, and a corner that moves is heard to sweep rather than jump.
#pragma once

#include <cmath>

class CornerGlide
{
public:
  /** highpass: the filter's output is the highpass of the state-variable form, else its lowpass. */
  explicit CornerGlide(bool highpass) : mHighpass(highpass) {}

  bool Active() const { return mRemaining > 0; }

  /** Starts a glide of the filter's corner to cornerHz over `samples` samples (at least one), or redirects the
   *  glide in progress; nothing when the corner is already there. The filter's coefficients and history stay as
   *  they are until the glide ends. Audio thread, between blocks. */
  template <class Filter>
  void Start(Filter& filter, float sampleRate, float q, float cornerHz, int samples)
  {
    if (!Active())
    {
      if (cornerHz == mCornerHz && sampleRate == mSampleRate && q == mQ)
        return;
      mK = 1.0 / static_cast<double>(q);
      mG = std::tan(0.5 * static_cast<double>(filter.GetW0()));
      for (int c = 0; c < 2; ++c)
        FromHistory(filter, c);
    }
    else if (cornerHz == mCornerHz)
      return;
    mSampleRate = sampleRate;
    mQ = q;
    mCornerHz = cornerHz;
    // The target's g from the same w0 as SetFilter computes it.
    Filter target;
    target.SetFilter(sampleRate, q, cornerHz);
    mTargetG = std::tan(0.5 * static_cast<double>(target.GetW0()));
    if (!(mG > 0.0 && std::isfinite(mG)))
      mG = mTargetG;
    mRemaining = samples < 1 ? 1 : samples;
    mRatio = std::pow(mTargetG / mG, 1.0 / mRemaining);
  }

  /** The corner the filter has, or will have when the glide ends. */
  float TargetCornerHz() const { return mCornerHz; }

  /** Records the corner that a set-up gave the filter directly, so that a later Start glides from there. */
  void SetCorner(float sampleRate, float q, float cornerHz)
  {
    mRemaining = 0;
    mSampleRate = sampleRate;
    mQ = q;
    mCornerHz = cornerHz;
  }

  /** One frame of both channels while Active(). True when this frame ended the glide: the filter then has the
   *  target's coefficients and the history that continues the state. Audio thread. */
  template <class Filter>
  bool Process(Filter& filter, float& left, float& right)
  {
    if (--mRemaining == 0)
      mG = mTargetG;
    else
      mG *= mRatio;
    SetGains();
    left = static_cast<float>(Tick(mS[0], left, mX[0]));
    right = static_cast<float>(Tick(mS[1], right, mX[1]));
    if (mRemaining > 0)
      return false;
    Finish(filter);
    return true;
  }

  /** Ends a glide at once: the target's coefficients, with the history that continues the state. */
  template <class Filter>
  void Finish(Filter& filter)
  {
    mRemaining = 0;
    mG = mTargetG;
    SetGains();
    filter.SetFilter(mSampleRate, mQ, mCornerHz);
    for (int c = 0; c < 2; ++c)
      ToHistory(filter, c);
  }

  /** A state that is no longer finite starts again from silence. */
  void ClearNonFiniteState()
  {
    for (int c = 0; c < 2; ++c)
    {
      if (!(std::isfinite(mS[c][0]) && std::isfinite(mS[c][1])))
        mS[c][0] = mS[c][1] = 0.0;
      if (!(std::isfinite(mX[c][0]) && std::isfinite(mX[c][1])))
        mX[c][0] = mX[c][1] = 0.f;
    }
  }

private:
  void SetGains()
  {
    mA1 = 1.0 / (1.0 + mG * (mG + mK));
    mA2 = mG * mA1;
    mA3 = mG * mA2;
  }

  // One sample of the state-variable form; x holds the last two inputs (newest first) for the hand-back.
  double Tick(double* s, float in, float* x) const
  {
    const double v0 = static_cast<double>(in);
    const double v3 = v0 - s[1];
    const double v1 = mA1 * s[0] + mA2 * v3;
    const double v2 = s[1] + mA2 * s[0] + mA3 * v3;
    s[0] = 2.0 * v1 - s[0];
    s[1] = 2.0 * v2 - s[1];
    x[1] = x[0];
    x[0] = in;
    return mHighpass ? v0 - mK * v1 - v2 : v2;
  }

  // The output without input now and one sample later, from a state.
  void ZeroInputResponse(const double* state, double& y0, double& y1) const
  {
    double s[2] = {state[0], state[1]};
    float x[2] = {0.f, 0.f};
    y0 = Tick(s, 0.f, x);
    y1 = Tick(s, 0.f, x);
  }

  // A second-order system's output without input is fixed by its first two samples, so the state that continues a
  // direct-form history is the one whose zero-input response starts with the same two samples.
  template <class Filter>
  void FromHistory(const Filter& filter, int c)
  {
    SetGains();
    const typename Filter::History h = filter.GetHistory(c);
    const double b1 = filter.GetB1(), b2 = filter.GetB2(), a1 = filter.GetA1(), a2 = filter.GetA2();
    const double z0 = b1 * h.x1 + b2 * h.x2 - a1 * h.y1 - a2 * h.y2;
    const double z1 = b2 * h.x1 - a1 * z0 - a2 * h.y1;
    const double e0[2] = {1.0, 0.0}, e1[2] = {0.0, 1.0};
    double m00, m10, m01, m11;
    ZeroInputResponse(e0, m00, m10);
    ZeroInputResponse(e1, m01, m11);
    const double det = m00 * m11 - m01 * m10;
    mS[c][0] = (z0 * m11 - m01 * z1) / det;
    mS[c][1] = (m00 * z1 - z0 * m10) / det;
    mX[c][0] = h.x1;
    mX[c][1] = h.x2;
    if (!(std::isfinite(mS[c][0]) && std::isfinite(mS[c][1])))
      mS[c][0] = mS[c][1] = 0.0;
  }

  // The direct-form history that continues the state under the filter's coefficients: the last two inputs as they
  // were, the last two outputs such that the zero-input response matches.
  template <class Filter>
  void ToHistory(Filter& filter, int c) const
  {
    double z0, z1;
    ZeroInputResponse(mS[c], z0, z1);
    const double x1 = mX[c][0], x2 = mX[c][1];
    const double b1 = filter.GetB1(), b2 = filter.GetB2(), a1 = filter.GetA1(), a2 = filter.GetA2();
    const double y1 = (b2 * x1 - a1 * z0 - z1) / a2;
    const double y2 = (b1 * x1 + b2 * x2 - a1 * y1 - z0) / a2;
    filter.SetHistory(c, {mX[c][0], static_cast<float>(y1), mX[c][1], static_cast<float>(y2)});
  }

  bool mHighpass;
  float mSampleRate = 0.f;
  float mQ = 0.f;
  float mCornerHz = 0.f;
  int mRemaining = 0;
  double mK = 0.0;
  double mG = 0.0;
  double mTargetG = 0.0;
  double mRatio = 1.0;
  double mA1 = 0.0, mA2 = 0.0, mA3 = 0.0;
  double mS[2][2] = {{0.0, 0.0}, {0.0, 0.0}}; // per channel: ic1, ic2
  float mX[2][2] = {{0.f, 0.f}, {0.f, 0.f}};  // per channel: the last two inputs, newest first
};
