// CPU cost of the pitch shifters, each streaming stereo 48 kHz audio in 512-frame blocks (ours also at
// the block sizes it uses at 96 and 192 kHz). Counters: x_realtime (processing time per second of
// audio, mean), and the slowest blocks in this thread's CPU time (which decide dropouts): p999_block_us
// (99.9th percentile) and worst_block_us (the maximum, which on a loaded machine also catches time the
// scheduler or hypervisor took).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <random>

#include "QualityMeasures.h"
#include "Shifters.h"

namespace {

using namespace kelvo::quality;

constexpr int kBlock = 512;

/** Ten seconds of material that keeps a shifter busy: alternating chords with noise and a click every half second. */
const std::vector<float>& busySignal(double sampleRate)
{
  static std::vector<float> signal;
  static double madeFor = 0;
  if (madeFor != sampleRate)
  {
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    const int half = static_cast<int>(sampleRate / 2);
    signal.assign(static_cast<size_t>(20 * half), 0.0f);
    for (int part = 0; part < 20; ++part)
    {
      const double root = part % 2 ? 196.0 : 261.6;
      std::vector<Partial> partials = harmonicTone(root, 8, 0.15);
      const auto fifth = harmonicTone(root * 1.5, 8, 0.1);
      partials.insert(partials.end(), fifth.begin(), fifth.end());
      const auto tone = synthesise(partials, sampleRate, half);
      for (int i = 0; i < half; ++i)
        signal[static_cast<size_t>(part * half + i)] = tone[static_cast<size_t>(i)] + noise(random);
      signal[static_cast<size_t>(part * half)] += 0.8f;
    }
    madeFor = sampleRate;
  }
  return signal;
}

double threadMicroseconds()
{
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return 1e6 * static_cast<double>(now.tv_sec) + 1e-3 * static_cast<double>(now.tv_nsec);
}

void streamShifter(benchmark::State& state, StreamingShifter& shifter, double sampleRate)
{
  const double cents = 25;
  shifter.prepare(sampleRate, 2, kBlock, cents);
  const std::vector<float>& signal = busySignal(sampleRate);
  std::vector<float> left(kBlock), right(kBlock);
  const float* in[2] = {nullptr, nullptr};
  float* out[2] = {left.data(), right.data()};
  size_t position = 0;
  double worst = 0;
  std::vector<long> histogram(100000, 0); // whole microseconds
  for (auto _ : state)
  {
    if (position + kBlock > signal.size())
      position = 0;
    in[0] = in[1] = signal.data() + position;
    position += kBlock;
    const double begin = threadMicroseconds();
    shifter.processBlock(in, out);
    const double elapsed = threadMicroseconds() - begin;
    worst = std::max(worst, elapsed);
    ++histogram[std::min(histogram.size() - 1, static_cast<size_t>(elapsed))];
    benchmark::DoNotOptimize(left.data());
    benchmark::ClobberMemory();
  }
  const double audioSeconds = static_cast<double>(state.iterations()) * kBlock / sampleRate;
  state.counters["x_realtime"] =
    benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["worst_block_us"] = worst;
  long seen = 0;
  for (size_t us = 0; us < histogram.size(); ++us)
    if (static_cast<double>(seen += histogram[us]) >= 0.999 * static_cast<double>(state.iterations()))
    {
      state.counters["p999_block_us"] = static_cast<double>(us + 1);
      break;
    }
}

void registerAll()
{
  for (double sampleRate : {48000.0, 96000.0, 192000.0})
    benchmark::RegisterBenchmark(("Shifter/KELVO/" + std::to_string(static_cast<int>(sampleRate)) + "Hz").c_str(),
                                 [sampleRate](benchmark::State& state) {
                                   OwnShifter shifter;
                                   streamShifter(state, shifter, sampleRate);
                                 })
      ->Unit(benchmark::kMicrosecond);
  for (int peer = 1; peer < kShifterCount; ++peer)
  {
    auto shifters = allShifters();
    const std::string name = shifters[static_cast<size_t>(peer)]->name();
    benchmark::RegisterBenchmark(("Shifter/" + name + "/48000Hz").c_str(), [peer](benchmark::State& state) {
      auto list = allShifters();
      streamShifter(state, *list[static_cast<size_t>(peer)], 48000.0);
    })->Unit(benchmark::kMicrosecond);
  }
}

const bool registered = (registerAll(), true);

} // namespace
