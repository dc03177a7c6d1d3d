// Every factory preset, at every rate of kRates, rendered through each format's build and compared with the
// reference committed under tests/golden/references/ (see GoldenRender.h for what it holds and why it is enough).
// A failure names the format, rate and preset, the windows that differ and by how much, and leaves the excerpt's
// reference, output and difference as WAV files (and the whole input and output of the first preset that
// differs). One test per format and rate renders the presets in turn, so that each program start and bundle load
// serves thirteen renders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "GoldenRender.h"
#include "KELVO.h"
#include "SignalDump.h"

using namespace kelvo_golden;

namespace {
struct Case
{
  Format format;
  int rate;
};

void PrintTo(const Case& test, std::ostream* os) { *os << FormatName(test.format) << " at " << test.rate << " Hz"; }

std::vector<Case> AllCases()
{
  std::vector<Case> cases;
  for (const Format format : kFormats)
  {
    for (const int rate : kRates)
      cases.push_back({format, rate});
  }
  return cases;
}

double DB(double ratio) { return 20.0 * std::log10(ratio); }

std::string Format1(const char* format, double value)
{
  char text[64];
  std::snprintf(text, sizeof(text), format, value);
  return text;
}

/** One window (or the excerpt) of one channel held against the tolerances. */
struct Finding
{
  std::string where;
  double differenceDB; // the difference's level relative to the bound's reference level
  double levelDB;      // the change of the RMS level, 0 where the window is below the floor
  bool failed;
};

class GoldenRender : public ::testing::TestWithParam<Case>
{
protected:
  /** Holds the new summary against the reference, window by window and in the excerpt. */
  static std::vector<Finding> Compare(const Summary& reference, const Summary& fresh, int rate,
                                      const Tolerance& tolerance)
  {
    std::vector<Finding> findings;
    const double frames = static_cast<double>(WindowFrames(rate));
    const double windowSeconds = frames / rate;
    const char* side[2] = {"left", "right"};
    for (int c = 0; c < 2; ++c)
    {
      double energy = 0.0;
      for (const WindowSummary& window : reference.windows)
        energy += window.rms[c] * window.rms[c];
      const double floor = std::sqrt(energy / static_cast<double>(std::max<std::size_t>(1, reference.windows.size()))) *
                           std::pow(10.0, kFloorDB / 20.0);
      const auto judge = [&](const std::string& where, double referenceRms, double freshRms, double differenceRms) {
        const double level = std::max(referenceRms, floor);
        Finding finding{where, level > 0.0 ? DB(std::max(differenceRms, 1e-300) / level) : 0.0, 0.0, false};
        if (referenceRms > floor)
          finding.levelDB = DB(std::max(freshRms, 1e-300) / referenceRms);
        finding.failed = finding.differenceDB > tolerance.differenceDB ||
                         std::fabs(finding.levelDB) > tolerance.levelDB || (level == 0.0 && differenceRms > 0.0);
        findings.push_back(finding);
      };
      for (std::size_t w = 0; w < reference.windows.size(); ++w)
      {
        const WindowSummary& ref = reference.windows[w];
        const WindowSummary& now = fresh.windows.at(w);
        double squares = 0.0;
        for (int k = 0; k < kProjections; ++k)
          squares += (now.projections[c][k] - ref.projections[c][k]) * (now.projections[c][k] - ref.projections[c][k]);
        judge(Format1("window %.2f", static_cast<double>(w) * windowSeconds) +
                Format1("-%.2f s, ", static_cast<double>(w + 1) * windowSeconds) + side[c],
              ref.rms[c], now.rms[c], std::sqrt(squares / kProjections / frames));
      }
      // The excerpt, sample by sample, against the level of the window it lies in.
      const std::size_t w = ExcerptStart(rate) / WindowFrames(rate);
      double squares = 0.0;
      for (int i = 0; i < kExcerptFrames; ++i)
      {
        const double d = fresh.excerpt.at(static_cast<std::size_t>(c)).at(static_cast<std::size_t>(i)) -
                         reference.excerpt.at(static_cast<std::size_t>(c)).at(static_cast<std::size_t>(i));
        squares += d * d;
      }
      judge(Format1("excerpt at %.2f s, ", kExcerptSeconds) + side[c], reference.windows.at(w).rms[c],
            reference.windows.at(w).rms[c], std::sqrt(squares / kExcerptFrames));
    }
    return findings;
  }
};

TEST_P(GoldenRender, EveryPresetMatchesItsReference)
{
  const Case& test = GetParam();
  Reference reference;
  std::string error;
  ASSERT_TRUE(ReadReference(ReferencePath(KELVO_GOLDEN_DIR, test.format, test.rate), reference, error))
    << error << " (`make golden` writes the references)";
  const Signals<float> input = TestSignal(test.rate);
  ASSERT_EQ(Hash(input), reference.inputHash)
    << "the test signal is not the one the references were made with: its generator changed, or this platform "
       "computes it differently";
  ASSERT_EQ(static_cast<int>(reference.presets.size()), kNumPresets) << "`make golden` writes every preset";
  // The bits where the compiler and platform are the ones that wrote the reference; else the tolerances for
  // what differs.
  const bool samePlatform = reference.platform == Platform();
  const bool compareBits = samePlatform && reference.compiler == Compiler();
  const Tolerance& tolerance = samePlatform ? kOtherCompiler : kOtherPlatform;
  if (!compareBits)
    std::printf("[   NOTE   ] bits not compared: the references were written by %s on %s, this is %s on %s; level "
                "within %.3f dB, difference below %.0f dB\n",
                reference.compiler.c_str(), reference.platform.c_str(), Compiler().c_str(), Platform().c_str(),
                tolerance.levelDB, tolerance.differenceDB);

  bool wroteWholeRender = false;
  for (const auto& [preset, expected] : reference.presets)
  {
    Signals<float> output;
    std::string presetName;
    ASSERT_TRUE(RenderPreset(test.format, test.rate, preset, input, output, presetName, error)) << error;
    const std::string label = std::string(FormatName(test.format)) + " at " + std::to_string(test.rate) +
                              " Hz, preset " + std::to_string(preset) + " (" + presetName + ")";
    const Summary fresh = Summarise(output, test.rate);
    ASSERT_EQ(fresh.windows.size(), expected.windows.size()) << label;
    ASSERT_EQ(expected.excerpt.size(), 2u) << label;
    EXPECT_EQ(presetName, expected.presetName) << label << ": the reference was made for another preset";

    // Within the tolerances that hold without the bits (always checked: where the bits are compared too, a failure
    // here tells a change of the sound from one at rounding level).
    const std::vector<Finding> findings = Compare(expected, fresh, test.rate, tolerance);
    const auto worst = std::max_element(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
      return a.differenceDB < b.differenceDB;
    });
    std::ostringstream failures;
    int nFailed = 0;
    for (const Finding& finding : findings)
    {
      if (finding.failed && ++nFailed <= 8)
        failures << "\n  " << finding.where << ": difference " << Format1("%.1f dB", finding.differenceDB)
                 << " re its level (tolerance " << Format1("%.0f dB", tolerance.differenceDB) << "), level "
                 << Format1("%+.4f dB", finding.levelDB) << " (tolerance " << Format1("%.3f dB", tolerance.levelDB)
                 << ")";
    }
    if (nFailed > 8)
      failures << "\n  and " << nFailed - 8 << " more";
    // Bit for bit.
    const bool bitsDiffer = compareBits && fresh.hash != expected.hash;
    if (nFailed == 0 && !bitsDiffer)
      continue;

    // The evidence: the excerpt with its difference, and the whole render of the first preset that differs (a
    // few MB each; kelvo-render --preset renders any other).
    char tag[16];
    std::snprintf(tag, sizeof(tag), "Preset%02d", preset);
    kelvo_test::SignalDump dump(test.rate, tag);
    if (!wroteWholeRender)
    {
      dump.Add("input", input);
      dump.Add("output", output);
      wroteWholeRender = true;
    }
    Signals<float> difference = fresh.excerpt;
    for (std::size_t c = 0; c < 2; ++c)
    {
      for (std::size_t i = 0; i < difference[c].size(); ++i)
        difference[c][i] -= expected.excerpt[c][i];
    }
    dump.Add("excerpt-reference", expected.excerpt);
    dump.Add("excerpt-output", fresh.excerpt);
    dump.Add("excerpt-difference", difference);
    if (nFailed > 0)
      ADD_FAILURE() << label << " sounds different from its reference:" << failures.str();
    if (bitsDiffer)
      ADD_FAILURE() << label
                    << ": the output's bits differ from the reference's (same compiler and platform: " << Compiler()
                    << ", " << Platform() << "); largest estimated difference "
                    << Format1("%.1f dB", worst->differenceDB) << " re its level, at " << worst->where
                    << (nFailed == 0 ? " (within the tolerances: a change at rounding level)" : "");
  }
}

INSTANTIATE_TEST_SUITE_P(AllPresets, GoldenRender, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           return std::string(FormatName(param.param.format)) + "_" + std::to_string(param.param.rate);
                         });
} // namespace
