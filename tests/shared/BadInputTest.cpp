// Bad input never latches. Samples that are not finite, 64-bit values beyond the float range and finite extremes
// reach the generated voices as silence or clipped to the engine's limit; only the dry path carries them as they
// are. Checked in every format build and in 32- and 64-bit samples, over every combination of DlyOnly, HiCut, LoCut
// and Solo: the output equals that of the same input with the bad samples replaced as the generated voices take
// them, at every frame where the dry path does not carry a bad sample. A seeded fuzz of host block lengths and
// parameter changes always gives finite output.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "EngineConformance.h"
#include "KELVO.h"
#include "PluginRender.h"
#include "SignalDump.h"
#include "TestSignals.h"
#include "Vst3PluginDriver.h"

using kelvo_test::FirstNonFinite;
using kelvo_test::Render;
using kelvo_test::Signals;

namespace {
constexpr double kRate = 44100.0;
constexpr std::size_t kFrames = 10000;
constexpr std::size_t kBadAt = 3000; // the engine is full of noise by then
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct BadCase
{
  const char* name;
  bool only64;                             // a value that a 32-bit host cannot send
  std::vector<std::vector<double>> frames; // from kBadAt on, {left, right}; 0 leaves the noise sample as it is
};

std::vector<std::vector<double>> Burst()
{
  const double values[] = {kNaN, kInf, -kInf, 3e38, -FLT_MAX, 2e15, 0.0};
  std::vector<std::vector<double>> frames;
  for (std::size_t i = 0; i < 300; ++i)
    frames.push_back({values[i % 7], values[(i + 3) % 7]});
  return frames;
}

const BadCase kCases[] = {
  {"a NaN on the left", false, {{kNaN, 0}}},
  {"+inf on the right", false, {{0, kInf}}},
  {"-inf on both", false, {{-kInf, -kInf}}},
  {"finite extremes 3e38 and -3e38", false, {{3e38, -3e38}}},
  {"64-bit values beyond the float range", true, {{1e300, -1e39}}},
  {"a burst of all of them", false, Burst()},
  {"a burst with 64-bit values beyond the float range", true, {{1e300, kNaN}, {-1e300, 1e39}, {kInf, -1e300}}},
};

bool IsBad(double x) { return !(std::fabs(x) <= KELVO::kGeneratedPathLimit); }

// A sample as the generated voices take it.
double AsGeneratedPathTakesIt(double x)
{
  if (!IsBad(x))
    return x;
  return std::isfinite(x) && std::fabs(x) <= FLT_MAX ? std::copysign(static_cast<double>(KELVO::kGeneratedPathLimit), x)
                                                     : 0.0;
}

struct Setting
{
  bool dlyOnly, hiCutOff, loCutOff, solo;
  double mix;
  std::string Name() const
  {
    return std::string(dlyOnly ? "DetuneOff" : "DetuneOn") + (hiCutOff ? " HiCutOff" : " HiCutOn") +
           (loCutOff ? " LoCutOff" : " LoCutOn") + (solo ? " Solo" : " Mix " + std::to_string(static_cast<int>(mix)));
  }
};

// Every combination of the four switches; without Solo at Mix 0 (the dry signal alone) and at 30 %.
std::vector<Setting> AllSettings()
{
  std::vector<Setting> settings;
  for (int bits = 0; bits < 16; ++bits)
  {
    const bool solo = bits & 8;
    for (const double mix : {0.0, 30.0})
    {
      if (!solo || mix == 30.0)
        settings.push_back({(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, solo, mix});
    }
  }
  return settings;
}

template <class T>
Signals<T> RunSetting(IPluginDriver& driver, const Setting& setting, const Signals<T>& input)
{
  driver.SetParam(kDlyOnly, setting.dlyOnly);
  driver.SetParam(kHiCut, setting.hiCutOff);
  driver.SetParam(kLoCut, setting.loCutOff);
  driver.SetParam(kSolo, setting.solo);
  driver.SetParam(kMix, setting.mix);
  driver.SetParam(kGenLowCut, 20); // the slowest filter decay: anything that entered it would show longest
  return Render<T>(driver, input, {256, 100, 4096, 7});
}

/** Runs the case with and without its bad samples (replaced as the generated voices take them) through fresh
 *  instances made by makeDriver (set up for T), for every setting, and compares. */
template <class T>
void CheckBadCase(const BadCase& badCase, const std::function<std::unique_ptr<IPluginDriver>()>& makeDriver)
{
  Signals<double> bad = {kelvo_test::Noise<double>(kFrames, 21), kelvo_test::Noise<double>(kFrames, 22)};
  for (std::size_t i = 0; i < badCase.frames.size(); ++i)
  {
    for (std::size_t c = 0; c < 2; ++c)
    {
      if (badCase.frames[i][c] != 0.0)
        bad[c][kBadAt + i] = badCase.frames[i][c];
    }
  }
  Signals<double> clean = bad;
  std::set<std::size_t> badFrames;
  for (std::size_t c = 0; c < 2; ++c)
  {
    for (std::size_t i = 0; i < kFrames; ++i)
    {
      if (IsBad(bad[c][i]))
        badFrames.insert(i);
      clean[c][i] = AsGeneratedPathTakesIt(bad[c][i]);
    }
  }
  const Signals<T> badInput = {std::vector<T>(bad[0].begin(), bad[0].end()),
                               std::vector<T>(bad[1].begin(), bad[1].end())};
  const Signals<T> cleanInput = {std::vector<T>(clean[0].begin(), clean[0].end()),
                                 std::vector<T>(clean[1].begin(), clean[1].end())};

  for (const Setting& setting : AllSettings())
  {
    auto driver = makeDriver();
    SCOPED_TRACE(driver->Format() + (sizeof(T) == sizeof(double) ? " 64-bit, " : " 32-bit, ") + badCase.name + ", " +
                 setting.Name());
    const auto latency = static_cast<std::size_t>(driver->Latency());
    const auto expected = RunSetting(*makeDriver(), setting, cleanInput);
    const auto actual = RunSetting(*driver, setting, badInput);
    kelvo_test::SignalDump dump(kRate);
    dump.Add("input", badInput);
    dump.Add("expected", expected);
    dump.Add("output", actual);
    for (std::size_t c = 0; c < 2; ++c)
    {
      ASSERT_EQ(FirstNonFinite(expected[c]), -1);
      if (setting.solo)
      {
        EXPECT_EQ(FirstNonFinite(actual[c]), -1) << "the generated signal alone, channel " << c;
      }
      for (std::size_t i = 0; i < kFrames; ++i)
      {
        if (i >= latency && badFrames.count(i - latency))
          continue; // the dry path may carry the bad sample itself
        ASSERT_EQ(actual[c][i], expected[c][i]) << "channel " << c << ", frame " << i;
      }
    }
  }
}
} // namespace

TEST_P(EngineConformance, BadInputEntersTheGeneratedVoicesAsSilenceOrClippedAndNeverLatches)
{
  for (const BadCase& badCase : kCases)
  {
    if (!badCase.only64)
      CheckBadCase<float>(badCase, [&] { return SetUpDriver(kRate, 2, 4096); });
  }
}

TEST(BadInput, SixtyFourBitBadInputEntersTheGeneratedVoicesAsSilenceOrClippedAndNeverLatches)
{
  for (const BadCase& badCase : kCases)
  {
    CheckBadCase<double>(badCase, [] {
      auto driver = std::make_unique<Vst3PluginDriver>(KELVO_VST3_BUNDLE);
      EXPECT_TRUE(driver->SetUp(kRate, 2, 4096, SampleSize::k64)) << driver->Error();
      return std::unique_ptr<IPluginDriver>(std::move(driver));
    });
  }
}

// Random host block lengths from 0 to 2048 frames (some of 4096), random values of every parameter and of the
// host's bypass between blocks, at every rate, over noise whose level jumps between 1e-30 and 1e37: the output is
// finite throughout. The seeds are fixed (plus KELVO_TEST_SEED), so a failure repeats.
TEST_P(EngineConformance, RandomBlocksAndChangesKeepTheOutputFinite)
{
  struct Range
  {
    double low, high;
  };
  // In parameter order: a parameter without its range here would only ever be set to 0.
  const Range ranges[] = {{0, 1},  {0, 100}, {0, 1}, {-6, 6}, {20, 2000}, {0.2, 20}, {5, 25},
                          {5, 30}, {0, 1},   {0, 1}, {0, 1},  {0, 1},     {0, 1}};
  static_assert(sizeof(ranges) / sizeof(ranges[0]) == kNumParams, "a range for every parameter");
  const double rates[] = {44100.0, 48000.0, 88200.0, 96000.0, 192000.0};
  const double levels[] = {1e-30, 1.0, 1e6, 1e12, 1e20, 1e37};
  for (const unsigned seed : {1u, 2u, 3u, 4u})
  {
    std::mt19937 rng(kelvo_test::Seed(seed));
    const double rate = rates[rng() % 5];
    const int nInputs = 1 + static_cast<int>(rng() % 2);
    const auto driver = SetUpDriver(rate, nInputs, 4096);
    SCOPED_TRACE(driver->Format() + ", seed " + std::to_string(seed) + ", " + std::to_string(rate) + " Hz, " +
                 std::to_string(nInputs) + " input(s)");

    const std::size_t n = 120000;
    Signals<float> input = {kelvo_test::Noise<float>(n, seed * 2), kelvo_test::Noise<float>(n, seed * 2 + 1)};
    for (std::size_t start = 0; start < n; start += 3000)
    {
      const double level = levels[rng() % 6];
      for (auto& channel : input)
        for (std::size_t i = start; i < std::min(n, start + 3000); ++i)
          channel[i] = static_cast<float>(channel[i] * level);
    }

    std::vector<int> lengths;
    for (std::size_t total = 0; total < n;)
    {
      const int length = rng() % 16 == 0 ? 4096 : static_cast<int>(rng() % 2049);
      lengths.push_back(length);
      total += static_cast<std::size_t>(length);
    }
    const auto out = Render<float>(*driver, input, lengths, {}, [&](std::size_t, std::size_t) {
      for (unsigned changes = rng() % 4; changes > 0; --changes)
      {
        const int paramIdx = static_cast<int>(rng() % kNumParams);
        const Range range = ranges[paramIdx];
        const double value = range.high == 1 ? static_cast<double>(rng() % 2)
                                             : std::uniform_real_distribution<double>(range.low, range.high)(rng);
        driver->SetParam(paramIdx, value);
      }
      if (rng() % 10 == 0)
        driver->SetHostBypass(rng() % 2);
    });
    EXPECT_EQ(FirstNonFinite(out[0]), -1);
    EXPECT_EQ(FirstNonFinite(out[1]), -1);
  }
}
