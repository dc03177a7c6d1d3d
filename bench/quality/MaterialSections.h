// The quality tool's sections on real material (rendered at run time, see Material.h) and on white noise.
#pragma once

#include <chrono>
#include <cstdlib>
#include <random>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Material.h"
#include "MaterialMeasures.h"
#include "Parallel.h"
#include "Report.h"
#include "Shifters.h"

namespace kelvo {
namespace quality {

/** The Pitch settings the achieved shift is reported at: each both up and down. */
constexpr double kPitches[] = {5, 15, 25};
// Must equal the number of entries in kPitches, since worstAchieved and the achieved-shift table
// loop over this count.
constexpr size_t kPitchCount = 3;

struct MaterialContext
{
  // Points to shiftCount cent values; every shift index c in the jobs, setup and reports indexes
  // this array.
  const double* shiftsCents;
  int shiftCount;
  /** Priming blocks and click latency (samples) of shifter s at a rate and shift index. */
  std::function<std::pair<int, int>(int s, double rate, int c)> setup;
};

// One piece of test material: its plain rendering, the same piece bent by each shift (the
// exact-pitch reference), and its drum hit times.
struct MaterialInput
{
  std::string name;
  std::vector<float> audio;
  std::vector<std::vector<float>> bent; // per shift: the piece rendered bent by that many cents (MIDI pieces only)
  // Empty for every piece but drum pieces, which is what switches drumOnsets and the drum table
  // on.
  std::vector<double> hits;             // drum hits, seconds
};

// The measures of one (material, column, shift) job; done stays false when the measured stretch is
// under one second or no bent rendering exists, and the report then prints "-".
struct MaterialCase
{
  SpectralResult spectral;
  std::array<double, kModulationBandCount> modulation{};
  OnsetResult onsets;
  BurstResult bursts;
  double achievedCents = 0;        // the transposition the output carries (achievedShiftCents)
  bool hasLag = false;             // the shifter told how far its output lagged behind its latency:
  double lagMean = 0, lagMost = 0; // samples
  LagWanderResult wander;
  bool done = false;
};

// Renders the five MIDI pieces, each plain and bent by every shift, plus two speech readings, all
// into one temporary directory and in parallel. It then checks lengths, normalises levels and
// collects drum hits. Any failure returns an empty list with the reason in problem.
inline std::vector<MaterialInput> makeMaterial(double rate, const MaterialContext& context, std::string& problem)
{
  char pattern[] = "/tmp/kelvo-bench-XXXXXX";
  if (!mkdtemp(pattern))
  {
    problem = "cannot make a temporary directory";
    return {};
  }
  const std::string directory = pattern;
  const std::vector<MidiPiece> pieces = {pianoChords(), bassLine(), guitarStrums(), stringPad(), drumGroove()};
  // Two more entries than pieces, for the male and female speech; only MIDI entries get bent
  // slots, so speech keeps an empty bent vector, which measureMaterial takes as "no ideal
  // reference".
  std::vector<MaterialInput> list(pieces.size() + 2);
  const size_t shifts = static_cast<size_t>(context.shiftCount);
  for (size_t m = 0; m < pieces.size(); ++m)
    list[m].bent.resize(shifts);
  // Job (m, 0): the plain rendering; (m, c + 1): the piece bent by shift c (MIDI pieces only).
  runParallel(list.size() * (1 + shifts), [&](size_t job) {
    // Example with four shifts: each entry has 5 jobs, so job 12 gives m = 2 and variant 2, which
    // renders bent[1]. Speech entries do work only for variant 0; their other variants return at
    // once.
    const size_t m = job / (1 + shifts), variant = job % (1 + shifts);
    if (m < pieces.size())
    {
      if (variant == 0)
        list[m].audio = renderMidi(pieces[m], rate, directory);
      else
        list[m].bent[variant - 1] = renderMidi(pieces[m], rate, directory, context.shiftsCents[variant - 1]);
    }
    else if (variant == 0)
    {
      // The first entry after the pieces is the male voice, the last one the female voice.
      const bool male = m == pieces.size();
      list[m].audio = renderSpeech(male ? "speech-male" : "speech-female", male ? "en-us" : "en-us+f3",
                                   "When the sunlight strikes raindrops in the air, they act as a prism and form a "
                                   "rainbow. The rainbow is a division of white light into many beautiful colours.",
                                   rate, directory);
    }
  });
  // rmdir removes only an empty directory, and its result is not checked.
  rmdir(directory.c_str());
  for (size_t m = 0; m < list.size(); ++m)
  {
    list[m].name = m < pieces.size()    ? pieces[m].name
                   : m == pieces.size() ? "speech-male (espeak-ng en-us)"
                                        : "speech-female (espeak-ng en-us+f3)";
    // Three seconds is the minimum (144000 samples at 48 kHz); one short plain or bent rendering
    // fails the whole list.
    bool tooShort = list[m].audio.size() < static_cast<size_t>(3 * rate);
    for (const auto& bent : list[m].bent)
      tooShort = tooShort || bent.size() < static_cast<size_t>(3 * rate);
    if (tooShort)
    {
      problem =
        "could not render " + list[m].name + " (are fluidsynth, fluid-soundfont-gm, espeak-ng and sox installed?)";
      return {};
    }
    // The same gain for the piece and its bent renderings: the peak of the plain one to 0.5.
    float largest = 0;
    for (float v : list[m].audio)
      largest = std::max(largest, std::fabs(v));
    for (float& v : list[m].audio)
      v *= 0.5f / largest;
    for (auto& bent : list[m].bent)
      for (float& v : bent)
        v *= 0.5f / largest;
    // Notes that start together, such as kick and hat on one beat, give a single hit: a start is
    // kept only if it lies more than 1e-6 s after the last kept one.
    if (m < pieces.size() && pieces[m].drums)
      for (const Note& note : pieces[m].notes)
        if (list[m].hits.empty() || note.start > list[m].hits.back() + 1e-6)
          list[m].hits.push_back(note.start);
  }
  return list;
}

/** All measures of one output (or reference) against its input. */
inline MaterialCase measureMaterialCase(const MaterialInput& input, const std::vector<float>& output, double ratio,
                                        double rate, long nominalLag)
{
  MaterialCase result;
  // The measured stretch skips the first half second and ends before the shorter signal's end,
  // less the nominal lag, a 1536-sample margin, one spectral frame and a quarter second; e.g. 10 s
  // at 48 kHz with lag 0 ends at 480000 - 1536 - kSpectralSize - 12000.
  const long from = std::lround(0.5 * rate);
  const long to = static_cast<long>(std::min(input.audio.size(), output.size())) - nominalLag - 1536 - kSpectralSize -
                  std::lround(0.25 * rate);
  // Less than one second left: the case stays not done.
  if (to - from < static_cast<long>(rate))
    return result;
  // Runs first because the lag it finds aligns the modulation, burst and achieved-shift measures;
  // lagWander works from the nominal lag instead.
  result.spectral = alignedSpectralSar(input.audio, output, ratio, from, to, nominalLag);
  result.modulation = addedModulation(input.audio, output, ratio, rate, from, to, result.spectral.lag);
  result.bursts = highFrequencyBursts(input.audio, output, ratio, rate, from, to, result.spectral.lag);
  result.wander = lagWander(input.audio, output, ratio, rate, from, to, nominalLag);
  if (!input.hits.empty())
    result.onsets = drumOnsets(input.audio, output, input.hits, rate, nominalLag);
  result.achievedCents = achievedShiftCents(input.audio, output, rate, from, to, result.spectral.lag);
  result.done = true;
  return result;
}

// Measures every shifter, and the bent rendering as an ideal column, on every material at every
// shift, writes each case to CSV, then tabulates the worst value over the shifts per material and
// column.
inline void measureMaterial(Report& report, const MaterialContext& context)
{
  const double rate = 48000;
  std::string problem;
  auto t0 = std::chrono::steady_clock::now();
  const auto material = makeMaterial(rate, context, problem);
  std::fprintf(stderr, "material made in %.1f s\n",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  if (material.empty())
  {
    report.csv("material,skipped,\"" + problem + "\"");
    report.markdown("\nMaterial skipped: " + problem + "\n");
    return;
  }
  const int columns = kShifterCount + 1; // the shifters, then the bent rendering (ideal reference)
  // Jobs are ordered material, then column, then shift; e.g. with 3 shifters and 4 shifts, columns
  // = 4, perMaterial = 16, and job 21 is m = 1, s = 1, c = 1.
  const size_t perMaterial = static_cast<size_t>(columns * context.shiftCount);
  std::vector<MaterialCase> cases(material.size() * perMaterial);
  runParallel(cases.size(), [&](size_t job) {
    const size_t m = job / perMaterial;
    const int s = static_cast<int>(job % perMaterial) / context.shiftCount,
              c = static_cast<int>(job % perMaterial) % context.shiftCount;
    const double cents = context.shiftsCents[c];
    // The ideal column compares the bent rendering with the plain one at the exact ratio
    // 2^(cents/1200) (about 1.0595 for +100 cents), with no lag.
    if (s == kShifterCount)
    {
      if (!material[m].bent.empty() && !material[m].bent[static_cast<size_t>(c)].empty())
        cases[job] = measureMaterialCase(material[m], material[m].bent[static_cast<size_t>(c)],
                                         std::pow(2.0, cents / 1200), rate, 0);
      return;
    }
    auto shifter = makeShifter(s);
    // setup.first is the count of priming blocks handed to render; setup.second is the click
    // latency, used as the nominal lag.
    auto setup = context.setup(s, rate, c);
    const auto output = render(*shifter, material[m].audio, rate, cents, pluginBlock(rate), 2, &setup.first);
    cases[job] = measureMaterialCase(material[m], output, shifter->requestedRatio(), rate, setup.second);
    // hasLag records whether the shifter reported its lag at all; only then are lagMean and
    // lagMost meaningful.
    cases[job].hasLag = shifter->wetLag(cases[job].lagMean, cases[job].lagMost);
  });

  std::vector<std::string> header = {"material"};
  for (int s = 0; s < kShifterCount; ++s)
    header.push_back(makeShifter(s)->name());
  header.push_back("ideal: the piece rendered with pitch bend");
  // Maps a column index to its header name, skipping the leading "material" entry.
  auto columnName = [&](int s) { return header[static_cast<size_t>(s + 1)]; };

  report.csv("shifter,material,cents,spectral_sar_db,lag_samples,mod_2_4_db,mod_4_8_db,mod_8_16_db,mod_16_40_db,"
             "hf_bursts,hf_worst_excess_db,onset_median_ms,onset_spread_ms,pre_echo_median_db,pre_echo_max_db,"
             "rise_median_ms,hits,achieved_cents,wet_lag_mean_samples,wet_lag_most_samples,lag_median_ms,lag_p10_ms,"
             "lag_p90_ms,lag_most_ms,lag_windows");
  std::vector<std::vector<std::string>> sarRows, modulationRows, burstRows, drumRows, achievedRows, lagRows, wanderRows;
  const char* drumMeasures[] = {"onset lag, median (range over the shifts)", "onset spread, 10th to 90th percentile",
                                "pre-echo against the input, median over hits", "pre-echo against the input, worst hit",
                                "rise time (10-90 %) against the input, median"};
  // One row per drum measure, each starting with its label; values are appended only for materials
  // with hits.
  std::vector<std::vector<std::string>> drums(5);
  for (int i = 0; i < 5; ++i)
    drums[static_cast<size_t>(i)].push_back(drumMeasures[i]);
  for (size_t m = 0; m < material.size(); ++m)
  {
    std::vector<std::string> sarRow{material[m].name}, modulationRow{material[m].name}, burstRow{material[m].name},
      achievedRow{material[m].name}, wanderRow{material[m].name};
    for (int s = 0; s < columns; ++s)
    {
      // Starting values are sentinels that the first done case replaces through min or max; e.g.
      // sar starts at 1e9, so the minimum gives the worst (lowest) ratio.
      double wanderSpread = 0, wanderMost = 0, wanderLow = 1e9, wanderHigh = -1e9;
      int wanderWindows = 1 << 30;
      double sar = 1e9, spreadWorst = 0, preMedian = -300, preMax = -300, rise = -1e9, lagLow = 1e9, lagHigh = -1e9;
      std::array<double, kModulationBandCount> modulation;
      modulation.fill(-300);
      int bursts = 0;
      double excess = -300;
      bool any = false;
      std::array<double, kPitchCount> worstAchieved{};
      // -1 marks a pitch that no done shift matched; it prints as "-".
      worstAchieved.fill(-1);
      double lagMean = -1e9, lagMost = -1e9;
      bool hasLag = false;
      for (int c = 0; c < context.shiftCount; ++c)
      {
        // Same layout as the job index in runParallel: material, then column, then shift.
        const MaterialCase& k = cases[m * perMaterial + static_cast<size_t>(s * context.shiftCount + c)];
        if (!k.done)
          continue;
        any = true;
        // Every done case gets its own CSV line before aggregation; the two wet-lag fields stay
        // empty when the shifter reported no lag.
        report.csv(
          format("\"%s\",\"%s\",%+g,%.2f,%ld,%.1f,%.1f,%.1f,%.1f,%d,%.1f,%.3f,%.3f,%.1f,%.1f,%.3f,%d,%+.2f,%s,%s,%.2f,"
                 "%.2f,%.2f,%.2f,%d",
                 columnName(s).c_str(), material[m].name.c_str(), context.shiftsCents[c], k.spectral.sarDb,
                 k.spectral.lag, k.modulation[0], k.modulation[1], k.modulation[2], k.modulation[3], k.bursts.bursts,
                 k.bursts.worstExcessDb, k.onsets.medianLagMs, k.onsets.spreadMs, k.onsets.preEchoMedianDb,
                 k.onsets.preEchoMaxDb, k.onsets.riseMedianMs, k.onsets.hits, k.achievedCents,
                 k.hasLag ? format("%.1f", k.lagMean).c_str() : "", k.hasLag ? format("%.1f", k.lagMost).c_str() : "",
                 k.wander.medianMs, k.wander.lowMs, k.wander.highMs, k.wander.mostMs, k.wander.windows));
        const double deviation = std::fabs(k.achievedCents - context.shiftsCents[c]);
        // A shift counts for pitch p when its magnitude equals kPitches[p], so +15 and -15 share
        // one column; e.g. a request of -15 that achieved -14.2 gives a deviation of 0.8. Shifts
        // not in kPitches stay out of this table.
        for (size_t p = 0; p < kPitchCount; ++p)
          if (std::fabs(std::fabs(context.shiftsCents[c]) - kPitches[p]) < 1e-9)
            worstAchieved[p] = std::max(worstAchieved[p], deviation);
        if (k.hasLag)
        {
          lagMean = std::max(lagMean, k.lagMean);
          lagMost = std::max(lagMost, k.lagMost);
          hasLag = true;
        }
        sar = std::min(sar, k.spectral.sarDb);
        wanderSpread = std::max(wanderSpread, k.wander.highMs - k.wander.lowMs);
        wanderMost = std::max(wanderMost, k.wander.mostMs);
        wanderLow = std::min(wanderLow, k.wander.medianMs);
        wanderHigh = std::max(wanderHigh, k.wander.medianMs);
        wanderWindows = std::min(wanderWindows, k.wander.windows);
        for (int b = 0; b < kModulationBandCount; ++b)
          modulation[static_cast<size_t>(b)] =
            std::max(modulation[static_cast<size_t>(b)], k.modulation[static_cast<size_t>(b)]);
        bursts = std::max(bursts, k.bursts.bursts);
        excess = std::max(excess, k.bursts.worstExcessDb);
        spreadWorst = std::max(spreadWorst, k.onsets.spreadMs);
        preMedian = std::max(preMedian, k.onsets.preEchoMedianDb);
        preMax = std::max(preMax, k.onsets.preEchoMaxDb);
        rise = std::max(rise, k.onsets.riseMedianMs);
        lagLow = std::min(lagLow, k.onsets.medianLagMs);
        lagHigh = std::max(lagHigh, k.onsets.medianLagMs);
      }
      // No done case in this column: a dash in every table, including the drum table for drum
      // pieces, and no lag row.
      if (!any)
      {
        achievedRow.push_back("-");
        sarRow.push_back("-");
        modulationRow.push_back("-");
        burstRow.push_back("-");
        wanderRow.push_back("-");
        if (!material[m].hits.empty())
          for (auto& row : drums)
            row.push_back("-");
        continue;
      }
      sarRow.push_back(format("%.1f dB", sar));
      std::string achieved;
      for (size_t p = 0; p < kPitchCount; ++p)
        achieved += (p ? " / " : "") + (worstAchieved[p] < 0 ? std::string("-") : format("%.2f", worstAchieved[p]));
      achievedRow.push_back(achieved);
      if (hasLag)
        lagRows.push_back(
          {material[m].name, format("%.2f ms", lagMean * 1000 / rate), format("%.2f ms", lagMost * 1000 / rate)});
      modulationRow.push_back(
        format("%.0f / %.0f / %.0f / %.0f", modulation[0], modulation[1], modulation[2], modulation[3]));
      burstRow.push_back(format("%d (%+.1f dB)", bursts, excess));
      wanderRow.push_back(format("%.2f ms (%.1f ms); median %+.2f to %+.2f ms; %d", wanderSpread, wanderMost, wanderLow,
                                 wanderHigh, wanderWindows));
      if (!material[m].hits.empty())
      {
        drums[0].push_back(format("%.2f to %.2f ms", lagLow, lagHigh));
        drums[1].push_back(format("%.2f ms", spreadWorst));
        drums[2].push_back(format("%+.1f dB", preMedian));
        drums[3].push_back(format("%+.1f dB", preMax));
        drums[4].push_back(format("%+.2f ms", rise));
      }
    }
    sarRows.push_back(sarRow);
    achievedRows.push_back(achievedRow);
    modulationRows.push_back(modulationRow);
    burstRows.push_back(burstRow);
    wanderRows.push_back(wanderRow);
  }
  report.table("#### Real material at 48 kHz: spectral signal-to-artifact ratio (worst over the shifts)", header,
               sarRows);
  report.table("#### Real material: achieved shift, cents from the request at Pitch 5 / 15 / 25 (worst of up and "
               "down)",
               header, achievedRows);
  // Its own three-column header, as lagRows holds one row per material and column that reported a
  // lag.
  report.table("#### Real material: how far our wet voice lags behind its one block (worst over the shifts)",
               {"material", "mean lag", "most lag"}, lagRows);
  report.table(
    "#### Real material: added amplitude modulation in dB, 2-4 / 4-8 / 8-16 / 16-40 Hz (worst over the shifts)", header,
    modulationRows);
  report.table(
    "#### Lag of the wet voice beyond its click latency, from band envelopes: 10th to 90th percentile spread "
    "(largest deviation); median (range over the shifts); stretches measured (fewest over the shifts)",
    header, wanderRows);
  // The first header cell is relabelled for the drum table only, then restored for the bursts
  // table.
  header[0] = "drum groove (2 kHz high-passed onsets)";
  report.table("#### Drum hits (worst over the shifts)", header, drums);
  header[0] = "material";
  report.table("#### Bursts of high-frequency energy: count (largest excess over the input), worst over the shifts",
               header, burstRows);
  // An empty CSV line ends the section.
  report.csv("");
}

// Feeds 20 s of Gaussian noise at 44.1 and 48 kHz through every shifter at every shift, measures
// the average spectral response, writes each case to CSV and tabulates the largest deviation over
// the shifts.
inline void measureNoiseResponse(Report& report, const MaterialContext& context)
{
  const double rates[] = {44100, 48000};
  const int seconds = 20;
  std::vector<NoiseResponse> results(2 * kShifterCount * static_cast<size_t>(context.shiftCount));
  std::vector<std::vector<float>> noise(2);
  for (int r = 0; r < 2; ++r)
  {
    // A fresh generator and distribution with the same seed for each rate, so the 44.1 kHz noise
    // is the first 882000 samples of the 48 kHz noise.
    std::mt19937 random(11);
    std::normal_distribution<float> gauss(0.0f, 0.1f);
    noise[static_cast<size_t>(r)].resize(static_cast<size_t>(seconds * rates[r]));
    for (float& v : noise[static_cast<size_t>(r)])
      v = gauss(random);
  }
  runParallel(results.size(), [&](size_t job) {
    // Jobs are ordered rate, then shifter, then shift, matching the index used at the tables; e.g.
    // with 3 shifters and 4 shifts, job 17 is r = 1, s = 1, c = 1.
    const int r = static_cast<int>(job) / (kShifterCount * context.shiftCount);
    const int s = static_cast<int>(job / static_cast<size_t>(context.shiftCount)) % kShifterCount;
    const int c = static_cast<int>(job % static_cast<size_t>(context.shiftCount));
    auto shifter = makeShifter(s);
    auto setup = context.setup(s, rates[r], c);
    const auto& x = noise[static_cast<size_t>(r)];
    const auto y = render(*shifter, x, rates[r], context.shiftsCents[c], pluginBlock(rates[r]), 2, &setup.first);
    // Same stretch of both; the average spectra need no alignment beyond the latency.
    std::vector<float> aligned(y.begin() + std::min<long>(setup.second, static_cast<long>(y.size())), y.end());
    // Analyses from one second in to half a second before the end of the aligned output.
    results[job] = noiseResponse(x, aligned, shifter->requestedRatio(), rates[r], std::lround(1.0 * rates[r]),
                                 static_cast<long>(aligned.size()) - std::lround(0.5 * rates[r]));
  });
  report.csv("shifter,rate,cents,response_at_20k_db,worst_below_db,worst_below_at_hz");
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < 2; ++r)
  {
    std::vector<std::string> row{format("%g kHz", rates[r] / 1000)};
    for (int s = 0; s < kShifterCount; ++s)
    {
      double at20k = 0, worst = 0, worstHz = 0;
      for (int c = 0; c < context.shiftCount; ++c)
      {
        const NoiseResponse& n = results[static_cast<size_t>((r * kShifterCount + s) * context.shiftCount + c)];
        report.csv(format("\"%s\",%g,%+g,%.2f,%.2f,%.0f", makeShifter(s)->name().c_str(), rates[r],
                          context.shiftsCents[c], n.at20kDb, n.worstBelowDb, n.worstBelowAtHz));
        // Keeps the signed value of largest magnitude; with every value zero the cell stays 0.
        if (std::fabs(n.at20kDb) > std::fabs(at20k))
          at20k = n.at20kDb;
        if (std::fabs(n.worstBelowDb) > std::fabs(worst))
        {
          worst = n.worstBelowDb;
          worstHz = n.worstBelowAtHz;
        }
      }
      row.push_back(format("%+.2f dB at 20 kHz; %+.2f dB at %.0f Hz", at20k, worst, worstHz));
    }
    rows.push_back(row);
  }
  std::vector<std::string> header = {"rate"};
  for (int s = 0; s < kShifterCount; ++s)
    header.push_back(makeShifter(s)->name());
  report.table("#### Response to white noise (Welch, Hann 4096; worst over the shifts): at 20 kHz, and the largest "
               "sixth-octave deviation from 40 Hz to 19.8 kHz",
               header, rows);
  report.csv("");
}

}
} // namespace kelvo::quality
