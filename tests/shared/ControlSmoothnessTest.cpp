// Changing a control never clicks: the largest sample-to-sample step of the output, around one change and along a
// stepped automation of the control, stays within twice the largest step of steady playback at either setting; and
// once the change has faded in, the output is exactly what the new setting gives when held all along.
#include "EngineConformance.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "KELVO.h"
#include "PluginRender.h"
#include "SignalDump.h"
#include "TestSignals.h"

using kelvo_test::Signals;

namespace {
constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;
// A pseudo parameter index for the host's own bypass.
constexpr int kHostBypass = -1;

struct Change
{
  size_t frame;
  double value;
};

struct ControlRow
{
  const char* name;
  int paramIdx;      // or kHostBypass
  double from, to;   // one change goes from the one to the other
  double mix;        // the Mix setting it is heard at
  int steps;         // the stepped automation: from, then this many equal steps to `to`, ...
  bool backAndForth; // ... or, for a switch, back and forth this many times
  bool settlesExact; // the output after the fade is exactly that of the new setting held all along
};

// Mix 100 for the bypasses is where they were loudest: the dry path against the generated voices alone.
const ControlRow kControls[] = {
  {"Mix", kMix, 0.0, 100.0, 30.0, 10, false, true},
  {"Output Trim", kOutputTrim, -6.0, 6.0, 30.0, 10, false, true},
  {"Solo", kSolo, 0.0, 1.0, 30.0, 6, true, true},
  {"DlyOnly", kDlyOnly, 0.0, 1.0, 30.0, 6, true, false}, // the filters keep a decaying trace of the fade
  {"Swap L<>R", kSwapLR, 0.0, 1.0, 30.0, 6, true, true},
  {"Bypass", kBypass, 0.0, 1.0, 100.0, 6, true, true},
  {"host bypass", kHostBypass, 0.0, 1.0, 100.0, 6, true, true},
};

const size_t kLength = static_cast<size_t>(1.2 * kRate);
const size_t kFirstChange = static_cast<size_t>(0.5 * kRate);
const size_t kStepFrames = 1500; // between the points of the stepped automation
// Steps are measured from here on: past the latency, the delay lines and the filters' onset.
const size_t kMeasureFrom = static_cast<size_t>(0.3 * kRate);
// Every fade is over well within this.
const size_t kFadeBound = static_cast<size_t>(0.05 * kRate);

void Apply(IPluginDriver& driver, int paramIdx, double value)
{
  if (paramIdx == kHostBypass)
    driver.SetHostBypass(value != 0.0);
  else
    driver.SetParam(paramIdx, value);
}

// The input in host blocks of blockSize frames, each change made before the frame it names (a host splits its
// block there).
Signals<float> RenderWithChanges(IPluginDriver& driver, const Signals<float>& input, int blockSize, int paramIdx,
                                 const std::vector<Change>& changes)
{
  Signals<float> out(2);
  size_t start = 0;
  for (size_t c = 0; c <= changes.size(); ++c)
  {
    const size_t end = c < changes.size() ? changes[c].frame : input[0].size();
    if (end > start)
    {
      Signals<float> piece;
      for (const auto& channel : input)
        piece.emplace_back(channel.begin() + static_cast<long>(start), channel.begin() + static_cast<long>(end));
      const Signals<float> rendered = kelvo_test::Render<float>(driver, piece, {blockSize});
      for (size_t ch = 0; ch < 2; ++ch)
        out[ch].insert(out[ch].end(), rendered[ch].begin(), rendered[ch].end());
      start = end;
    }
    if (c < changes.size())
      Apply(driver, paramIdx, changes[c].value);
  }
  return out;
}

double LargestStep(const Signals<float>& s, size_t from)
{
  double largest = 0.0;
  for (const auto& channel : s)
  {
    for (size_t i = std::max<size_t>(from, 1); i < channel.size(); ++i)
      largest = std::max(largest, std::fabs(static_cast<double>(channel[i]) - static_cast<double>(channel[i - 1])));
  }
  return largest;
}

std::vector<Change> SteppedAutomation(const ControlRow& row)
{
  std::vector<Change> changes;
  for (int i = 1; i <= row.steps; ++i)
  {
    const double value =
      row.backAndForth ? (i % 2 ? row.to : row.from) : row.from + (row.to - row.from) * i / row.steps;
    changes.push_back({kFirstChange + static_cast<size_t>(i - 1) * kStepFrames, value});
  }
  return changes;
}

struct InputRow
{
  const char* name;
  Signals<float> signal;
};

std::vector<InputRow> Inputs()
{
  std::vector<float> sine(kLength);
  for (size_t i = 0; i < kLength; ++i)
    sine[i] = static_cast<float>(0.5 * std::sin(2.0 * kPi * 220.0 * static_cast<double>(i) / kRate));
  return {{"220 Hz sine", {sine, sine}},
          {"noise", {kelvo_test::Noise<float>(kLength, 81, 0.5f), kelvo_test::Noise<float>(kLength, 82, 0.5f)}}};
}
} // namespace

TEST_P(EngineConformance, ControlChangesStepNoFurtherThanSteadyPlayback)
{
  for (const InputRow& input : Inputs())
  {
    for (const ControlRow& row : kControls)
    {
      const auto setUp = [&](double value) {
        auto driver = SetUpDriver(kRate, 2, 4096);
        driver->SetParam(kMix, row.mix);
        Apply(*driver, row.paramIdx, value);
        return driver;
      };
      const auto heldFrom = RenderWithChanges(*setUp(row.from), input.signal, 512, row.paramIdx, {});
      const auto heldTo = RenderWithChanges(*setUp(row.to), input.signal, 512, row.paramIdx, {});
      const double steady = std::max(LargestStep(heldFrom, kMeasureFrom), LargestStep(heldTo, kMeasureFrom));

      for (const int blockSize : {1, 31, 64, 512, 4096})
      {
        for (const bool stepped : {false, true})
        {
          const std::string what = std::string(row.name) + (stepped ? ", stepped automation" : ", one change") + ", " +
                                   input.name + ", blocks of " + std::to_string(blockSize);
          SCOPED_TRACE(what);
          const std::vector<Change> changes =
            stepped ? SteppedAutomation(row) : std::vector<Change>{{kFirstChange, row.to}};
          auto driver = setUp(row.from);
          const auto out = RenderWithChanges(*driver, input.signal, blockSize, row.paramIdx, changes);
          kelvo_test::SignalDump dump(kRate, what);
          dump.Add("input", input.signal);
          dump.Add("steady", heldTo);
          dump.Add("output", out);
          EXPECT_LE(LargestStep(out, kMeasureFrom), 2.0 * steady) << "steady playback steps up to " << steady;

          if (row.settlesExact)
          {
            const auto& held = changes.back().value == row.to ? heldTo : heldFrom;
            const size_t settled = changes.back().frame + kFadeBound;
            for (size_t ch = 0; ch < 2; ++ch)
            {
              size_t i = settled;
              while (i < out[ch].size() && out[ch][i] == held[ch][i])
                ++i;
              EXPECT_EQ(i, out[ch].size()) << "channel " << ch << " differs from the setting held all along";
            }
          }
        }
      }
    }
  }
}
