// The tail that the VST3 build reports covers the ring-out that the output actually has: after the input stops, the
// output stays below 10^-6 (-120 dB) of the input's peak once the reported tail has passed. Measured at several
// rates, with the settings and signals that ring longest (lowest low-cut and high-cut corners, the longest delay
// on both voices, sustained low tones under the widest detune, noise) and with the defaults.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "KELVO.h"
#include "PluginRender.h"
#include "TestSignals.h"
#include "Vst3PluginDriver.h"

using kelvo_test::Render;
using kelvo_test::Signals;

namespace {
struct TailRow
{
  const char* name;
  std::vector<std::pair<int, double>> settings;
  bool tone; // a sustained 30 Hz tone, else noise
};

const std::vector<std::pair<int, double>> kLongest = {{kGenLowCut, 20}, {kGenHiCut, 0.2}, {kDelay, 30},
                                                      {kSpread, 0},     {kPitch, 25},     {kMix, 100}};

const TailRow kRows[] = {
  {"defaults, noise", {}, false},
  {"longest ring, 30 Hz tone", kLongest, true},
  {"longest ring, noise", kLongest, false},
  {"longest ring without detune, 30 Hz tone",
   {{kGenLowCut, 20}, {kGenHiCut, 0.2}, {kDelay, 30}, {kSpread, 0}, {kDlyOnly, 1}, {kMix, 100}},
   true},
  {"highest corners, solo, noise", {{kGenLowCut, 2000}, {kGenHiCut, 20}, {kDelay, 30}, {kSolo, 1}}, false},
};
} // namespace

TEST(Tail, CoversTheMeasuredRingOutAtEveryRate)
{
  for (const double rate : {44100.0, 48000.0, 96000.0, 192000.0})
  {
    for (const TailRow& row : kRows)
    {
      Vst3PluginDriver driver(KELVO_VST3_BUNDLE);
      ASSERT_TRUE(driver.SetUp(rate, 2, 512)) << driver.Error();
      SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(rate) + " Hz");
      for (const auto& setting : row.settings)
        driver.SetParam(setting.first, setting.second);
      const auto tail = static_cast<std::size_t>(driver.Plugin()->Processor()->getTailSamples());

      // One second of signal at full scale, then silence well beyond the tail.
      const auto signalEnd = static_cast<std::size_t>(rate);
      const std::size_t n = signalEnd + 2 * tail + static_cast<std::size_t>(rate / 2);
      Signals<float> input = {kelvo_test::Noise<float>(n, 31), kelvo_test::Noise<float>(n, 32)};
      for (std::size_t c = 0; c < 2; ++c)
      {
        for (std::size_t i = 0; i < n; ++i)
          input[c][i] = i >= signalEnd
                          ? 0.f
                          : (row.tone ? static_cast<float>(std::sin(2 * M_PI * 30 * static_cast<double>(i) / rate +
                                                                    static_cast<double>(c)))
                                      : input[c][i]);
      }
      const auto out = Render<float>(driver, input, {512});

      std::size_t lastAudible = 0;
      for (std::size_t c = 0; c < 2; ++c)
      {
        for (std::size_t i = signalEnd; i < n; ++i)
        {
          if (std::fabs(out[c][i]) > KELVO::kTailFloor)
            lastAudible = std::max(lastAudible, i);
        }
      }
      ASSERT_GT(lastAudible, signalEnd) << "the output rings on after the input stops";
      const std::size_t ringOut = lastAudible + 1 - signalEnd;
      EXPECT_GE(tail, ringOut);
      std::printf("tail %zu samples, measured ring-out %zu (%s, %.0f Hz)\n", tail, ringOut, row.name, rate);
    }
  }
}
