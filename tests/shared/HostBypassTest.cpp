// The host's own bypass (VST3 bypass parameter, AAX master bypass) in every format build: the output is the input
// delayed by exactly the reported latency, the engine keeps running underneath, and it behaves as the plug-in's own
// Bypass does, so leaving it continues from current state with nothing stale.
#include <cstddef>
#include <string>
#include <vector>

#include "EngineConformance.h"
#include "KELVO.h"
#include "PluginRender.h"
#include "SignalDump.h"
#include "TestSignals.h"

using kelvo_test::Render;
using kelvo_test::Signals;

namespace {
std::vector<std::size_t> NonZero(const std::vector<float>& signal)
{
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < signal.size(); ++i)
  {
    if (signal[i] != 0.f)
      positions.push_back(i);
  }
  return positions;
}

struct BlockPattern
{
  const char* name;
  std::vector<int> lengths;
};

// Blocks of 4096 frames and a pattern that varies; an AAX host resets the plug-in at the first block longer than
// any before, so the impulses come after one full round of the pattern.
const BlockPattern kPatterns[] = {
  {"1", {1}},     {"31", {31}},     {"64", {64}},
  {"512", {512}}, {"4096", {4096}}, {"varying", {1, 4096, 17, 333, 2, 64, 1000, 31}},
};
} // namespace

TEST_P(EngineConformance, HostBypassIsTheInputDelayedByTheLatency)
{
  for (const double rate : {44100.0, 48000.0, 88200.0, 96000.0, 192000.0})
  {
    for (const BlockPattern& pattern : kPatterns)
    {
      for (const int nInputs : {1, 2})
      {
        const auto driver = SetUpDriver(rate, nInputs, 4096);
        SCOPED_TRACE(driver->Format() + ", " + std::to_string(rate) + " Hz, blocks " + pattern.name + ", " +
                     std::to_string(nInputs) + " input(s)");
        driver->SetHostBypass(true);
        driver->SetParam(kOutputTrim, 6); // the bypassed output is the input, whatever the settings
        driver->SetParam(kSwapLR, 1);
        std::size_t round = 0;
        for (const int length : pattern.lengths)
          round += static_cast<std::size_t>(length);
        const std::size_t left = round + 7, right = round + 20;
        const auto latency = static_cast<std::size_t>(driver->Latency());
        const std::size_t n = right + latency + 600;
        const auto out = Render<float>(
          *driver, {kelvo_test::Impulse<float>(n, left), kelvo_test::Impulse<float>(n, right)}, pattern.lengths);
        EXPECT_EQ(NonZero(out[0]), std::vector<std::size_t>{left + latency});
        EXPECT_EQ(NonZero(out[1]), std::vector<std::size_t>{(nInputs == 2 ? right : left) + latency});
        EXPECT_EQ(out[0][left + latency], 1.f);
      }
    }
  }
}

// Three runs of the same noise in the same blocks: no bypass, the host's bypass over a stretch, the plug-in's own
// Bypass over the same stretch. Host and own bypass give the same output everywhere, so toggling the host's
// bypass sounds exactly as toggling the plug-in's own; outside the stretch the output is the unbypassed one,
// sample for sample, so the engine ran on underneath and nothing stale follows; inside, it is the input delayed.
// Only the 10 ms cross-fades at either end of the stretch are neither.
TEST_P(EngineConformance, HostBypassRunsTheEngineOnAsThePlugInsOwnBypassDoes)
{
  const std::vector<int> lengths = {64, 31, 512, 100};
  for (const int nInputs : {1, 2})
  {
    Signals<float> input = {kelvo_test::Noise<float>(40000, 11), kelvo_test::Noise<float>(40000, 12)};
    input.resize(static_cast<std::size_t>(nInputs));
    const std::size_t bypassFrom = 9 * 707, bypassTo = 30 * 707; // block starts: the pattern's round is 707 frames
    const std::size_t latency = 1024;                            // at 48 kHz
    const std::size_t fade = 480;                                // 10 ms at 48 kHz
    const auto run = [&](bool hostBypass, bool ownBypass) {
      const auto driver = SetUpDriver(48000.0, nInputs, 4096);
      driver->SetParam(kDlyOnly, 0);
      driver->SetParam(kMix, 70);
      return Render<float>(*driver, input, lengths, {}, [&](std::size_t start, std::size_t) {
        if (start == bypassFrom || start == bypassTo)
        {
          if (hostBypass)
            driver->SetHostBypass(start == bypassFrom);
          if (ownBypass)
            driver->SetParam(kBypass, start == bypassFrom ? 1 : 0);
        }
      });
    };
    SCOPED_TRACE(std::to_string(nInputs) + " input(s)");
    const auto plain = run(false, false);
    const auto host = run(true, false);
    const auto own = run(false, true);
    kelvo_test::SignalDump dump(48000.0, std::to_string(nInputs) + "in");
    dump.Add("input", input);
    dump.Add("plain", plain);
    dump.Add("host-bypass", host);
    dump.Add("own-bypass", own);
    EXPECT_EQ(host, own);

    for (std::size_t c = 0; c < 2; ++c)
    {
      const auto& source = input[nInputs == 2 ? c : 0];
      for (std::size_t i = 0; i < source.size(); ++i)
      {
        if ((i >= bypassFrom && i < bypassFrom + fade) || (i >= bypassTo && i < bypassTo + fade))
          continue;
        const float expected =
          i >= bypassFrom && i < bypassTo ? (i >= latency ? source[i - latency] : 0.f) : plain[c][i];
        ASSERT_EQ(host[c][i], expected) << "channel " << c << ", frame " << i;
      }
    }
  }
}

// An impulse that is still inside the engine when the host's bypass begins leaves it while bypassed; half a second
// later, when the bypass ends, nothing of it comes out again.
TEST_P(EngineConformance, NothingFromBeforeTheHostBypassComesOutAfterIt)
{
  const auto driver = SetUpDriver(44100.0, 2, 512);
  driver->SetParam(kMix, 100);
  driver->SetParam(kHiCut, 1); // no filter ringing: every output sample is the impulse or silence
  driver->SetParam(kLoCut, 1);
  const std::size_t impulse = 5000, bypassFrom = 5120, bypassTo = bypassFrom + 22050;
  const std::size_t n = bypassTo + 44100;
  const auto out =
    Render<float>(*driver, {kelvo_test::Impulse<float>(n, impulse), kelvo_test::Impulse<float>(n, impulse)}, {512}, {},
                  [&](std::size_t start, std::size_t) {
                    if (start == bypassFrom || start == bypassTo)
                      driver->SetHostBypass(start == bypassFrom);
                  });
  const auto latency = static_cast<std::size_t>(driver->Latency());
  for (std::size_t c = 0; c < 2; ++c)
    EXPECT_EQ(NonZero(out[c]), std::vector<std::size_t>{impulse + latency}) << "channel " << c;
}
