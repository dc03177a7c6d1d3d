// The two generated-voice filters under automation of their corners: however fast and however far a corner moves,
// the output stays finite and within 6 dB of the louder of the outputs that the two end settings give held still.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CornerGlide.h"
#include "HeadlessPluginDriver.h"
#include "HighpassFilter2.h"
#include "KELVO.h"
#include "LowpassFilter2.h"
#include "PluginRender.h"
#include "SignalDump.h"
#include "TestSignals.h"

using kelvo_test::ParamChange;
using kelvo_test::Signals;

namespace {
constexpr double kPi = 3.14159265358979323846;

enum class Shape
{
  kSquare,   // between the two ends
  kSawtooth, // from the lower end up to the upper in eight steps (evenly spaced in frequency ratio), then back
  kRandom    // anywhere between the ends, evenly spread in frequency ratio
};

struct Pattern
{
  const char* name;
  int blockSize;
  int blocksPerChange;
};

// A host that splits its blocks at every automation point changes a value every sample; others change it at every
// block, or every few blocks.
const Pattern kPatterns[] = {{"every sample", 1, 1},
                             {"every 64-frame block", 64, 1},
                             {"every 512-frame block", 512, 1},
                             {"every 4th 64-frame block", 64, 4}};

struct Corner
{
  int paramIdx;
  const char* name;
  double lowest, highest; // the parameter's range, in its own unit
  int otherFilterSwitch;  // the other filter's switch, turned off so that each filter is seen alone
};

const Corner kCorners[] = {{kGenHiCut, "Gen HiCut", 0.2, 20.0, kLoCut},
                           {kGenLowCut, "Gen LowCut", 20.0, 2000.0, kHiCut}};

std::vector<ParamChange> Automation(const Corner& corner, Shape shape, size_t n, size_t every, unsigned seed)
{
  const double ratio = corner.highest / corner.lowest;
  const std::vector<double> random = kelvo_test::Noise<double>(n / every + 1, seed);
  std::vector<ParamChange> changes;
  for (size_t i = 0; i * every < n; ++i)
  {
    double position = 0.0; // 0 at the lower end, 1 at the upper, in frequency ratio
    switch (shape)
    {
      case Shape::kSquare:
        position = static_cast<double>(i % 2);
        break;
      case Shape::kSawtooth:
        position = static_cast<double>(i % 9) / 8.0;
        break;
      case Shape::kRandom:
        position = 0.5 * (random[i] + 1.0);
        break;
    }
    const double value = std::clamp(corner.lowest * std::pow(ratio, position), corner.lowest, corner.highest);
    changes.push_back({i * every, corner.paramIdx, value});
  }
  return changes;
}

double Peak(const Signals<double>& s)
{
  double peak = 0.0;
  for (const auto& channel : s)
  {
    for (const double x : channel)
      peak = std::isfinite(x) ? std::max(peak, std::fabs(x)) : HUGE_VAL;
  }
  return peak;
}

// The generated voices alone at unity, without pitch shifting: what comes out is the input, delayed, through the
// filter under test.
Signals<double> RenderFiltered(double fs, const Corner& corner, const Signals<double>& input, int blockSize,
                               const std::vector<ParamChange>& changes)
{
  HeadlessPluginDriver driver;
  EXPECT_TRUE(driver.SetUp(fs, 2, std::max(blockSize, 512), SampleSize::k64));
  driver.SetParam(kSolo, 1);
  driver.SetParam(kDlyOnly, 1);
  driver.SetParam(corner.otherFilterSwitch, 1);
  return kelvo_test::Render<double>(driver, input, {blockSize}, changes);
}

struct InputCase
{
  const char* name;
  bool noise;
};

class FilterAutomationTest : public ::testing::TestWithParam<double>
{};
} // namespace

TEST_P(FilterAutomationTest, OutputStaysWithin6dBOfTheEndSettingsHeldStill)
{
  const double fs = GetParam();
  const auto n = static_cast<size_t>(0.3 * fs);
  for (const InputCase& in : {InputCase{"noise", true}, InputCase{"sine", false}})
  {
    Signals<double> input(2, std::vector<double>(n));
    if (in.noise)
      input = {kelvo_test::Noise<double>(n, 61, 0.5), kelvo_test::Noise<double>(n, 62, 0.5)};
    else
    {
      for (size_t i = 0; i < n; ++i)
        input[0][i] = input[1][i] = 0.5 * std::sin(2.0 * kPi * 440.0 * static_cast<double>(i) / fs);
    }
    for (const Corner& corner : kCorners)
    {
      const double heldLow = Peak(RenderFiltered(fs, corner, input, 512, {{0, corner.paramIdx, corner.lowest}}));
      const double heldHigh = Peak(RenderFiltered(fs, corner, input, 512, {{0, corner.paramIdx, corner.highest}}));
      const double limit = std::max(heldLow, heldHigh) * std::pow(10.0, 6.0 / 20.0);
      for (const Shape shape : {Shape::kSquare, Shape::kSawtooth, Shape::kRandom})
      {
        for (const Pattern& pattern : kPatterns)
        {
          const char* shapeName = shape == Shape::kSquare     ? "square"
                                  : shape == Shape::kSawtooth ? "sawtooth"
                                                              : "random";
          const std::string what = std::string(corner.name) + ", " + shapeName + " " + pattern.name + ", " + in.name +
                                   ", " + std::to_string(static_cast<int>(fs)) + " Hz";
          SCOPED_TRACE(what);
          const auto every = static_cast<size_t>(pattern.blockSize * pattern.blocksPerChange);
          const auto out = RenderFiltered(fs, corner, input, pattern.blockSize,
                                          Automation(corner, shape, n, every, static_cast<unsigned>(every) + 63));
          const double peak = Peak(out);
          kelvo_test::SignalDump dump(fs, what);
          dump.Add("input", input);
          dump.Add("output", out);
          EXPECT_LE(peak, limit) << "held still: " << heldLow << " and " << heldHigh;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, FilterAutomationTest, ::testing::Values(44100.0, 48000.0, 96000.0, 192000.0),
                         [](const ::testing::TestParamInfo<double>& row) {
                           return std::to_string(static_cast<int>(row.param)) + "Hz";
                         });

namespace {
// The state-variable filter with trapezoidal integrators, written out on its own: the reference for what a filter
// whose corner jumps must do (keep its two integrator states).
struct ReferenceSvf
{
  double ic1 = 0.0, ic2 = 0.0;
  double Tick(double x, double fs, double cornerHz, bool highpass)
  {
    const double g =
      std::tan(0.5 * static_cast<double>(static_cast<float>(cornerHz * 6.28318f) / static_cast<float>(fs)));
    const double k = 1.0 / static_cast<double>(0.7071f);
    const double a1 = 1.0 / (1.0 + g * (g + k)), a2 = g * a1, a3 = g * a2;
    const double v3 = x - ic2, v1 = a1 * ic1 + a2 * v3, v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2.0 * v1 - ic1;
    ic2 = 2.0 * v2 - ic2;
    return highpass ? x - k * v1 - v2 : v2;
  }
};

struct JumpCase
{
  bool highpass;
  float fs, from, to;
};

template <class Filter>
void ExpectJumpKeepsTheState(const JumpCase& c)
{
  SCOPED_TRACE(std::string(c.highpass ? "highpass " : "lowpass ") + std::to_string(c.from) + " to " +
               std::to_string(c.to) + " Hz at " + std::to_string(c.fs));
  const std::vector<float> left = kelvo_test::Noise<float>(4000, 91, 0.5f),
                           right = kelvo_test::Noise<float>(4000, 92, 0.5f);
  Filter filter;
  filter.SetFilter(c.fs, 0.7071f, c.from);
  CornerGlide glide(c.highpass);
  glide.SetCorner(c.fs, 0.7071f, c.from);
  ReferenceSvf refL, refR;
  double worst = 0.0;
  for (size_t i = 0; i < left.size(); ++i)
  {
    if (i == 2000)
      glide.Start(filter, c.fs, 0.7071f, c.to, 1); // a sweep of one sample: a jump
    float l = left[i], r = right[i];
    if (glide.Active())
      glide.Process(filter, l, r);
    else
      filter.Process2(l, r, l, r);
    const double corner = i < 2000 ? c.from : c.to;
    if (i < 2000 || i >= 2200)
    {
      refL.Tick(left[i], c.fs, corner, c.highpass);
      refR.Tick(right[i], c.fs, corner, c.highpass);
      continue;
    }
    worst = std::max(worst, std::fabs(l - refL.Tick(left[i], c.fs, corner, c.highpass)));
    worst = std::max(worst, std::fabs(r - refR.Tick(right[i], c.fs, corner, c.highpass)));
  }
  EXPECT_FALSE(glide.Active());
  // Compared over the 200 samples after the jump, before the float direct form's own drift from the reference (up
  // to 1e-3 at the lowest corners) adds up. The direct form holds its state to about 1e-7 of the signal, some 1e-4
  // at the lowest corners of the state the sweep takes over; keeping the old history instead is off by 0.27.
  EXPECT_LT(worst, 1e-3);
}
} // namespace

// The hand-over from the direct form to the state-variable form and back loses nothing: a filter whose corner jumps
// goes on exactly as the state-variable filter that keeps its integrator states across the jump.
TEST(CornerGlide, AJumpOfTheCornerKeepsTheIntegratorStates)
{
  for (const JumpCase& c : {JumpCase{true, 44100.f, 20.f, 2000.f}, JumpCase{true, 192000.f, 2000.f, 20.f},
                            JumpCase{false, 44100.f, 200.f, 20000.f}, JumpCase{false, 48000.f, 20000.f, 200.f}})
  {
    if (c.highpass)
      ExpectJumpKeepsTheState<HighpassFilter2>(c);
    else
      ExpectJumpKeepsTheState<LowpassFilter2>(c);
  }
}
