// Quality of the pitch shifters side by side, each streamed as the plug-in runs ours (stereo, blocks of 512 at 44.1
// and 48 kHz, 1024 at 96 kHz), at +-5, +-15 and +-25 cents; the tables give the worst of the six.
//
// Sections: checks of the measures on known cases; clicks (latency, pre-echo, spread) at every rate; steady tones at
// 48 kHz and low notes at 44.1, 48 and 96 kHz, with their partials in spread phases and all in phase (pitch error,
// strict and per-segment signal-to-artifact ratio, the shift the output carries); a tone under noise bursts; real material rendered at bench time (see Material.h and MaterialMeasures.h); the response to
// white noise; CPU. Prints CSV, then Markdown tables; with --out DIR also writes DIR/quality.csv and
// DIR/quality.md. --sections a,b,... runs only the named sections (checks, click, steady, low, bursts, material,
// noise, cpu). Asserts nothing.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "MaterialSections.h"
#include "Parallel.h"
#include "QualityMeasures.h"
#include "Report.h"
#include "Shifters.h"

using namespace kelvo::quality;

namespace {

// The six requested shifts in cents. Every per-shift array below uses this order, and achievedCell
// groups the shifts by absolute value against kPitches, so +15 and -15 share one entry.
const double kShiftsCents[] = {5, -5, 15, -15, 25, -25};
// Must equal the length of kShiftsCents, because every job index below is split by it.
constexpr int kShiftCount = 6;
// ClickTable's middle dimension and the rate lists passed to measureTones hold indices into this
// array, not rates.
const double kRates[] = {44100, 48000, 96000};
constexpr int kRateCount = 3;
// measureBursts reads click results at this index, so it must keep pointing at 48000 if kRates is
// reordered.
constexpr int kRate48 = 1; // index of 48 kHz in kRates

// Steady signals: 7 s, measured on the 5 s from 1.5 s of output (every peer's latency is far below 1.5 s).
constexpr double kSteadySeconds = 7.0, kWindowStart = 1.5, kWindowSeconds = 5.0;

// One test tone: the partials synthesise sums, the phase law it uses for them, and the label that
// names its rows in the CSV and the tables.
struct Signal
{
  std::string name;
  std::vector<Partial> partials;
  bool extra = false; // beyond the list the targets are set for
  // Spread by default; inPhase and the sawtooth and pulse entries override it.
  Phases phases = Phases::spread;
};

/** The signal again with every partial in sine phase (a sharp edge every period), named so. */
Signal inPhase(const Signal& signal)
{
  // Works on a copy, so the spread-phase original stays in the list beside its in-phase variant.
  Signal copy = signal;
  copy.name += ", in phase";
  copy.phases = Phases::sine;
  return copy;
}

// Builds the signals measured at 48 kHz. The list holds six sines, a harmonic tone, a chord, a
// triad and an inharmonic tone, then in-phase copies of every multi-partial tone, then sawtooths
// and pulse trains on three roots.
std::vector<Signal> steadySignals()
{
  std::vector<Signal> list;
  // Each sine is one partial at amplitude 0.5, named by the integer part of its frequency.
  for (double hz : {60.0, 110.0, 440.0, 1000.0, 4000.0, 12000.0})
    list.push_back({"sine " + std::to_string(static_cast<int>(hz)) + " Hz", {{hz, 0.5}}, false});
  list.push_back({"harmonic 220 Hz (20 partials, 1/k)", harmonicTone(220, 20, 0.3), false});
  auto chord = harmonicTone(220, 10, 0.2);
  // E4 is seven semitones above A3: 220·2^(7/12) ≈ 329.6 Hz, so the chord holds 20 partials.
  const auto e4 = harmonicTone(220 * std::pow(2.0, 7.0 / 12), 10, 0.2);
  chord.insert(chord.end(), e4.begin(), e4.end());
  list.push_back({"chord A3+E4 (10 partials each)", chord, false});
  auto triad = harmonicTone(220, 8, 0.15);
  for (double semitones : {4.0, 7.0})
  {
    // C#4 and E4 sit 4 and 7 semitones up, about 277.2 and 329.6 Hz, so the triad holds 24
    // partials.
    const auto note = harmonicTone(220 * std::pow(2.0, semitones / 12), 8, 0.15);
    triad.insert(triad.end(), note.begin(), note.end());
  }
  list.push_back({"triad A3+C#4+E4 (8 partials each)", triad, false});
  std::vector<Partial> piano;
  for (int k = 1; k <= 20; ++k)
    piano.push_back({110.0 * k * std::sqrt(1 + 0.0004 * k * k), 0.3 / k});
  list.push_back({"inharmonic 110 Hz (piano-like)", piano, false});
  // Every tone of more than one partial once more with its partials in phase.
  const size_t spread = list.size();
  // The loop stops at spread, the list size taken before it starts, so it visits only the original
  // entries and never the copies it appends. Single sines are skipped because one partial has no
  // relative phase.
  for (size_t i = 0; i < spread; ++i)
    if (list[i].partials.size() > 1)
      list.push_back(inPhase(list[i]));
  // Bright tones as synthesisers and glottal pulses make them: every harmonic up to 5 kHz.
  for (double hz : {82.4, 110.0, 220.0})
  {
    // Each root gets two entries that differ in bandLimitedTone's level and last argument and in
    // the phase law they carry.
    list.push_back({format("sawtooth %g Hz (1/k to 5 kHz, sine phase)", hz), bandLimitedTone(hz, 5000, 0.3, false),
                    false, Phases::sine});
    list.push_back({format("pulse train %g Hz (1/sqrt(k) to 5 kHz, cosine phase)", hz),
                    bandLimitedTone(hz, 5000, 0.03, true), false, Phases::cosine});
  }
  return list;
}

// Builds five low fundamentals from 31 to 55 Hz. Each gets a sine, an 8-partial tone, that tone in
// phase, and a sawtooth up to 2 kHz, giving 20 signals in total.
std::vector<Signal> lowSignals()
{
  std::vector<Signal> list;
  for (double hz : {31.0, 41.2, 46.0, 49.0, 55.0})
  {
    const std::string frequency = format("%g Hz", hz);
    list.push_back({"sine " + frequency, {{hz, 0.5}}, false});
    list.push_back({"tone " + frequency + " (8 partials, 1/k)", harmonicTone(hz, 8, 0.3), false});
    // list.back() is the 8-partial tone pushed on the line above, so each group of four keeps this
    // order.
    list.push_back(inPhase(list.back()));
    list.push_back({"sawtooth " + frequency + " (1/k to 2 kHz, sine phase)", bandLimitedTone(hz, 2000, 0.3, false),
                    false, Phases::sine});
  }
  return list;
}

/** Material that keeps a shifter busy: two alternating chords with noise and a click every half second. */
std::vector<float> busySignal(int seconds, double sampleRate)
{
  // A fixed seed, so every run and every shifter gets the same noise.
  std::mt19937 random(7);
  std::normal_distribution<float> noise(0.0f, 0.02f);
  // Samples per half second, truncated: 24000 at 48 kHz.
  const int half = static_cast<int>(sampleRate / 2);
  // A whole number of halves, so the loop fills the buffer exactly. For example, 20 s at 48 kHz is
  // 40 halves, or 960000 samples.
  const int length = seconds * 2 * half;
  std::vector<float> out(static_cast<size_t>(length), 0.0f);
  for (int start = 0; start < length; start += half)
  {
    // Even halves use a 261.6 Hz root and odd halves 196 Hz; each adds a fifth above at 1.5 times
    // the root, at a lower level.
    const double root = (start / half) % 2 ? 196.0 : 261.6;
    std::vector<Partial> partials = harmonicTone(root, 8, 0.15);
    const auto fifth = harmonicTone(root * 1.5, 8, 0.1);
    partials.insert(partials.end(), fifth.begin(), fifth.end());
    const auto part = synthesise(partials, sampleRate, half);
    for (size_t i = 0; i < part.size(); ++i)
      out[static_cast<size_t>(start) + i] = part[i] + noise(random);
    // The click is 0.8 added to the first sample of each half, on top of the chord and the noise.
    out[static_cast<size_t>(start)] += 0.8f;
  }
  return out;
}

// Builds a whole shifter only to read its name. makeShifter honours KELVO_BENCH_SHIFTERS, so
// skipped shifters show with "(skipped)".
std::string shifterName(int index) { return makeShifter(index)->name(); }

// Returns the given first label followed by one column per shifter, in makeShifter index order,
// matching the order of every row's cells.
std::vector<std::string> shifterHeader(const std::string& first)
{
  std::vector<std::string> header{first};
  for (int s = 0; s < kShifterCount; ++s)
    header.push_back(shifterName(s));
  return header;
}

// %g keeps the label short: 44100 gives "44.1 kHz" and 96000 gives "96 kHz".
std::string rateName(double rate) { return format("%g kHz", rate / 1000); }

// ---- Clicks: latency, pre-echo and spread, and the priming each peer needs, per shifter, rate and shift.

struct ClickCase
{
  // Starts at 2, render's lowest count; render overwrites it with the count it settled on.
  int priming = 2;
  // Samples from the impulse to its arrival in the output.
  int latency = 0;
  ClickResult click;
};

using ClickTable = std::vector<std::vector<std::vector<ClickCase>>>; // [shifter][rate][shift]

// Measures clicks. Each job streams a two-second impulse through one shifter at one rate and
// shift, then records the priming render needed and the latency. The returned table supplies
// priming and latency to every later section.
ClickTable measureClicks(Report& report)
{
  // The table is fully sized before the parallel jobs, so each job writes only its own cell and
  // nothing is resized concurrently.
  ClickTable table(kShifterCount, std::vector<std::vector<ClickCase>>(kRateCount, std::vector<ClickCase>(kShiftCount)));
  runParallel(kShifterCount * kRateCount * kShiftCount, [&](size_t job) {
    // The job index is (s·kRateCount + r)·kShiftCount + c. For example, job 25 gives s = 25/18 =
    // 1, r = (25/6)%3 = 1 and c = 25%6 = 1.
    const int s = static_cast<int>(job) / (kRateCount * kShiftCount),
              r = static_cast<int>(job / kShiftCount) % kRateCount, c = static_cast<int>(job % kShiftCount);
    const double rate = kRates[r];
    auto shifter = makeShifter(s);
    // Two seconds of silence with a unit impulse at sample rate (one second in), so arrival minus
    // rate is the latency.
    std::vector<float> click(static_cast<size_t>(2 * rate), 0.0f);
    click[static_cast<size_t>(rate)] = 1.0f;
    ClickCase& result = table[static_cast<size_t>(s)][static_cast<size_t>(r)][static_cast<size_t>(c)];
    // render starts from result.priming (2) and doubles the count until the shifter's output queue
    // never runs dry (or reaches 64). It writes back the count used, which later sections reuse.
    const auto output = render(*shifter, click, rate, kShiftsCents[c], pluginBlock(rate), 2, &result.priming);
    result.click = measureClick(output, rate);
    // The impulse sits at sample static_cast<int>(rate), so subtracting that turns the arrival
    // index into a delay in samples.
    result.latency = result.click.arrival - static_cast<int>(rate);
  });
  report.csv("shifter,rate,cents,priming_blocks,latency_samples,pre_echo_db,spread_ms");
  std::vector<std::vector<std::string>> latencyRows, preEchoRows, spreadRows;
  for (int r = 0; r < kRateCount; ++r)
  {
    std::vector<std::string> latency{"latency at " + rateName(kRates[r])},
      preEcho{"click pre-echo, " + rateName(kRates[r])},
      spread{"click spread (5 % to 95 % of energy), " + rateName(kRates[r])};
    for (int s = 0; s < kShifterCount; ++s)
    {
      // Sentinels beyond any latency, so the first shift sets both ends of the range.
      int lowest = 1 << 30, highest = -(1 << 30);
      // Pre-echo starts at -300 dB; a worst value still at or below -200 dB prints as "none".
      double worstPreEcho = -300, worstSpread = 0;
      for (int c = 0; c < kShiftCount; ++c)
      {
        const ClickCase& k = table[static_cast<size_t>(s)][static_cast<size_t>(r)][static_cast<size_t>(c)];
        report.csv(format("\"%s\",%g,%+g,%d,%d,%.1f,%.3f", shifterName(s).c_str(), kRates[r], kShiftsCents[c],
                          k.priming, k.latency, k.click.preEchoDb, k.click.spreadMs));
        lowest = std::min(lowest, k.latency);
        highest = std::max(highest, k.latency);
        worstPreEcho = std::max(worstPreEcho, k.click.preEchoDb);
        worstSpread = std::max(worstSpread, k.click.spreadMs);
      }
      // Milliseconds per sample at this rate. At 48 kHz a latency of 512 samples reads as 10.7 ms.
      const double ms = 1000.0 / kRates[r];
      // A single figure when all six shifts give the same latency, otherwise the range from lowest
      // to highest.
      latency.push_back(lowest == highest
                          ? format("%d (%.1f ms)", lowest, lowest * ms)
                          : format("%d to %d (%.1f to %.1f ms)", lowest, highest, lowest * ms, highest * ms));
      preEcho.push_back(worstPreEcho <= -200 ? "none" : format("%.1f dB", worstPreEcho));
      spread.push_back(format("%.2f ms", worstSpread));
    }
    latencyRows.push_back(latency);
    preEchoRows.push_back(preEcho);
    spreadRows.push_back(spread);
  }
  // Rows are grouped by measure, then by rate: three latency rows, three pre-echo rows, then three
  // spread rows.
  std::vector<std::vector<std::string>> rows = latencyRows;
  rows.insert(rows.end(), preEchoRows.begin(), preEchoRows.end());
  rows.insert(rows.end(), spreadRows.begin(), spreadRows.end());
  report.table("#### Clicks: latency (samples), pre-echo and spread (worst over the shifts)", shifterHeader("measure"),
               rows);
  // A blank CSV line separates this section's block from the next one's.
  report.csv("");
  return table;
}

// ---- Steady tones and low notes.

struct ToneResult
{
  // The pitch error and signal-to-artifact ratios measureShift returns for the 5 s window.
  ShiftResult shift;
  // The shift achievedShiftCents finds between input and output, compared later with the request.
  double achievedCents = 0;
  // Taken from the shifter after render's last pass; only queued shifters report any.
  int underruns = 0;
};

/** "a / b / c": the largest deviation of the achieved shift from the request at Pitch 5, 15 and 25 (up and down). */
std::string achievedCell(const std::function<double(int c)>& achieved)
{
  // Builds one string with one entry per Pitch, in kPitches order.
  std::string cell;
  for (size_t p = 0; p < kPitchCount; ++p)
  {
    double worst = 0;
    for (int c = 0; c < kShiftCount; ++c)
      if (std::fabs(std::fabs(kShiftsCents[c]) - kPitches[p]) < 1e-9)
        worst = std::max(worst, std::fabs(achieved(c) - kShiftsCents[c]));
    // The separator goes only between entries, giving "a / b / c".
    cell += (p ? " / " : "") + format("%.2f", worst);
  }
  return cell;
}

/** Measures every signal at the given rate indices through every shifter and shift; returns [signal][rate] rows of
 *  worst-case cells. */
void measureTones(Report& report, const std::string& section, const std::string& heading,
                  const std::string& achievedHeading, const std::vector<Signal>& list, const std::vector<int>& rates,
                  const ClickTable& clicks)
{
  // Jobs per signal are rates × shifters × shifts. With the 48 kHz list alone that is 1·8·6 = 48.
  const size_t perSignal = rates.size() * kShifterCount * kShiftCount;
  std::vector<ToneResult> results(list.size() * perSignal);
  runParallel(results.size(), [&](size_t job) {
    // job = g·perSignal + (ri·kShifterCount + s)·kShiftCount + c. The at lambda and the reporting
    // loop below index results the same way. Here r is a kRates index taken from rates, not ri
    // itself.
    const size_t g = job / perSignal, rest = job % perSignal;
    const int r = rates[rest / (kShifterCount * kShiftCount)], s = static_cast<int>(rest / kShiftCount) % kShifterCount,
              c = static_cast<int>(rest % kShiftCount);
    const double rate = kRates[r];
    // Each job synthesises its own 7 s input at its own rate, so jobs share no buffers.
    const auto input = synthesise(list[g].partials, rate, static_cast<int>(kSteadySeconds * rate), list[g].phases);
    auto shifter = makeShifter(s);
    // A local copy, so render can raise it without writing into the click table that other jobs
    // read concurrently.
    int priming = clicks[static_cast<size_t>(s)][static_cast<size_t>(r)][static_cast<size_t>(c)].priming;
    const auto output = render(*shifter, input, rate, kShiftsCents[c], pluginBlock(rate), 2, &priming);
    ToneResult& result = results[job];
    // The window is 5 s from 1.5 s of output. It uses the ratio the shifter stores rather than the
    // request, so rounding inside the shifter does not count as pitch error.
    result.shift = measureShift(output, static_cast<int>(kWindowStart * rate), static_cast<int>(kWindowSeconds * rate),
                                list[g].partials, shifter->requestedRatio(), rate);
    result.underruns = shifter->underruns();
    const int latency = clicks[static_cast<size_t>(s)][static_cast<size_t>(r)][static_cast<size_t>(c)].latency;
    // Both bounds are the measuring window moved back by the click latency. For example, a latency
    // of 512 at 48 kHz gives 72000 − 512 = 71488 and 312000 − 512 = 311488.
    result.achievedCents = achievedShiftCents(input, output, rate, std::lround(kWindowStart * rate) - latency,
                                              std::lround((kWindowStart + kWindowSeconds) * rate) - latency, latency);
  });
  report.csv(
    "section,shifter,signal,rate,cents,pitch_error_cents,strict_sar_db,segment_sar_db,underruns,achieved_cents");
  std::vector<std::vector<std::string>> rows, achievedRows;
  for (size_t g = 0; g < list.size(); ++g)
    for (size_t ri = 0; ri < rates.size(); ++ri)
    {
      const int r = rates[ri];
      // The rate joins the label only when several rates are measured, so the steady table keeps
      // plain names.
      std::vector<std::string> row{list[g].name + (rates.size() > 1 ? ", " + rateName(kRates[r]) : "")};
      std::vector<std::string> achievedRow = row;
      for (int s = 0; s < kShifterCount; ++s)
      {
        // Looks up the result for this signal, rate, shifter and shift c, with the same index
        // layout as the jobs.
        const auto at = [&](int c) -> const ToneResult& {
          return results[g * perSignal + (ri * kShifterCount + static_cast<size_t>(s)) * kShiftCount +
                         static_cast<size_t>(c)];
        };
        achievedRow.push_back(achievedCell([&](int c) { return at(c).achievedCents; }));
        // Takes the worst over the shifts: the largest absolute pitch error and the smallest
        // strict and per-segment ratios. The minima start at 1e9.
        double pitch = 0, strict = 1e9, segment = 1e9;
        for (int c = 0; c < kShiftCount; ++c)
        {
          const ToneResult& t = results[g * perSignal + (ri * kShifterCount + static_cast<size_t>(s)) * kShiftCount +
                                        static_cast<size_t>(c)];
          report.csv(format("%s,\"%s\",\"%s\",%g,%+g,%.6f,%.2f,%.2f,%d,%+.2f", section.c_str(), shifterName(s).c_str(),
                            list[g].name.c_str(), kRates[r], kShiftsCents[c], t.shift.pitchErrorCents,
                            t.shift.strictSarDb, t.shift.segmentSarDb, t.underruns, t.achievedCents));
          pitch = std::max(pitch, std::fabs(t.shift.pitchErrorCents));
          strict = std::min(strict, t.shift.strictSarDb);
          segment = std::min(segment, t.shift.segmentSarDb);
        }
        // The cell shows the strict ratio in bold, the per-segment ratio in brackets, then the
        // pitch error in cents.
        row.push_back(format("**%.1f** (%.1f) dB, %.4f c", strict, segment, pitch));
      }
      rows.push_back(row);
      achievedRows.push_back(achievedRow);
    }
  report.table(heading, shifterHeader("signal"), rows);
  report.table(achievedHeading, shifterHeader("signal"), achievedRows);
  report.csv("");
}

// ---- Checks of the tone measures on known cases.

void checkToneMeasures(Report& report)
{
  // +25 cents is a ratio of 2^(25/1200) ≈ 1.01454, the request every check below measures against.
  const double rate = 48000, ratio = std::pow(2.0, 25.0 / 1200);
  const int length = static_cast<int>(kSteadySeconds * rate), start = static_cast<int>(kWindowStart * rate),
            window = static_cast<int>(kWindowSeconds * rate);
  std::vector<std::vector<std::string>> rows;
  report.csv("check,expected,pitch_error_cents,strict_sar_db,segment_sar_db");
  auto add = [&](const std::string& name, const std::string& expected, const ShiftResult& r) {
    report.csv(format("\"%s\",\"%s\",%.6f,%.2f,%.2f", name.c_str(), expected.c_str(), r.pitchErrorCents, r.strictSarDb,
                      r.segmentSarDb));
    rows.push_back({name, expected, format("%.4f c", r.pitchErrorCents), format("%.1f dB", r.strictSarDb),
                    format("%.1f dB", r.segmentSarDb)});
  };
  const auto tone = harmonicTone(220, 20, 0.3);
  std::vector<Partial> shifted = tone;
  for (Partial& p : shifted)
    p.hz *= ratio;
  // A tone synthesised already at the shifted frequencies must read as a perfect shift.
  add("ideal: harmonic 220 Hz synthesised at +25 cents", "error 0, ratios above 100 dB",
      measureShift(synthesise(shifted, rate, length), start, window, tone, ratio, rate));
  // The same tone left unshifted but measured against +25 cents must show an error of about -25
  // cents.
  add("unshifted harmonic 220 Hz, measured as +25 cents", "error -25 c, strict ratio below 0 dB",
      measureShift(synthesise(tone, rate, length), start, window, tone, ratio, rate));
  // A phase step of 0.1 rad halfway through the window: the strict fit keeps one phase, so each half leaves a residual
  // of about (0.05)^2 of its energy (26 dB); the per-segment fit absorbs a step at a segment boundary.
  const std::vector<Partial> sine{{1000, 0.5}};
  std::vector<float> stepped(static_cast<size_t>(length));
  // At 48 kHz the step falls at 72000 + 240000/2 = 192000, which is 4 s.
  const int middle = start + window / 2;
  for (int i = 0; i < length; ++i)
    stepped[static_cast<size_t>(i)] =
      static_cast<float>(0.5 * std::sin(2 * M_PI * 1000 * ratio * i / rate + (i >= middle ? 0.1 : 0.0)));
  add("sine 1 kHz at +25 cents with a 0.1 rad phase step mid-window",
      "error near 0, strict 26.0 dB, per-segment far higher", measureShift(stepped, start, window, sine, ratio, rate));
  // A low note with a pitch error of 0.01 cent.
  const auto low = harmonicTone(41.2, 8, 0.3);
  std::vector<Partial> off = low;
  for (Partial& p : off)
    p.hz *= ratio * std::pow(2.0, 0.01 / 1200);
  // The extra factor 2^(0.01/1200) puts every partial 0.01 cent above the request, testing how
  // finely a 41.2 Hz fundamental is resolved.
  add("tone 41.2 Hz synthesised 0.01 cent above +25 cents", "error 0.0100 c",
      measureShift(synthesise(off, rate, length), start, window, low, ratio, rate));
  report.table("#### Checks of the tone measures (48 kHz, 5 s window)",
               {"case", "expected", "pitch error", "strict ratio", "per-segment ratio"}, rows);
  report.csv("");
}

/** The material measures on known cases. */
void checkMaterialMeasures(Report& report)
{
  const double rate = 48000, ratio = std::pow(2.0, 25.0 / 1200);
  const int length = static_cast<int>(8 * rate);
  // The measured span runs from 0.5 s to 1 s before the end: samples 24000 to 336000 at 48 kHz.
  const long from = static_cast<long>(0.5 * rate), to = length - static_cast<long>(1.0 * rate);
  std::vector<std::vector<std::string>> rows;
  report.csv("check,expected,measured");
  auto add = [&](const std::string& name, const std::string& expected, const std::string& measured) {
    report.csv("\"" + name + "\",\"" + expected + "\",\"" + measured + "\"");
    rows.push_back({name, expected, measured});
  };
  const auto tone = harmonicTone(220, 20, 0.3);
  std::vector<Partial> shifted = tone;
  for (Partial& p : shifted)
    p.hz *= ratio;
  const auto x = synthesise(tone, rate, length), ideal = synthesise(shifted, rate, length);
  add("spectral ratio: harmonic 220 Hz against itself synthesised at +25 cents", "high (the method's ceiling)",
      format("%.1f dB", alignedSpectralSar(x, ideal, ratio, from, to, 0).sarDb));
  add("spectral ratio: harmonic 220 Hz unshifted, measured as +25 cents", "low",
      format("%.1f dB", alignedSpectralSar(x, x, ratio, from, to, 0).sarDb));
  // Amplitude modulation of 10 % at 6 Hz: (0.1)^2 / 2 of the unit mean, -23.0 dB, in the 4-8 Hz band.
  std::vector<float> modulated(ideal.size());
  for (size_t i = 0; i < ideal.size(); ++i)
    modulated[i] = ideal[i] * static_cast<float>(1 + 0.1 * std::sin(2 * M_PI * 6 * static_cast<double>(i) / rate));
  // m holds four dB values, printed in the order addedModulation returns them.
  auto m = addedModulation(x, modulated, ratio, rate, from, to, 0);
  add("added modulation: 10 % at 6 Hz on the ideal", "-23.0 dB at 4-8 Hz, far lower elsewhere",
      format("%.1f / %.1f / %.1f / %.1f dB", m[0], m[1], m[2], m[3]));
  m = addedModulation(x, ideal, ratio, rate, from, to, 0);
  add("added modulation: the ideal", "very low", format("%.1f / %.1f / %.1f / %.1f dB", m[0], m[1], m[2], m[3]));
  // Clicks every 250 ms in noise, then the same delayed by 480 samples with one hit 48 samples late.
  std::vector<float> hitsIn(static_cast<size_t>(length), 0.0f);
  std::mt19937 random(5);
  std::normal_distribution<float> noise(0.0f, 0.3f);
  std::vector<double> hits;
  // Hits at 0.5, 0.75, … up to 7.25 s, 28 onsets in all. Each is 2400 samples (50 ms) of noise
  // decaying with a time constant of 300 samples.
  for (double t = 0.5; t < 7.5; t += 0.25)
  {
    hits.push_back(t);
    for (int i = 0; i < 2400; ++i)
      hitsIn[static_cast<size_t>(t * rate) + static_cast<size_t>(i)] +=
        noise(random) * std::exp(static_cast<float>(-i) / 300.0f);
  }
  std::vector<float> hitsOut(hitsIn.size(), 0.0f);
  // The whole signal is delayed by 480 samples (10 ms at 48 kHz); the last 480 input samples are
  // dropped.
  for (size_t i = 0; i + 480 < hitsIn.size(); ++i)
    hitsOut[i + 480] = hitsIn[i];
  const auto onsets = drumOnsets(hitsIn, hitsOut, hits, rate, 480);
  add("drum onsets: noise hits delayed by 480 samples", "lag 10.00 ms, spread 0, pre-echo 0 dB",
      format("lag %.2f ms, spread %.2f ms, pre-echo %+.1f dB (worst %+.1f dB), rise %+.2f ms", onsets.medianLagMs,
             onsets.spreadMs, onsets.preEchoMedianDb, onsets.preEchoMaxDb, onsets.riseMedianMs));
  const auto aligned = alignedSpectralSar(hitsIn, hitsOut, 1.0, from, to, 200);
  add("spectral ratio: the noise hits delayed by 480 samples, unshifted, searched from 200", "lag 480, high",
      format("%.1f dB, lag %ld", aligned.sarDb, aligned.lag));
  auto wander = lagWander(hitsIn, hitsOut, 1.0, rate, from, to, 480);
  add("lag wander: the noise hits delayed by 480 samples, nominal 480", "0 ms everywhere",
      format("spread %.2f ms (most %.2f ms), median %+.2f ms, %d stretches", wander.highMs - wander.lowMs,
             wander.mostMs, wander.medianMs, wander.windows));
  // The same with every hit from 4 s on a further 240 samples (5 ms) late.
  std::vector<float> stepped(hitsIn.size(), 0.0f);
  // Samples from 3.9 s on land 720 later instead of 480. 3.9 s lies between the hits at 3.75 and
  // 4.0 s, after the first one has decayed, so each hit from 4 s on is 240 samples (5 ms) later.
  for (size_t i = 0; i + 720 < hitsIn.size(); ++i)
    stepped[i + (i >= static_cast<size_t>(3.9 * rate) ? 720 : 480)] = hitsIn[i];
  wander = lagWander(hitsIn, stepped, 1.0, rate, from, to, 480);
  add("lag wander: the hits 5 ms later from 4 s on, nominal 480", "spread 5 ms, most 5 ms",
      format("spread %.2f ms (most %.2f ms), median %+.2f ms, %d stretches", wander.highMs - wander.lowMs,
             wander.mostMs, wander.medianMs, wander.windows));
  std::vector<float> burst = hitsOut;
  // 200 samples alternating ±0.1 form a tone at Nyquist lasting 200/48000 ≈ 4.2 ms. It starts at
  // 3.1 s, between the hits at 3.0 and 3.25 s.
  for (int i = 0; i < 200; ++i)
    burst[static_cast<size_t>(3.1 * rate) + static_cast<size_t>(i)] += 0.1f * static_cast<float>(i % 2 ? 1 : -1);
  const auto bursts = highFrequencyBursts(hitsIn, burst, 1.0, rate, from, to, 480);
  add("high-frequency bursts: one 4 ms burst at Nyquist added between hits", "1 burst",
      format("%d (%+.1f dB)", bursts.bursts, bursts.worstExcessDb));
  // The input against itself at ratio 1 should read 0 dB everywhere.
  const auto response = noiseResponse(hitsIn, hitsIn, 1.0, rate, from, to);
  add("noise response: the input against itself", "0 dB",
      format("%+.2f dB at 20 kHz, %+.2f dB worst", response.at20kDb, response.worstBelowDb));
  // The achieved shift on tones whose partials are in phase up to Nyquist, ideally shifted and not at all.
  const int toneLength = static_cast<int>(4 * rate);
  // Runs once for a sawtooth and once for a pulse train at 41.2 Hz, with partials up to 0.5·rate
  // (24 kHz).
  for (const bool pulse : {false, true})
  {
    const auto partials = bandLimitedTone(41.2, 0.5 * rate, pulse ? 0.03 : 0.3, pulse);
    const Phases phases = pulse ? Phases::cosine : Phases::sine;
    const std::string name = pulse ? "pulse train 41.2 Hz (cosine phase)" : "sawtooth 41.2 Hz (sine phase)";
    const auto plain = synthesise(partials, rate, toneLength, phases);
    for (const double cents : {25.0, -5.0})
    {
      std::vector<Partial> moved = partials;
      // Every partial is scaled by 2^(cents/1200); +25 and -5 cover both directions of shift.
      for (Partial& p : moved)
        p.hz *= std::pow(2.0, cents / 1200);
      add("achieved shift: " + name + " synthesised at " + format("%+g", cents) + " cents", format("%+.2f", cents),
          format("%+.2f",
                 achievedShiftCents(plain, synthesise(moved, rate, toneLength, phases), rate, 0, toneLength, 0)));
    }
    add("achieved shift: " + name + ", unshifted", "+0.00",
        format("%+.2f", achievedShiftCents(plain, plain, rate, 0, toneLength, 0)));
  }
  report.table("#### Checks of the material measures (48 kHz)", {"case", "expected", "measured"}, rows);
  report.csv("");
}

// ---- A sustained tone under short noise bursts: the fit of the tone alone between the bursts.

void measureBursts(Report& report, const ClickTable& clicks)
{
  const double rate = 48000;
  const int length = static_cast<int>(kSteadySeconds * rate);
  // A 110 Hz tone of 20 partials at a low level, well under the bursts, which reach ±1.
  const auto tone = harmonicTone(110, 20, 0.03);
  report.csv("shifter,phases,cents,sar_between_bursts_db,achieved_cents");
  std::vector<std::vector<std::string>> rows;
  for (const Phases phases : {Phases::spread, Phases::sine})
  {
    std::vector<float> attacked = synthesise(tone, rate, length, phases);
    std::vector<int> bursts;
    std::mt19937 burstRandom(3);
    std::uniform_real_distribution<float> burstNoise(-1.0f, 1.0f);
    // Bursts start at sample 1000 and repeat every quarter second (12000 samples at 48 kHz), 28 in
    // 7 s. Each is 96 samples of noise decaying with a time constant of 30; at + 100 < length
    // keeps every burst inside the signal.
    for (int at = 1000; at + 100 < length; at += static_cast<int>(rate / 4))
    {
      for (int i = 0; i < 96; ++i)
        attacked[static_cast<size_t>(at + i)] += burstNoise(burstRandom) * std::exp(static_cast<float>(-i) / 30.0f);
      bursts.push_back(at);
    }
    // One slot per shifter and shift, at index s·kShiftCount + c.
    std::vector<double> sar(kShifterCount * kShiftCount), achieved(kShifterCount * kShiftCount);
    runParallel(sar.size(), [&](size_t job) {
      const int s = static_cast<int>(job) / kShiftCount, c = static_cast<int>(job) % kShiftCount;
      auto shifter = makeShifter(s);
      // This shifter's priming and latency at 48 kHz, from the click table.
      const ClickCase& k = clicks[static_cast<size_t>(s)][kRate48][static_cast<size_t>(c)];
      int priming = k.priming;
      const auto output = render(*shifter, attacked, rate, kShiftsCents[c], pluginBlock(rate), 2, &priming);
      std::vector<double> freqs;
      for (const Partial& partial : tone)
        freqs.push_back(partial.hz * shifter->requestedRatio() / rate);
      Fit total;
      for (size_t b = 0; b + 1 < bursts.size(); ++b)
      {
        // Each stretch runs from 576 samples (12 ms) after a burst reaches the output to 480
        // samples (10 ms) before the next one. With 12000 samples between bursts that leaves 10944
        // samples per stretch.
        const int from = bursts[b] + k.latency + 576, to = bursts[b + 1] + k.latency - 480;
        // Stretches before 1.5 s of output or past its end are skipped. Energies are summed across
        // stretches, so the ratio covers them all together rather than averaging per-stretch
        // ratios.
        if (from < static_cast<int>(kWindowStart * rate) || to > static_cast<int>(output.size()))
          continue;
        const Fit part = fitPartials(output, from, to - from, freqs);
        total.fitEnergy += part.fitEnergy;
        total.residualEnergy += part.residualEnergy;
      }
      sar[job] = total.sarDb();
      // Same window and latency alignment as in measureTones.
      achieved[job] = achievedShiftCents(attacked, output, rate, std::lround(kWindowStart * rate) - k.latency,
                                         std::lround((kWindowStart + kWindowSeconds) * rate) - k.latency, k.latency);
    });
    const bool spread = phases == Phases::spread;
    std::vector<std::string> row{spread ? "harmonic 110 Hz under noise bursts every 250 ms, between the bursts"
                                        : "the same, partials in phase"};
    // The second row of each pair holds the achieved shift per Pitch for the same signal.
    std::vector<std::string> achievedRow{row[0] + ": achieved shift, cents from the request at Pitch 5 / 15 / 25"};
    for (int s = 0; s < kShifterCount; ++s)
    {
      // Keeps the smallest ratio over the six shifts.
      double worst = 1e9;
      for (int c = 0; c < kShiftCount; ++c)
      {
        const size_t i = static_cast<size_t>(s * kShiftCount + c);
        report.csv(format("\"%s\",%s,%+g,%.2f,%+.2f", shifterName(s).c_str(), spread ? "spread" : "sine",
                          kShiftsCents[c], sar[i], achieved[i]));
        worst = std::min(worst, sar[i]);
      }
      row.push_back(format("%.1f dB", worst));
      achievedRow.push_back(achievedCell([&](int c) { return achieved[static_cast<size_t>(s * kShiftCount + c)]; }));
    }
    rows.push_back(row);
    rows.push_back(achievedRow);
  }
  report.table("#### A sustained tone under attacks (48 kHz; fit per stretch between bursts)", shifterHeader("signal"),
               rows);
  report.csv("");
}

// ---- CPU: one timed pass per shifter, alone on the machine's time.

void measureCpu(Report& report)
{
  const double rate = 48000;
  const int seconds = 20;
  // Twenty seconds of alternating chords, noise and clicks.
  const auto busy = busySignal(seconds, rate);
  report.csv("shifter,cpu_x_realtime_stereo_48k");
  std::vector<std::string> row{"CPU, x real time (stereo, 48 kHz, one pass of 20 s)"};
  for (int s = 0; s < kShifterCount; ++s)
  {
    auto shifter = makeShifter(s);
    // Shifters are timed one after another, without runParallel, so each runs with no other
    // benchmark work competing.
    const auto begin = std::chrono::steady_clock::now();
    // Runs at +25 cents with no priming pointer. If a queued shifter runs dry, render renders
    // again with more priming, and every pass falls inside the timing.
    render(*shifter, busy, rate, 25, pluginBlock(rate));
    // Elapsed time divided by the signal length is the fraction of real time; 0.05 means 1 s of
    // stereo takes 50 ms.
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    report.csv(format("\"%s\",%.5f", shifterName(s).c_str(), elapsed / seconds));
    row.push_back(format("%.4f", elapsed / seconds));
  }
  report.table("#### CPU", shifterHeader("measure"), {row});
  report.csv("");
}

// Splits on commas into a set. Duplicates collapse, and names that match no section select
// nothing.
std::set<std::string> parseSections(const std::string& text)
{
  std::set<std::string> sections;
  std::stringstream stream(text);
  for (std::string name; std::getline(stream, name, ',');)
    sections.insert(name);
  return sections;
}

} // namespace

int main(int argc, char** argv)
{
  std::string outDirectory;
  // By default every section runs.
  std::set<std::string> sections = parseSections("checks,click,steady,low,bursts,material,noise,cpu");
  for (int i = 1; i < argc; ++i)
  {
    // An option without its value, or any other argument, prints the usage and exits with 2.
    if (!std::strcmp(argv[i], "--out") && i + 1 < argc)
      outDirectory = argv[++i];
    else if (!std::strcmp(argv[i], "--sections") && i + 1 < argc)
      sections = parseSections(argv[++i]);
    else
    {
      std::fprintf(stderr, "usage: %s [--out DIR] [--sections checks,click,steady,low,bursts,material,noise,cpu]\n",
                   argv[0]);
      return 2;
    }
  }
  Report report;
  // Skips sections not named in --sections, and reports the wall time of each one that runs on
  // stderr.
  auto timed = [&](const char* name, const std::function<void()>& section) {
    if (!sections.count(name))
      return;
    const auto begin = std::chrono::steady_clock::now();
    section();
    std::fprintf(stderr, "kelvo_quality: %s took %.0f s\n", name,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
  };
  timed("checks", [&] {
    checkToneMeasures(report);
    checkMaterialMeasures(report);
  });
  // Every other section needs each peer's priming and latency.
  const ClickTable clicks = measureClicks(report);
  timed("steady", [&] {
    measureTones(
      report, "steady",
      "#### Steady tones at 48 kHz: **strict ratio** (per-segment ratio), pitch error (worst over the shifts)",
      "#### Steady tones at 48 kHz: achieved shift, cents from the request at Pitch 5 / 15 / 25 (worst of up and down)",
      steadySignals(), {kRate48}, clicks);
  });
  timed("low", [&] {
    measureTones(report, "low",
                 "#### Low notes: **strict ratio** (per-segment ratio), pitch error (worst over the shifts)",
                 "#### Low notes: achieved shift, cents from the request at Pitch 5 / 15 / 25 (worst of up and down)",
                 lowSignals(), {0, 1, 2}, clicks);
  });
  timed("bursts", [&] { measureBursts(report, clicks); });
  // Maps a rate back to its kRates index by exact comparison and returns the click table's priming
  // and latency for shifter s and shift c. Any other rate gets (2, 0), render's lowest priming and
  // no latency.
  const MaterialContext context{kShiftsCents, kShiftCount, [&](int s, double rate, int c) {
                                  for (int r = 0; r < kRateCount; ++r)
                                    if (kRates[r] == rate)
                                    {
                                      const ClickCase& k =
                                        clicks[static_cast<size_t>(s)][static_cast<size_t>(r)][static_cast<size_t>(c)];
                                      return std::make_pair(k.priming, k.latency);
                                    }
                                  return std::make_pair(2, 0);
                                }};
  timed("material", [&] { measureMaterial(report, context); });
  timed("noise", [&] { measureNoiseResponse(report, context); });
  timed("cpu", [&] { measureCpu(report); });
  // Prints the CSV, then the Markdown tables, to stdout.
  report.print();
  std::error_code ignored; // a folder that cannot be made shows as the failed write below
  // Errors from making the folder are ignored here; a folder that could not be made surfaces as
  // the write failure below.
  if (!outDirectory.empty())
    std::filesystem::create_directories(outDirectory, ignored);
  // The program returns 1 only when an output folder was given and writing to it failed.
  if (!outDirectory.empty() && !report.write(outDirectory))
  {
    std::fprintf(stderr, "kelvo_quality: cannot write %s/quality.csv and quality.md\n", outDirectory.c_str());
    return 1;
  }
  return 0;
}
