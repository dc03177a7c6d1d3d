// Sound-engine behaviour that every format build must show alike, run through the format's own host road by an
// IPluginDriver. Each format's test program compiles this file and instantiates the suite with its driver:
//   INSTANTIATE_TEST_SUITE_P(AAX, EngineConformance, ::testing::Values(factory), EngineConformance::Describe);
#include "EngineConformance.h"

#include <cmath>

#include "KELVO.h"
#include "PluginRender.h"
#include "SignalDump.h"
#include "TestSignals.h"

using kelvo_test::Render;
using kelvo_test::SignalDump;

namespace {
std::vector<float> Noise(size_t n, unsigned seed) { return kelvo_test::Noise<float>(n, seed); }

std::vector<float> Impulse(size_t n, size_t at) { return kelvo_test::Impulse<float>(n, at); }

/** Positions of the non-zero samples. */
std::vector<size_t> NonZero(const std::vector<float>& signal)
{
  // Every sample that is not exactly zero counts, however small, so the tests that use this demand
  // exact silence and single-sample impulses. An empty signal gives no positions.
  std::vector<size_t> positions;
  for (size_t i = 0; i < signal.size(); ++i)
  {
    if (signal[i] != 0.f)
      positions.push_back(i);
  }
  return positions;
}
} // namespace

std::string EngineConformance::Describe(const ::testing::TestParamInfo<PluginDriverFactory>& info)
{
  // The instantiation is named after the Format() of a driver made by calling the suite's factory.
  return info.param()->Format();
}

std::unique_ptr<IPluginDriver> EngineConformance::SetUpDriver(double sampleRate, int nInputs, int maxBlockSize)
{
  auto driver = GetParam()();
  // EXPECT rather than ASSERT: a failed SetUp is recorded, but the driver is still returned and
  // the calling test runs on with it.
  EXPECT_TRUE(driver->SetUp(sampleRate, nInputs, maxBlockSize))
    << driver->Format() << " at " << sampleRate << " Hz, " << nInputs << " in";
  return driver;
}

TEST_P(EngineConformance, LatencyIsTwoInternalBlocksAtEveryRate)
{
  // Each rate paired with the latency it must report, e.g. 96000 Hz gives 2048 frames, double the
  // 1024 of 44100 and 48000 Hz.
  const std::pair<double, int> rows[] = {
    {44100.0, 1024}, {48000.0, 1024}, {88200.0, 2048}, {96000.0, 2048}, {192000.0, 4096}};
  for (const auto& row : rows)
  {
    auto driver = SetUpDriver(row.first, 2, 512);
    EXPECT_EQ(driver->Latency(), row.second) << row.first << " Hz";
  }
}

TEST_P(EngineConformance, PlugInBypassIsTheInputDelayedByTheLatency)
{
  for (const int nInputs : {1, 2})
  {
    SCOPED_TRACE(std::to_string(nInputs) + " input(s)");
    auto driver = SetUpDriver(48000.0, nInputs, 512);
    driver->SetParam(kBypass, 1);
    // The expected positions below are unswapped, and the peak is exactly 1, so neither trim nor
    // swap may reach the bypassed output.
    driver->SetParam(kOutputTrim, 6); // bypass ignores trim and swap
    driver->SetParam(kSwapLR, 1);
    const size_t latency = static_cast<size_t>(driver->Latency());
    // Left impulse at 10, right at 3: with one input only the left is fed, so both outputs carry
    // the impulse at 10.
    const kelvo_test::Signals<float> in = {Impulse(4096, 10), Impulse(4096, 3)};
    const auto out = Render<float>(*driver, in, {512});
    SignalDump dump(48000.0, std::to_string(nInputs) + "in");
    dump.Add("input", in);
    dump.Add("output", out);
    EXPECT_EQ(NonZero(out[0]), std::vector<size_t>{10 + latency});
    EXPECT_EQ(NonZero(out[1]), std::vector<size_t>{(nInputs == 2 ? 3 : 10) + latency});
    EXPECT_EQ(out[0][10 + latency], 1.f);
  }
}

struct CrossFeedRow
{
  double sampleRate;
  size_t rightDelay; // latency + the right voice's delay (Delay 20 ms, halved by Spread)
};

TEST_P(EngineConformance, DelayOnlyFeedsTheLeftInputToTheRightOutput)
{
  // E.g. at 48000 Hz: a latency of 1024, plus 20 ms = 960 frames halved to 480, gives 1504, so the
  // impulse at 100 must appear at 1604.
  const CrossFeedRow rows[] = {{44100.0, 1024 + 441}, {48000.0, 1024 + 480}, {96000.0, 2048 + 960}};
  for (const auto& row : rows)
  {
    SCOPED_TRACE(std::to_string(row.sampleRate) + " Hz");
    auto driver = SetUpDriver(row.sampleRate, 2, 512);
    driver->SetParam(kDlyOnly, 1);
    driver->SetParam(kMix, 100);
    // With both cuts at 1, the single impulse must come through as one sample of exactly 1, with
    // nothing around it.
    driver->SetParam(kHiCut, 1);
    driver->SetParam(kLoCut, 1);
    const kelvo_test::Signals<float> in = {Impulse(8192, 100), std::vector<float>(8192, 0.f)};
    const auto out = Render<float>(*driver, in, {512});
    SignalDump dump(row.sampleRate, std::to_string(static_cast<int>(row.sampleRate)) + "Hz");
    dump.Add("input", in);
    dump.Add("output", out);
    // The left output stays empty: the left input reaches only the right output here.
    EXPECT_TRUE(NonZero(out[0]).empty());
    EXPECT_EQ(NonZero(out[1]), std::vector<size_t>{100 + row.rightDelay});
    EXPECT_EQ(out[1][100 + row.rightDelay], 1.f);
  }
}

TEST_P(EngineConformance, SilenceStaysSilent)
{
  auto driver = SetUpDriver(48000.0, 2, 512);
  const auto out = Render<float>(*driver, {std::vector<float>(6000, 0.f), std::vector<float>(6000, 0.f)}, {480});
  SignalDump dump(48000.0);
  dump.Add("output", out);
  EXPECT_TRUE(NonZero(out[0]).empty());
  EXPECT_TRUE(NonZero(out[1]).empty());
}

TEST_P(EngineConformance, OutputDoesNotDependOnTheHostsBlockLengths)
{
  const auto left = Noise(9000, 3);
  const auto right = Noise(9000, 4);
  auto reference = SetUpDriver(48000.0, 2, 512);
  const auto expected = Render<float>(*reference, {left, right}, {512});
  auto varied = SetUpDriver(48000.0, 2, 512);
  // The cycled lengths include a single frame and odd sizes; the output must still match the
  // 512-frame run bit for bit.
  const auto actual = Render<float>(*varied, {left, right}, {1, 17, 64, 333, 512, 100});
  SignalDump dump(48000.0);
  dump.Add("input", {left, right});
  dump.Add("expected", expected);
  dump.Add("actual", actual);
  // 9000 frames minus 1024 of latency leaves about 7976 carrying noise; requiring over 4000 keeps
  // the comparisons below from passing on two silent outputs.
  ASSERT_GT(NonZero(expected[0]).size(), 4000u); // past the latency the output carries the signal
  EXPECT_EQ(actual[0], expected[0]);
  EXPECT_EQ(actual[1], expected[1]);
}

TEST_P(EngineConformance, ARestoredStateSoundsTheSame)
{
  auto original = SetUpDriver(44100.0, 2, 512);
  const std::pair<int, double> settings[] = {{kMix, 55.5},      {kPitch, 21.3},   {kDelay, 12.3}, {kSpread, 0},
                                             {kGenLowCut, 123}, {kGenHiCut, 7.5}, {kSwapLR, 1}};
  for (const auto& setting : settings)
    original->SetParam(setting.first, setting.second);
  // The state is saved only after every setting is made, so it carries all of them.
  const auto state = original->SaveState();

  auto restored = SetUpDriver(44100.0, 2, 512);
  // ASSERT here: without a restored state, comparing parameters and sound says nothing.
  ASSERT_TRUE(restored->RestoreState(state));
  // Every parameter is compared, not just those set, so restoring must not disturb the defaults
  // either.
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_EQ(restored->GetParam(i), original->GetParam(i)) << "parameter " << i;

  // Both start from silence: the same input gives the same output, sample for sample.
  auto fresh = SetUpDriver(44100.0, 2, 512);
  for (const auto& setting : settings)
    fresh->SetParam(setting.first, setting.second);
  const auto left = Noise(6000, 5);
  const auto right = Noise(6000, 6);
  // The reference sound comes from a fresh driver set by SetParam, since the original has already
  // been driven differently.
  const auto expected = Render<float>(*fresh, {left, right}, {512});
  const auto actual = Render<float>(*restored, {left, right}, {512});
  SignalDump dump(44100.0);
  dump.Add("input", {left, right});
  dump.Add("expected", expected);
  dump.Add("actual", actual);
  // The right channel is checked, the one Swap L<>R fills from the left.
  ASSERT_GT(NonZero(expected[1]).size(), 4000u);
  EXPECT_EQ(actual[0], expected[0]);
  EXPECT_EQ(actual[1], expected[1]);
}
