// The sound engine: set-up per sample rate, the change handler's results and the signal chain, checked
// against values worked out from first principles.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "HeadlessPluginDriver.h"
#include "FlushDenormals.h"
#include "KELVOTestAccess.h"
#include "PluginRender.h"
#include "SignalDump.h"
#include "TestSignals.h"

using kelvo_test::SignalDump;

namespace {
// One instance of the format-neutral build driven as a format layer drives it, 64-bit, with read access to its
// engine state.
class Rig
{
public:
  // Members are initialized in declaration order, so the driver is set up before plug is read from
  // it and before access is built on plug; reordering the fields would break this.
  explicit Rig(double fs = 44100.0, bool stereoIn = true) : plug(SetUp(driver, fs, stereoIn)), access(*plug) {}

  // Goes through the driver, which stores the value and then calls the change handler, as a format
  // layer does.
  void Set(int paramIdx, double value) { driver.SetParam(paramIdx, value); }

  /** The "widest" settings: generated signal alone at unity, without filters or pitch shifting. */
  void DelayOnlyUnity()
  {
    // Turns off detuning and both filters and sets Mix 100 with Trim 0 dB, so the output is the
    // delay lines alone at unity.
    Set(kDlyOnly, 1);
    Set(kMix, 100);
    Set(kOutputTrim, 0);
    Set(kHiCut, 1);
    Set(kLoCut, 1);
  }

  /** A block of no frames: the pending parameter changes are taken, nothing else happens. */
  void EmptyBlock()
  {
    double* none[2] = {nullptr, nullptr};
    // With zero frames, null buffers are never touched.
    plug->ProcessBlock(none, none, 0);
  }

  /** Processes the input in host blocks of blockSize frames; returns both outputs. */
  kelvo_test::Signals<double> Run(const std::vector<double>& left, const std::vector<double>& right, int blockSize)
  {
    // The driver splits the input into host blocks of blockSize frames, the last one possibly
    // shorter.
    return kelvo_test::Render<double>(driver, {left, right}, {blockSize});
  }

  HeadlessPluginDriver driver;
  KELVO* plug;
  KELVOTestAccess access;

private:
  static KELVO* SetUp(HeadlessPluginDriver& driver, double fs, bool stereoIn)
  {
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void; if
    // the set-up fails, the returned plug is null.
    EXPECT_TRUE(driver.SetUp(fs, stereoIn ? 2 : 1, 512, SampleSize::k64));
    return driver.Plug();
  }
};

std::vector<double> Noise(size_t n, unsigned seed) { return kelvo_test::Noise<double>(n, seed); }

std::vector<double> Ramp(size_t n) { return kelvo_test::Ramp<double>(n); }

double Delayed(const std::vector<double>& x, long n, long delay)
{
  // Zero before the signal starts, e.g. n 1000 with delay 1024. Otherwise the input sample is
  // rounded through float, matching the float precision the chain's output carries, so the tests
  // can compare exactly.
  return n - delay >= 0 ? static_cast<double>(static_cast<float>(x[static_cast<size_t>(n - delay)])) : 0.0;
}
} // namespace

// Expected values per rate: lineLength is 30 ms in samples, target20msL is 20 ms, and target20msR
// is half of that (Spread is on by default). For example, 44100 gives 1323, 882 and 441.
struct RateRow
{
  double fs;
  int blockSize;
  int lineLength;
  int target20msL;
  int target20msR;
};

class SetUpTest : public ::testing::TestWithParam<RateRow>
{};

TEST_P(SetUpTest, SizesLatencyAndTargetsFollowTheRate)
{
  const RateRow row = GetParam();
  Rig rig(row.fs);
  const KELVOTestAccess& a = rig.access;
  EXPECT_EQ(a.Fs(), static_cast<float>(row.fs));
  EXPECT_EQ(a.BlockSize(), row.blockSize);
  // The shifter's block equals the engine block, and its interval is a quarter of it, e.g. 128 at
  // 44100.
  EXPECT_EQ(a.ShifterBlockSamples(), row.blockSize);
  EXPECT_EQ(a.ShifterIntervalSamples(), row.blockSize / 4);
  EXPECT_EQ(a.InputBlockSize(), static_cast<size_t>(row.blockSize));
  // The latency is two engine blocks, e.g. 1024 at 44100, and the compensation delay has the same
  // length.
  EXPECT_EQ(rig.plug->GetLatency(), 2 * row.blockSize);
  // The first set-up reports the latency exactly once.
  EXPECT_EQ(rig.plug->GetLatencyReportCount(), 1);
  EXPECT_EQ(a.DelayComp().GetLength(), 2 * row.blockSize);
  EXPECT_EQ(a.DelayLength(), row.lineLength);
  EXPECT_EQ(a.DelayLineSize(), static_cast<size_t>(row.lineLength));
  EXPECT_EQ(a.DelayTargetL(), row.target20msL);
  EXPECT_EQ(a.DelayTargetR(), row.target20msR);
  // Right after set-up the current delays already sit at their targets, with no ramp pending.
  EXPECT_EQ(a.DelayCurrentL(), row.target20msL);
  EXPECT_EQ(a.DelayCurrentR(), row.target20msR);

  // A reset at an unchanged rate must not report the latency again.
  rig.plug->OnReset(); // same rate again: nothing new to report
  EXPECT_EQ(rig.plug->GetLatencyReportCount(), 1);

  // At the maximum Delay with Spread off, both targets equal the line length, e.g. 1323 at 44100.
  rig.Set(kDelay, 30); // the longest Delay reaches exactly the end of the line
  rig.Set(kSpread, 0);
  rig.plug->OnReset();
  EXPECT_EQ(a.DelayTargetL(), row.lineLength);
  EXPECT_EQ(a.DelayTargetR(), row.lineLength);
}

// 96001 Hz shows the block size stepping up to 2048 just above 96000, while the line, 0.03 × 96001
// = 2880.03, truncates to 2880, and 20 ms gives 1920.02, truncated to 1920.
INSTANTIATE_TEST_SUITE_P(Rates, SetUpTest,
                         ::testing::Values(RateRow{44100, 512, 1323, 882, 441}, RateRow{48000, 512, 1440, 960, 480},
                                           RateRow{88200, 1024, 2646, 1764, 882}, RateRow{96000, 1024, 2880, 1920, 960},
                                           RateRow{96001, 2048, 2880, 1920, 960},
                                           RateRow{176400, 2048, 5292, 3528, 1764},
                                           RateRow{192000, 2048, 5760, 3840, 1920}),
                         [](const ::testing::TestParamInfo<RateRow>& testInfo) {
                           // Names each instance by its rate, e.g. Hz44100.
                           return "Hz" + std::to_string(static_cast<long>(testInfo.param.fs));
                         });

TEST(SetUp, RateChangeRederivesTargetsAndReportsNewLatency)
{
  Rig rig(96000);
  rig.Set(kDelay, 30);
  rig.Set(kSpread, 0);
  rig.plug->OnReset();
  // Going from 96000 to 44100, the 30 ms Delay is re-derived as 1323, and the latency drops from
  // 2048 to 1024, which counts as a second report.
  rig.plug->SetUpProcessing(44100, 512);
  EXPECT_EQ(rig.access.DelayTargetL(), 1323);
  EXPECT_EQ(rig.access.DelayTargetR(), 1323);
  EXPECT_EQ(rig.access.DelayCurrentL(), 1323);
  EXPECT_EQ(rig.access.DelayCurrentR(), 1323);
  EXPECT_EQ(rig.plug->GetLatency(), 1024);
  EXPECT_EQ(rig.plug->GetLatencyReportCount(), 2);
}

TEST(SetUp, ActivationRunsTheSetUpOnlyWhenActivating)
{
  Rig rig(44100);
  // Only the rate is changed here; the block size stays at 512 until an activation runs the
  // set-up.
  rig.plug->SetSampleRate(96000);
  rig.plug->OnActivate(false);
  EXPECT_EQ(rig.access.BlockSize(), 512);
  // Activating at 96000 re-derives the block as 1024 and the latency as 2048.
  rig.plug->OnActivate(true);
  EXPECT_EQ(rig.access.BlockSize(), 1024);
  EXPECT_EQ(rig.plug->GetLatency(), 2048);
}

// A reset, at the same rate (a host stopping processing) or at a new one, returns the engine to a fresh set-up:
// whatever ran before, and wherever the internal block stood, the output afterwards is that of a new instance at the
// rate. At the rate already in force it allocates nothing.
struct ResetRow
{
  double fromFs;
  double toFs;
};

class ResetTest : public ::testing::TestWithParam<ResetRow>
{};

TEST_P(ResetTest, TheOutputAfterTheResetIsThatOfAFreshSetUp)
{
  const ResetRow row = GetParam();
  // Both rigs get the same settings so that their outputs can be compared frame by frame.
  const auto settle = [](Rig& rig) {
    rig.Set(kDelay, 5);
    rig.Set(kGenLowCut, 300);
    rig.Set(kGenHiCut, 2);
    rig.Set(kMix, 70);
  };
  Rig used(row.fromFs);
  settle(used);
  // Loud enough that every history holds something, and a length that leaves the internal block part-filled.
  used.Run(Noise(10000, 2), Noise(10000, 3), 256);
  ASSERT_NE(used.access.BlockPos(), 0);
  ASSERT_NE(used.access.Highpass().GetLastOutL(), 0.f);
  if (row.toFs == row.fromFs)
  {
    // Only allocations made during OnReset are counted.
    alloc_counter::Scope scope;
    used.plug->OnReset();
    EXPECT_EQ(scope.Count(), 0) << "a reset at the same rate allocates nothing";
  }
  else
    used.plug->SetUpProcessing(row.toFs, 512);
  // After either path, the internal block position and every filter history must be back at zero.
  EXPECT_EQ(used.access.BlockPos(), 0);
  for (int channel : {0, 1})
  {
    const HighpassFilter2::History h = used.access.Highpass().GetHistory(channel);
    const LowpassFilter2::History l = used.access.Lowpass().GetHistory(channel);
    EXPECT_TRUE(h.x1 == 0.f && h.y1 == 0.f && h.x2 == 0.f && h.y2 == 0.f) << "low-cut history, channel " << channel;
    EXPECT_TRUE(l.x1 == 0.f && l.y1 == 0.f && l.x2 == 0.f && l.y2 == 0.f) << "high-cut history, channel " << channel;
  }

  Rig fresh(row.toFs);
  settle(fresh);
  // Several internal blocks at the largest size, so that the shifters and both delay lines have come round.
  const auto left = Noise(20000, 4), right = Noise(20000, 5);
  // Host blocks of 300 frames do not divide the internal block, so boundaries fall inside host
  // blocks in both runs.
  const auto expected = fresh.Run(left, right, 300);
  const auto actual = used.Run(left, right, 300);
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t c = 0; c < expected.size(); ++c)
  {
    // Reports the first frame where the used instance differs from the fresh one.
    const auto mismatch = std::mismatch(actual[c].begin(), actual[c].end(), expected[c].begin());
    EXPECT_TRUE(mismatch.first == actual[c].end())
      << "channel " << c << " differs from frame " << (mismatch.first - actual[c].begin());
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, ResetTest,
                         ::testing::Values(ResetRow{44100, 44100}, ResetRow{48000, 48000}, ResetRow{192000, 192000},
                                           ResetRow{96000, 48000}, ResetRow{44100, 96000}),
                         [](const ::testing::TestParamInfo<ResetRow>& testInfo) {
                           return "From" + std::to_string(static_cast<long>(testInfo.param.fromFs)) + "To" +
                                  std::to_string(static_cast<long>(testInfo.param.toFs));
                         });

TEST(ChangeHandler, GainsCornersAndTranspositions)
{
  Rig rig(44100);
  const KELVOTestAccess& a = rig.access;
  struct GainCase
  {
    double mix;
    float wet, dry;
  };
  // Equal-power mix: wet = √(mix/100) and dry = √(1 − mix/100), so wet² + dry² = 1; Mix 30 gives
  // √0.3 and √0.7.
  for (const GainCase& c :
       {GainCase{30, std::sqrt(0.3f), std::sqrt(0.7f)}, GainCase{50, std::sqrt(0.5f), std::sqrt(0.5f)},
        GainCase{0, 0.f, 1.f}, GainCase{100, 1.f, 0.f}})
  {
    rig.Set(kMix, c.mix);
    EXPECT_EQ(a.WetGain(), c.wet) << c.mix;
    EXPECT_EQ(a.DryGain(), c.dry) << c.mix;
  }
  rig.Set(kOutputTrim, 0);
  EXPECT_EQ(a.TrimGain(), 1.f);
  rig.Set(kOutputTrim, -6);
  // Trim in dB: 10^(−6/20) = 0.501187, and 10^(6/20) = 1.995262.
  EXPECT_NEAR(a.TrimGain(), 0.501187, 1e-6);
  rig.Set(kOutputTrim, 6);
  EXPECT_NEAR(a.TrimGain(), 1.995262, 1e-6);

  // The generated high cut is given in kHz (20 → 20000 Hz, 0.2 → 200 Hz), while the low cut is in
  // Hz.
  rig.Set(kGenHiCut, 20);
  EXPECT_EQ(a.GenHiCutHz(), 20000.f);
  rig.Set(kGenHiCut, 0.2);
  EXPECT_EQ(a.GenHiCutHz(), 200.f);
  rig.Set(kGenLowCut, 123.4);
  EXPECT_EQ(a.GenLowCutHz(), 123.4f);

  // 15 cents is 0.15 semitones, up for one voice and down for the other.
  rig.Set(kPitch, 15);
  EXPECT_EQ(a.SemitonesUp(), 0.15f);
  EXPECT_EQ(a.SemitonesDown(), -0.15f);
  // A one-frame block makes the shifters take the change; the transposition factors are read only
  // after it.
  rig.Run({0}, {0}, 1); // the shifters take the new transposition with the next block
  EXPECT_NEAR(a.UpTransposeFactor(), std::pow(2.0, 0.15 / 12), 1e-6);
  EXPECT_NEAR(a.DownTransposeFactor(), std::pow(2.0, -0.15 / 12), 1e-6);
  rig.Set(kPitch, 25);
  rig.Run({0}, {0}, 1);
  // 25 cents gives 2^(0.25/12) = 1.014545 up and its inverse, 0.985663, down.
  EXPECT_NEAR(a.UpTransposeFactor(), 1.014545, 1e-6);
  EXPECT_NEAR(a.DownTransposeFactor(), 0.985663, 1e-6);

  // The filters sweep to their new corner from the next block on, within 10 ms, and then have its coefficients.
  rig.Set(kGenLowCut, 1000);
  // 441 frames is 10 ms at 44100, run in blocks of 64, which is enough for the sweep to finish.
  rig.Run(std::vector<double>(441), std::vector<double>(441), 64);
  HighpassFilter2 hp;
  // A reference filter set directly to the final corner, with Q 0.7071, gives the coefficients the
  // engine must end on.
  hp.SetFilter(44100.f, 0.7071f, 1000.f);
  EXPECT_EQ(a.Highpass().GetB0(), hp.GetB0());
  EXPECT_EQ(a.Highpass().GetA1(), hp.GetA1());
}

TEST(ChangeHandler, SwitchFlagsFollowTheirSecondState)
{
  Rig rig(44100);
  const KELVOTestAccess& a = rig.access;
  rig.Set(kBypass, 1);
  rig.Set(kSolo, 1);
  rig.Set(kDlyOnly, 1);
  rig.Set(kHiCut, 1);
  rig.Set(kLoCut, 1);
  rig.Set(kSwapLR, 1);
  rig.Set(kSpread, 0);
  // Setting each switch to 1 turns its flag on (kDlyOnly turns detuning off), and Spread at 0
  // turns its flag off.
  EXPECT_TRUE(a.Bypass() && a.Solo() && a.DetuneOff() && a.HiCutOff() && a.LoCutOff() && a.SwapLR());
  EXPECT_FALSE(a.Spread());
}

struct DelayCase
{
  double fs;
  double delayMs;
  bool spread;
  int left;
  int right;
};

TEST(ChangeHandler, DelayRuleTruncatesTowardZero)
{
  // Targets truncate toward zero, e.g. 20.3 ms at 44100 is 895.23 → 895, halved 447; and 5 ms is
  // 220.5 → 220, halved 110.
  for (const DelayCase& c : {DelayCase{44100, 20, true, 882, 441}, DelayCase{44100, 20, false, 882, 882},
                             DelayCase{48000, 20, true, 960, 480}, DelayCase{44100, 20.3, true, 895, 447},
                             DelayCase{44100, 5, false, 220, 220}, DelayCase{44100, 5, true, 220, 110}})
  {
    Rig rig(c.fs);
    rig.Set(kSpread, c.spread ? 1 : 0);
    rig.Set(kDelay, c.delayMs);
    EXPECT_EQ(rig.access.DelayTargetL(), c.left) << c.delayMs;
    EXPECT_EQ(rig.access.DelayTargetR(), c.right) << c.delayMs;
  }
}

TEST(ChangeHandler, SpreadHalvesOnlyTheRightTarget)
{
  Rig rig(44100);
  // With Spread off, the right target equals the left, 895 for 20.3 ms.
  rig.Set(kSpread, 0);
  rig.Set(kDelay, 20.3);
  EXPECT_EQ(rig.access.DelayTargetR(), 895);
  // Spread halves the right target only, 895 → 447, and turning it off again restores 895.
  rig.Set(kSpread, 1);
  EXPECT_EQ(rig.access.DelayTargetL(), 895);
  EXPECT_EQ(rig.access.DelayTargetR(), 447);
  rig.Set(kSpread, 0);
  EXPECT_EQ(rig.access.DelayTargetR(), 895);
}

TEST(ChangeHandler, RestoredDelayAndSpreadAgreeAfterTheReset)
{
  Rig rig(44100);
  // Spread starts off, so a right target of 264 rather than 529 shows that the restored Spread was
  // applied together with the restored Delay.
  rig.Set(kSpread, 0);
  iplug::IByteChunk chunk;
  rig.plug->SerializeState(chunk);
  const double delay = 12, spread = 1;
  // The serialized bytes are discarded, and the chunk is rebuilt as one double per parameter in
  // index order.
  chunk.Resize(0);
  for (int i = 0; i < kNumParams; ++i)
  {
    double v = i == kDelay ? delay : (i == kSpread ? spread : rig.plug->GetParam(i)->Value());
    chunk.Put(&v);
  }
  rig.plug->UnserializeState(chunk, 0);
  // 12 ms at 44100 is 529.2 → 529; with Spread the right target is 264.
  EXPECT_EQ(rig.access.DelayTargetL(), 529);
  EXPECT_EQ(rig.access.DelayTargetR(), 264);
}

TEST(ChangeHandler, IndicesOutsideTheTableChangeNothing)
{
  Rig rig(44100);
  const float wet = rig.access.WetGain();
  // Indices outside the table are ignored; the wet gain, which is not touched, serves as the probe
  // that nothing changed.
  rig.plug->OnParamChange(kNumParams);
  rig.plug->OnParamChange(-1);
  rig.plug->OnParamChange(1000);
  EXPECT_EQ(rig.access.WetGain(), wet);
}

TEST(Chain, BypassIsTheInputDelayedByTheLatency)
{
  for (double fs : {44100.0, 96000.0})
  {
    Rig rig(fs);
    rig.Set(kBypass, 1);
    // Under bypass, Trim and Swap have no effect: each output is its own input delayed by the
    // latency, 1024 at 44100 or 2048 at 96000.
    rig.Set(kOutputTrim, 6);
    rig.Set(kSwapLR, 1);
    const auto inL = Noise(6000, 4), inR = Noise(6000, 5);
    // 333-frame host blocks do not line up with the internal blocks.
    const auto out = rig.Run(inL, inR, 333);
    SignalDump dump(fs, std::to_string(static_cast<int>(fs)) + "Hz");
    dump.Add("input", {inL, inR});
    dump.Add("output", out);
    const long latency = rig.plug->GetLatency();
    for (long n = 0; n < 6000; ++n)
    {
      // ASSERT stops at the first mismatching frame and reports it.
      ASSERT_EQ(out[0][static_cast<size_t>(n)], Delayed(inL, n, latency)) << n;
      ASSERT_EQ(out[1][static_cast<size_t>(n)], Delayed(inR, n, latency)) << n;
    }
  }
}

TEST(Chain, DelayOnlyCrossFeedsTheCompensatedInputThroughTheLines)
{
  Rig rig(44100);
  rig.DelayOnlyUnity();
  const auto inL = Noise(8000, 6);
  const std::vector<double> silence(8000, 0.0);
  const auto out = rig.Run(inL, silence, 100);
  SignalDump dump(44100);
  dump.Add("input", {inL, silence});
  dump.Add("output", out);
  // The right output carries the left input, delayed by 1024 + 441 = 1465 frames; the left output
  // comes from the silent right input, so it stays at zero.
  const long delayR = 1024 + rig.access.DelayTargetR(); // latency plus half of 20 ms with Spread
  ASSERT_EQ(rig.access.DelayTargetR(), 441);
  for (long n = 0; n < 8000; ++n)
  {
    ASSERT_EQ(out[1][static_cast<size_t>(n)], Delayed(inL, n, delayR)) << n;
    ASSERT_EQ(out[0][static_cast<size_t>(n)], 0.0) << n;
  }
}

TEST(Chain, GeneratedSignalPassesLowCutThenHighCutExactly)
{
  Rig rig(44100);
  rig.Set(kDlyOnly, 1);
  // Delay only plus Solo leaves the generated signal alone, passing only the two filters.
  rig.Set(kSolo, 1); // the generated signal alone, at unity
  rig.Set(kGenLowCut, 150);
  rig.Set(kGenHiCut, 3);
  const auto inL = Noise(6000, 25);
  const std::vector<double> silence(6000, 0.0);
  const auto out = rig.Run(inL, silence, 256);
  SignalDump dump(44100);
  dump.Add("input", {inL, silence});
  dump.Add("output", out);

  // The same two filters, run sample by sample on the right voice's source: the left input, delayed by the
  // latency and the right line's delay.
  HighpassFilter2 hp;
  LowpassFilter2 lp;
  hp.SetFilter(44100.f, 0.7071f, 150.f);
  lp.SetFilter(44100.f, 0.7071f, 3000.f);
  for (long n = 0; n < 6000; ++n)
  {
    // The reference runs the same path by hand: the left voice is silent, and the right voice gets
    // the left input delayed by 1024 + 441.
    float l = 0.f, r = static_cast<float>(Delayed(inL, n, 1024 + 441));
    hp.Process2(l, r, l, r);
    lp.Process2(l, r, l, r);
    ASSERT_EQ(out[1][static_cast<size_t>(n)], static_cast<double>(r)) << n;
    ASSERT_EQ(out[0][static_cast<size_t>(n)], 0.0) << n;
  }
  // After the last frame, the engine's filter state also matches the reference's.
  EXPECT_EQ(rig.access.Lowpass().GetLastOutR(), lp.GetLastOutR());
}

TEST(Chain, MonoInputFeedsBothSides)
{
  Rig rig(44100, false);
  rig.DelayOnlyUnity();
  const auto in = Noise(6000, 7);
  // A mono set-up must never read the second channel, so constant 0.9 there would show up if it
  // were read.
  const std::vector<double> garbage(6000, 0.9); // an unconnected channel is never read
  const auto out = rig.Run(in, garbage, 256);
  SignalDump dump(44100);
  dump.Add("input", in);
  dump.Add("output", out);
  EXPECT_FALSE(rig.access.StereoIn());
  for (long n = 0; n < 6000; ++n)
  {
    // With mono input, one signal feeds both lines: 882 frames on the left (20 ms) and 441 on the
    // right, each after the 1024 latency.
    ASSERT_EQ(out[0][static_cast<size_t>(n)], Delayed(in, n, 1024 + 882)) << n;
    ASSERT_EQ(out[1][static_cast<size_t>(n)], Delayed(in, n, 1024 + 441)) << n;
  }
}

TEST(Chain, MixZeroIsTheCompensatedDrySignalTimesTrim)
{
  Rig rig(48000);
  rig.Set(kMix, 0);
  rig.Set(kOutputTrim, -6);
  const auto inL = Noise(4000, 8), inR = Noise(4000, 9);
  const auto out = rig.Run(inL, inR, 480);
  SignalDump dump(48000);
  dump.Add("input", {inL, inR});
  dump.Add("output", out);
  const float trim = rig.access.TrimGain();
  for (long n = 0; n < 4000; ++n)
  {
    // The generated signal is weighted by zero.
    ASSERT_EQ(out[0][static_cast<size_t>(n)], static_cast<double>(static_cast<float>(Delayed(inL, n, 1024)) * trim));
    ASSERT_EQ(out[1][static_cast<size_t>(n)], static_cast<double>(static_cast<float>(Delayed(inR, n, 1024)) * trim));
  }
}

TEST(Chain, SoloIsTheGeneratedSignalAtUnityWhateverMixSays)
{
  const auto inL = Noise(5000, 10), inR = Noise(5000, 11);
  Rig full(44100), solo(44100), soloSwapped(44100);
  full.Set(kMix, 100);
  for (Rig* r : {&solo, &soloSwapped})
  {
    r->Set(kSolo, 1);
    r->Set(kMix, 20);
  }
  soloSwapped.Set(kSwapLR, 1);
  const auto a = full.Run(inL, inR, 512);
  const auto b = solo.Run(inL, inR, 512);
  const auto c = soloSwapped.Run(inL, inR, 512);
  SignalDump dump(44100);
  dump.Add("input", {inL, inR});
  dump.Add("full", a);
  dump.Add("solo", b);
  dump.Add("soloSwapped", c);
  // Solo ignores Mix (20 here), so it must equal Mix 100, and Swap must exchange its outputs.
  EXPECT_EQ(a, b);
  EXPECT_EQ(b[0], c[1]);
  EXPECT_EQ(b[1], c[0]);
  // Guards against the equalities above holding merely because every output is silent.
  EXPECT_GT(*std::max_element(b[0].begin(), b[0].end()), 0.01);
}

TEST(Chain, RampMovesTheDelayOneStepPerFrameToTheTarget)
{
  Rig rig(44100);
  rig.DelayOnlyUnity();
  rig.Set(kSpread, 0);
  const size_t settle = 3000;
  const auto ramp = Ramp(settle + 512);
  // 3000 frames settle both current delays at 882 with Spread off.
  std::vector<double> left(ramp.begin(), ramp.begin() + static_cast<long>(settle));
  rig.Run(left, left, 500);
  // Turning Spread on moves the right target from 882 to 441.
  rig.Set(kSpread, 1); // right target 882 -> 441
  std::vector<double> nextL(ramp.begin() + static_cast<long>(settle), ramp.end());
  const auto out = rig.Run(nextL, nextL, 512);
  // The right output reads the left input; its value tells which frame was read.
  std::vector<long> delays;
  for (size_t k = 0; k < 512; ++k)
    delays.push_back(static_cast<long>(settle + k) - 1024 - static_cast<long>(out[1][k]));
  // The first frame still uses 882, and each later frame moves one step. The 441 steps are done
  // within the 512 frames, after which 441 holds.
  EXPECT_EQ(delays.front(), 882);
  EXPECT_EQ(delays[1], 881);
  EXPECT_EQ(delays.back(), 441);
  for (size_t k = 1; k < delays.size(); ++k)
  {
    EXPECT_LE(delays[k], delays[k - 1]);
    EXPECT_GE(delays[k], delays[k - 1] - 1);
  }
  EXPECT_EQ(rig.access.DelayCurrentR(), 441);
}

TEST(Chain, RampThatFallsShortCompletesInTheNextBlock)
{
  // At 30.6 kHz the shortest Delay, 5 ms, is 153 samples.
  Rig rig(30600);
  rig.DelayOnlyUnity();
  rig.Set(kSpread, 0);
  rig.Set(kDelay, 5);
  ASSERT_EQ(rig.access.DelayTargetL(), 153);
  rig.Run(Ramp(3000), Ramp(3000), 500);
  // Both current delays are forced to 100, well short of the 153 target.
  rig.access.SetDelayCurrent(100, 100);
  const auto ramp = Ramp(3200);
  const std::vector<double> first(ramp.begin() + 3000, ramp.begin() + 3100), second(ramp.begin() + 3100, ramp.end());
  rig.Run(first, first, 100);
  // The test expects the right delay to stop one short, at 152, after this 100-frame block.
  EXPECT_EQ(rig.access.DelayCurrentR(), 152);
  const auto out = rig.Run(second, second, 100);
  for (size_t k = 0; k < 100; ++k)
  {
    const long delay = static_cast<long>(3100 + k) - 1024 - static_cast<long>(out[1][k]);
    // The next block holds 152 until its last frame, where the final step to 153 lands.
    EXPECT_EQ(delay, k < 99 ? 152 : 153) << k;
  }
}

TEST(Chain, FirstInternalBoundaryFallsOnFrame513)
{
  Rig rig(44100);
  const auto in = Noise(100, 12);
  for (int block = 1; block <= 5; ++block)
  {
    rig.Run(in, in, 100);
    // At 44100 the internal block is 512, so after five host blocks of 100 the position is 500.
    EXPECT_EQ(rig.access.BlockPos(), 100 * block);
  }
  rig.Run(in, in, 100); // the 13th frame of this block is the 513th in all
  // 600 frames in all, minus one internal block of 512, leaves the position at 88.
  EXPECT_EQ(rig.access.BlockPos(), 88);
}

TEST(Chain, EmptyBlockChangesNothing)
{
  Rig rig(44100);
  rig.Run(Noise(777, 13), Noise(777, 14), 777);
  rig.Set(kSpread, 0);
  // A snapshot of the block position, write index, right delay and filter output, to compare after
  // the empty blocks.
  const int pos = rig.access.BlockPos(), writeL = rig.access.WriteIdxL(), curR = rig.access.DelayCurrentR();
  const float lastHp = rig.access.Highpass().GetLastOutL();
  double* none[2] = {nullptr, nullptr};
  rig.plug->ProcessBlock(none, none, 0);
  // A negative frame count is treated like zero frames.
  rig.plug->ProcessBlock(none, none, -5);
  EXPECT_EQ(rig.access.BlockPos(), pos);
  EXPECT_EQ(rig.access.WriteIdxL(), writeL);
  EXPECT_EQ(rig.access.DelayCurrentR(), curR);
  EXPECT_EQ(rig.access.Highpass().GetLastOutL(), lastHp);
}

#if defined(KELVO_FTZ_MXCSR) || defined(KELVO_FTZ_FPCR)
namespace {
  #if defined(KELVO_FTZ_MXCSR)
// On x86 both flush-to-zero and denormals-are-zero are checked in MXCSR; the FPCR path below
// checks flush-to-zero only.
constexpr uint64_t kDenormalModes = FlushDenormalsGuard::kFlushToZero | FlushDenormalsGuard::kDenormalsAreZero;
uint64_t ReadModes() { return _mm_getcsr(); }
void WriteModes(uint64_t modes) { _mm_setcsr(static_cast<unsigned>(modes)); }
  #else
constexpr uint64_t kDenormalModes = FlushDenormalsGuard::kFlushToZero;
uint64_t ReadModes() { return FlushDenormalsGuard::ReadFpcr(); }
void WriteModes(uint64_t modes) { FlushDenormalsGuard::WriteFpcr(modes); }
  #endif
} // namespace

TEST(Chain, ProcessorModesAreOffAfterEveryCall)
{
  Rig rig(44100);
  const uint64_t saved = ReadModes();
  // The modes are switched on before each call, and the test expects them to be off again after
  // the call, even after an empty block.
  WriteModes(saved | kDenormalModes);
  rig.Run(Noise(64, 15), Noise(64, 16), 64);
  EXPECT_EQ(ReadModes() & kDenormalModes, 0u);
  WriteModes(saved | kDenormalModes);
  double* none[2] = {nullptr, nullptr};
  rig.plug->ProcessBlock(none, none, 0);
  EXPECT_EQ(ReadModes() & kDenormalModes, 0u);
  // Restores the caller's modes so that later tests run unaffected.
  WriteModes(saved);
}
#endif

TEST(Chain, ReadPositionStaysInsideTheLineWhateverTheDelay)
{
  Rig rig(44100);
  // Current delays far outside the 1323-sample line in both directions must still leave the read
  // positions inside it.
  rig.access.SetDelayCurrent(50000, -50000);
  rig.Run(Noise(2000, 17), Noise(2000, 18), 500);
  EXPECT_GE(rig.access.ReadIdxL(), 0);
  EXPECT_LT(rig.access.ReadIdxL(), rig.access.DelayLength());
  EXPECT_GE(rig.access.ReadIdxR(), 0);
  EXPECT_LT(rig.access.ReadIdxR(), rig.access.DelayLength());
}

TEST(Chain, HighCutStaysStableAtLowSampleRates)
{
  // A 20 kHz corner lies above Nyquist at all three rates (16000, 11025 and 4000 Hz); the output
  // must stay finite and below 8.
  for (double fs : {32000.0, 22050.0, 8000.0})
  {
    Rig rig(fs);
    rig.Set(kGenHiCut, 20);
    rig.Set(kSolo, 1);
    const auto out = rig.Run(Noise(40000, 19), Noise(40000, 20), 512);
    SignalDump dump(fs, std::to_string(static_cast<int>(fs)) + "Hz");
    dump.Add("output", out);
    double peak = 0;
    for (const auto& ch : out)
      for (double x : ch)
        peak = std::max(peak, std::fabs(x));
    EXPECT_TRUE(std::isfinite(peak)) << fs;
    EXPECT_LT(peak, 8.0) << fs;
  }
}

TEST(Chain, CornersBelowTheLimitAreUnchanged)
{
  Rig rig(44100);
  rig.Set(kGenHiCut, 20);
  rig.Set(kGenLowCut, 2000);
  // The empty block lets the engine take the pending corners, so the coefficients can be read
  // without processing audio.
  rig.EmptyBlock();
  LowpassFilter2 lp;
  lp.SetFilter(44100.f, 0.7071f, 20000.f);
  HighpassFilter2 hp;
  hp.SetFilter(44100.f, 0.7071f, 2000.f);
  EXPECT_EQ(rig.access.Lowpass().GetB0(), lp.GetB0());
  EXPECT_EQ(rig.access.Lowpass().GetA2(), lp.GetA2());
  EXPECT_EQ(rig.access.Highpass().GetB1(), hp.GetB1());
}

TEST(Chain, BlockSizeDoesNotChangeTheSettledOutput)
{
  const auto inL = Noise(9000, 21), inR = Noise(9000, 22);
  Rig a(48000), b(48000);
  const auto outA = a.Run(inL, inR, 512);
  // One first block of 512 × 17 = 8704 frames, then 296, against blocks of 512; the outputs must
  // be identical.
  const auto outB = b.Run(inL, inR, 512 * 17); // one long block: same settings, same boundaries
  SignalDump dump(48000);
  dump.Add("input", {inL, inR});
  dump.Add("blocksOf512", outA);
  dump.Add("oneBlock", outB);
  EXPECT_EQ(outA, outB);
}

TEST(Chain, NoAllocationWhileProcessing)
{
  Rig rig(44100);
  const auto inL = Noise(1024, 23), inR = Noise(1024, 24);
  std::vector<double> outL(1024), outR(1024);
  const double* in[2] = {inL.data(), inR.data()};
  double* out[2] = {outL.data(), outR.data()};
  // The count covers parameter changes as well as processing, over 400 blocks.
  alloc_counter::Scope scope;
  for (int block = 0; block < 400; ++block)
  {
    // Cycles through every parameter, setting normalized values in sevenths from 0 to 1.
    const int p = block % kNumParams;
    rig.plug->GetParam(p)->SetNormalized((block % 7) / 6.0);
    rig.plug->OnParamChange(p);
    // Block sizes vary from 1 to 1024, e.g. block 14 gives 1 + 518 = 519.
    ASSERT_TRUE(rig.driver.Process(in, out, 1 + (block * 37) % 1024));
  }
  EXPECT_EQ(scope.Count(), 0);
}
