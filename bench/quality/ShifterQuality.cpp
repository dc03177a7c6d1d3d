// Quality of the pitch shifters side by side, at 48 kHz in 512-frame blocks: pitch error and
// signal-to-artifact ratio on steady tones, a click's pre-echo, spread and latency, and the CPU
// time per second of stereo audio. Prints CSV, then a Markdown summary (worst case over the shifts).
// Asserts nothing.
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "QualityMeasures.h"
#include "Shifters.h"

using namespace kelvo::quality;

namespace {

constexpr double kSampleRate = 48000;
constexpr int kBlock = 512;
const double kShiftsCents[] = {15, -15, 25, -25};

struct Signal
{
  std::string name;
  std::vector<Partial> partials;
  bool extra; // beyond the list the targets are set for
};

std::vector<Signal> signals()
{
  std::vector<Signal> list;
  for (double hz : {60.0, 110.0, 440.0, 1000.0, 4000.0, 12000.0})
    list.push_back({"sine " + std::to_string(static_cast<int>(hz)) + " Hz", {{hz, 0.5}}, false});
  list.push_back({"harmonic 220 Hz (20 partials, 1/k)", harmonicTone(220, 20, 0.3), false});
  auto chord = harmonicTone(220, 10, 0.2);
  const auto e4 = harmonicTone(220 * std::pow(2.0, 7.0 / 12), 10, 0.2);
  chord.insert(chord.end(), e4.begin(), e4.end());
  list.push_back({"chord A3+E4 (10 partials each)", chord, false});
  auto triad = harmonicTone(220, 8, 0.15);
  for (double semitones : {4.0, 7.0})
  {
    const auto note = harmonicTone(220 * std::pow(2.0, semitones / 12), 8, 0.15);
    triad.insert(triad.end(), note.begin(), note.end());
  }
  list.push_back({"triad A3+C#4+E4 (8 partials each)", triad, true});
  std::vector<Partial> piano;
  for (int k = 1; k <= 20; ++k)
    piano.push_back({110.0 * k * std::sqrt(1 + 0.0004 * k * k), 0.3 / k});
  list.push_back({"inharmonic 110 Hz (piano-like)", piano, true});
  return list;
}

/** A second of material that keeps a shifter busy: two alternating chords with noise and a click every half second. */
std::vector<float> busySignal(int seconds)
{
  std::mt19937 random(7);
  std::normal_distribution<float> noise(0.0f, 0.02f);
  const int length = seconds * static_cast<int>(kSampleRate);
  std::vector<float> out(static_cast<size_t>(length), 0.0f);
  for (int start = 0; start < length; start += static_cast<int>(kSampleRate / 2))
  {
    const double root = (start / static_cast<int>(kSampleRate / 2)) % 2 ? 196.0 : 261.6;
    std::vector<Partial> partials = harmonicTone(root, 8, 0.15);
    const auto fifth = harmonicTone(root * 1.5, 8, 0.1);
    partials.insert(partials.end(), fifth.begin(), fifth.end());
    const auto part = synthesise(partials, kSampleRate, static_cast<int>(kSampleRate / 2));
    for (size_t i = 0; i < part.size() && start + static_cast<int>(i) < length; ++i)
      out[static_cast<size_t>(start) + i] = part[i] + noise(random);
    out[static_cast<size_t>(start)] += 0.8f;
  }
  return out;
}

} // namespace

int main()
{
  const int length = static_cast<int>(4.5 * kSampleRate);
  const int measureStart = static_cast<int>(1.0 * kSampleRate), measureLength = static_cast<int>(3.0 * kSampleRate);
  auto shifters = allShifters();
  const auto list = signals();

  struct Worst
  {
    double pitch = 0, sar = 1e9;
  };
  std::map<std::string, std::map<std::string, Worst>> worst; // shifter -> signal -> worst over the shifts
  std::map<std::string, std::string> latencySummary, preEchoSummary, spreadSummary, cpuSummary, attackSummary;
  std::map<std::string, std::map<double, int>> measuredLatency; // shifter -> cents -> samples

  std::printf("shifter,signal,cents,pitch_error_cents,sar_db,underruns\n");
  for (auto& shifter : shifters)
    for (const Signal& signal : list)
    {
      const auto input = synthesise(signal.partials, kSampleRate, length);
      for (double cents : kShiftsCents)
      {
        const auto output = render(*shifter, input, kSampleRate, cents, kBlock);
        const ShiftResult r = measureShift(output, measureStart, measureLength, signal.partials,
                                           std::pow(2.0, cents / 1200), kSampleRate);
        std::printf("%s,%s,%+.0f,%.5f,%.1f,%d\n", shifter->name().c_str(), signal.name.c_str(), cents,
                    r.pitchErrorCents, r.sarDb, shifter->underruns());
        Worst& w = worst[shifter->name()][signal.name];
        w.pitch = std::max(w.pitch, std::fabs(r.pitchErrorCents));
        w.sar = std::min(w.sar, r.sarDb);
      }
    }

  std::printf("\nshifter,click,cents,latency_samples,pre_echo_db,spread_ms\n");
  for (auto& shifter : shifters)
  {
    double worstPreEcho = -300, worstSpread = 0;
    int latency = 0, lowest = 1 << 30, highest = 0;
    for (double cents : kShiftsCents)
    {
      std::vector<float> click(static_cast<size_t>(2 * kSampleRate), 0.0f);
      click[static_cast<size_t>(kSampleRate)] = 1.0f;
      const auto output = render(*shifter, click, kSampleRate, cents, kBlock);
      const ClickResult c = measureClick(output, kSampleRate);
      latency = c.arrival - static_cast<int>(kSampleRate);
      lowest = std::min(lowest, latency);
      highest = std::max(highest, latency);
      measuredLatency[shifter->name()][cents] = latency;
      std::printf("%s,click,%+.0f,%d,%.1f,%.2f\n", shifter->name().c_str(), cents, latency, c.preEchoDb, c.spreadMs);
      worstPreEcho = std::max(worstPreEcho, c.preEchoDb);
      worstSpread = std::max(worstSpread, c.spreadMs);
    }
    char text[64];
    if (lowest == highest)
      std::snprintf(text, sizeof text, "%d (%.1f ms)", latency, 1000.0 * latency / kSampleRate);
    else
      std::snprintf(text, sizeof text, "%d to %d (%.0f to %.0f ms)", lowest, highest, 1000.0 * lowest / kSampleRate,
                    1000.0 * highest / kSampleRate);
    latencySummary[shifter->name()] = text;
    std::snprintf(text, sizeof text, worstPreEcho <= -200 ? "none" : "%.1f dB", worstPreEcho);
    preEchoSummary[shifter->name()] = text;
    std::snprintf(text, sizeof text, "%.2f ms", worstSpread);
    spreadSummary[shifter->name()] = text;
  }

  // A sustained tone under short noise bursts every quarter second: the ratio over the tone alone, between the
  // bursts (each excluded from 10 ms before to 12 ms after its expected arrival), shows what the attacks cost it.
  std::printf("\nshifter,signal,cents,sar_between_attacks_db\n");
  const auto tone = harmonicTone(110, 20, 0.03);
  std::vector<float> attacked = synthesise(tone, kSampleRate, length);
  std::vector<int> bursts;
  std::mt19937 burstRandom(3);
  std::uniform_real_distribution<float> burstNoise(-1.0f, 1.0f);
  for (int at = 1000; at + 100 < length; at += static_cast<int>(kSampleRate / 4))
  {
    for (int i = 0; i < 96; ++i)
      attacked[static_cast<size_t>(at + i)] += burstNoise(burstRandom) * std::exp(static_cast<float>(-i) / 30.0f);
    bursts.push_back(at);
  }
  for (auto& shifter : shifters)
  {
    double worstSar = 1e9;
    for (double cents : kShiftsCents)
    {
      const auto output = render(*shifter, attacked, kSampleRate, cents, kBlock);
      std::vector<double> freqs;
      for (const Partial& partial : tone)
        freqs.push_back(partial.hz * std::pow(2.0, cents / 1200) / kSampleRate);
      const int latency = measuredLatency[shifter->name()][cents];
      Fit total;
      for (size_t k = 0; k + 1 < bursts.size(); ++k)
      {
        const int from = bursts[k] + latency + 576, to = bursts[k + 1] + latency - 480;
        if (from < measureStart || to > static_cast<int>(output.size()))
          continue;
        const Fit part = fitPartials(output, from, to - from, freqs);
        total.fitEnergy += part.fitEnergy;
        total.residualEnergy += part.residualEnergy;
      }
      std::printf("%s,tone 110 Hz under bursts,%+.0f,%.1f\n", shifter->name().c_str(), cents, total.sarDb());
      worstSar = std::min(worstSar, total.sarDb());
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dB", worstSar);
    attackSummary[shifter->name()] = text;
  }

  std::printf("\nshifter,cpu_x_realtime_stereo\n");
  const int cpuSeconds = 20;
  const auto busy = busySignal(cpuSeconds);
  for (auto& shifter : shifters)
  {
    const auto begin = std::chrono::steady_clock::now();
    render(*shifter, busy, kSampleRate, 25, kBlock);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("%s,%.5f\n", shifter->name().c_str(), seconds / cpuSeconds);
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", seconds / cpuSeconds);
    cpuSummary[shifter->name()] = text;
  }

  // Markdown summary: worst over +-15 and +-25 cents.
  std::printf("\n| signal |");
  for (auto& shifter : shifters)
    std::printf(" %s |", shifter->name().c_str());
  std::printf("\n|---|");
  for (size_t i = 0; i < shifters.size(); ++i)
    std::printf("---|");
  std::printf("\n");
  for (const Signal& signal : list)
  {
    std::printf("| %s%s |", signal.name.c_str(), signal.extra ? " (extra)" : "");
    for (auto& shifter : shifters)
    {
      const Worst& w = worst[shifter->name()][signal.name];
      std::printf(" %.1f dB, %.4f c |", w.sar, w.pitch);
    }
    std::printf("\n");
  }
  const std::pair<const char*, std::map<std::string, std::string>*> rows[] = {
      {"harmonic 110 Hz under noise bursts every 250 ms, between the bursts (extra)", &attackSummary},
      {"latency, samples (click)", &latencySummary},
      {"click pre-echo (before arrival - 0.5 ms)", &preEchoSummary},
      {"click spread (5 % to 95 % of energy)", &spreadSummary},
      {"CPU, x real time (stereo, one pass)", &cpuSummary}};
  for (const auto& row : rows)
  {
    std::printf("| %s |", row.first);
    for (auto& shifter : shifters)
      std::printf(" %s |", (*row.second)[shifter->name()].c_str());
    std::printf("\n");
  }
  return 0;
}
