// The two biquads: coefficients, response, stability and history handling.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "HighpassFilter2.h"
#include "LowpassFilter2.h"

namespace {
// 0.7071 is about 1/sqrt(2), the Q that makes the corner exactly 3 dB down.
constexpr float kQ = 0.7071f;
constexpr double kPi = 3.14159265358979323846;

// Magnitude response of the filter's coefficients at a frequency, from its transfer function.
template <class Filter>
double MagnitudeAt(const Filter& f, double hz, double fs)
{
  // Evaluates (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2) at z^-1 = e^-jw. The getters are
  // therefore taken as already divided by a0.
  const double w = 2.0 * kPi * hz / fs;
  const double cr = std::cos(w), ci = -std::sin(w);           // z^-1
  const double c2r = std::cos(2 * w), c2i = -std::sin(2 * w); // z^-2
  const double nr = f.GetB0() + f.GetB1() * cr + f.GetB2() * c2r, ni = f.GetB1() * ci + f.GetB2() * c2i;
  const double dr = 1.0 + f.GetA1() * cr + f.GetA2() * c2r, di = f.GetA1() * ci + f.GetA2() * c2i;
  return std::sqrt((nr * nr + ni * ni) / (dr * dr + di * di));
}

// Feeds n frames of a constant to both channels and returns the last left output. The two channels
// must agree because they share coefficients.
template <class Filter>
float SettleConstant(Filter& f, float x, int n = 20000)
{
  float yL = 0, yR = 0;
  for (int i = 0; i < n; ++i)
    f.Process2(x, x, yL, yR);
  EXPECT_EQ(yL, yR);
  return yL;
}
} // namespace

TEST(HighpassFilter2, CoefficientsAt1kHz48kHz)
{
  HighpassFilter2 f;
  f.SetFilter(48000.f, kQ, 1000.f);
  // The poles are the same for the highpass and the lowpass, since both share a1 and a2 at the
  // same corner and Q.
  EXPECT_NEAR(f.GetA1(), -1.815, 5e-4);
  EXPECT_NEAR(f.GetA2(), 0.831, 5e-4);
  EXPECT_NEAR(f.GetB0(), 0.912, 5e-4);
  EXPECT_NEAR(f.GetB1(), -1.823, 5e-4);
  EXPECT_EQ(f.GetB2(), f.GetB0());
  // a0 is 1 + alpha, and w0 uses 6.28318 in place of 2π.
  EXPECT_EQ(f.GetA0(), 1.f + f.GetAlpha());
  EXPECT_FLOAT_EQ(f.GetW0(), 1000.f * 6.28318f / 48000.f);
}

TEST(LowpassFilter2, CoefficientsAt1kHz48kHz)
{
  LowpassFilter2 f;
  f.SetFilter(48000.f, kQ, 1000.f);
  EXPECT_NEAR(f.GetA1(), -1.815, 5e-4);
  EXPECT_NEAR(f.GetA2(), 0.831, 5e-4);
  EXPECT_NEAR(f.GetB0(), 3.92e-3, 5e-6);
  EXPECT_NEAR(f.GetB1(), 7.83e-3, 5e-6);
  EXPECT_EQ(f.GetB2(), f.GetB0());
}

struct ResponseCase
{
  bool highpass; // the low-cut filter (corners 20 Hz to 2 kHz) or the high-cut filter (200 Hz to 20 kHz)
  float fs;
  float corner;
};

class FilterResponseTest : public ::testing::TestWithParam<ResponseCase>
{};

template <class Filter>
void ExpectResponse(const Filter& f, const ResponseCase& c, double passHz, double stopHz)
{
  // -3.0103 dB is a magnitude of 1/sqrt(2), about 0.7071.
  EXPECT_NEAR(MagnitudeAt(f, c.corner, c.fs), std::pow(10.0, -3.0103 / 20.0), 2e-3);
  EXPECT_NEAR(MagnitudeAt(f, passHz, c.fs), 1.0, 2e-3);
  EXPECT_LT(MagnitudeAt(f, stopHz, c.fs), 1e-4);
  // For complex-conjugate poles, a2 is the squared pole radius.
  EXPECT_LT(f.GetA2(), 1.f); // poles inside the unit circle
}

TEST_P(FilterResponseTest, UnityPassbandMinus3dBCornerAndStopband)
{
  const ResponseCase c = GetParam();
  if (c.highpass)
  {
    HighpassFilter2 hp;
    hp.SetFilter(c.fs, kQ, c.corner);
    // The highpass passes Nyquist and stops DC, where b0 + b1 + b2 sums to zero. The lowpass swaps
    // the two.
    ExpectResponse(hp, c, c.fs / 2.0, 0.0);
  }
  else
  {
    LowpassFilter2 lp;
    lp.SetFilter(c.fs, kQ, c.corner);
    ExpectResponse(lp, c, 0.0, c.fs / 2.0);
  }
}

// The corners reach both ends of each filter's range.
INSTANTIATE_TEST_SUITE_P(RatesAndCorners, FilterResponseTest,
                         ::testing::Values(ResponseCase{true, 44100, 20}, ResponseCase{true, 44100, 2000},
                                           ResponseCase{true, 192000, 40}, ResponseCase{false, 44100, 20000},
                                           ResponseCase{false, 48000, 200}, ResponseCase{false, 96000, 15000}));

TEST(Filters, ConstantSettlesToItselfThroughLowpassAndToZeroThroughHighpass)
{
  LowpassFilter2 lp;
  HighpassFilter2 hp;
  lp.SetFilter(44100.f, kQ, 1000.f);
  hp.SetFilter(44100.f, kQ, 1000.f);
  // A constant is DC: the lowpass gain there is 1 and the highpass gain is 0. The 20000 frames let
  // the start-up transient die away.
  EXPECT_NEAR(SettleConstant(lp, 0.5f), 0.5f, 1e-5f);
  EXPECT_NEAR(SettleConstant(hp, 0.5f), 0.f, 1e-5f);
}

TEST(Filters, NeverSetUpOutputsSilence)
{
  LowpassFilter2 lp;
  HighpassFilter2 hp;
  EXPECT_EQ(SettleConstant(lp, 1.f, 10), 0.f);
  EXPECT_EQ(SettleConstant(hp, 1.f, 10), 0.f);
}

TEST(Filters, ImpulseGivesB0OnItsOwnChannelOnly)
{
  HighpassFilter2 hp;
  // ResetFilter also clears the history, so an impulse of 1 gives exactly b0 on the left. The
  // right channel, fed zero, stays zero.
  hp.ResetFilter(48000.f, kQ, 1000.f);
  float yL = 0, yR = 0;
  hp.Process2(1.f, 0.f, yL, yR);
  EXPECT_EQ(yL, hp.GetB0());
  EXPECT_EQ(yR, 0.f);
  EXPECT_EQ(hp.GetLastOutL(), yL);
  // The left impulse does not leak into the right channel's history.
  hp.Process2(0.f, 0.f, yL, yR);
  EXPECT_EQ(yR, 0.f);
}

TEST(Filters, SetFilterKeepsTheHistoryAndResetFilterClearsIt)
{
  LowpassFilter2 a, b;
  a.SetFilter(48000.f, kQ, 500.f);
  b.SetFilter(48000.f, kQ, 500.f);
  float yL = 0, yR = 0;
  for (int i = 0; i < 100; ++i)
  {
    a.Process2(1.f, -1.f, yL, yR);
    b.Process2(1.f, -1.f, yL, yR);
  }
  // After 100 frames the 500 Hz lowpass sits near +1 and -1. Silence after the SetFilter call
  // still rings from that state, while ResetFilter zeroes it.
  a.SetFilter(48000.f, kQ, 2000.f);   // new corner, same history
  b.ResetFilter(48000.f, kQ, 2000.f); // new corner, silent history
  float aL, aR, bL, bR;
  a.Process2(0.f, 0.f, aL, aR);
  b.Process2(0.f, 0.f, bL, bR);
  EXPECT_GT(std::fabs(aL), 0.1f); // continues ringing from its history
  EXPECT_LT(aR, -0.1f);
  EXPECT_EQ(bL, 0.f);
  EXPECT_EQ(bR, 0.f);
}

TEST(Filters, ProcessAndFirstChannelOfProcess2ShareOneHistory)
{
  HighpassFilter2 mixed, reference;
  mixed.SetFilter(44100.f, kQ, 300.f);
  reference.SetFilter(44100.f, kQ, 300.f);
  const float xs[] = {1.f, 0.5f, -0.25f, 0.f, 0.75f};
  float y = 0, yRef = 0, unused = 0;
  for (int i = 0; i < 5; ++i)
  {
    // Process and the left channel of Process2 must continue one history for the output to match a
    // run of Process alone. The right input of 9 must not touch it.
    if (i < 2)
      mixed.Process(xs[i], y);
    else
      mixed.Process2(xs[i], 9.f, y, unused);
    reference.Process(xs[i], yRef);
    EXPECT_EQ(y, yRef);
  }
}
