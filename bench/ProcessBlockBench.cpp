// Cost of the whole signal chain, of the two pitch shifters alone, and of the chain without them, per
// second of stereo audio, at the common sample rates. Counters: xRealtime (CPU seconds per second of
// audio) and worst_us (the slowest single callback, which decides dropouts).
#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "KELVO.h"

namespace {
constexpr int kHostBlock = 512;

std::vector<double> Noise(size_t n, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-0.5, 0.5);
  std::vector<double> v(n);
  for (auto& x : v)
    x = dist(rng);
  return v;
}

void RunChain(benchmark::State& state, bool delayOnly)
{
  const double fs = static_cast<double>(state.range(0));
  std::unique_ptr<KELVO> plug(static_cast<KELVO*>(iplug::MakePlug(iplug::InstanceInfo())));
  for (int i = 0; i < kNumParams; ++i)
    plug->OnParamChange(i);
  if (delayOnly)
  {
    plug->GetParam(kDlyOnly)->Set(1);
    plug->OnParamChange(kDlyOnly);
  }
  plug->SetUpProcessing(fs, kHostBlock);

  const size_t seconds = 1;
  const size_t frames = static_cast<size_t>(fs) * seconds;
  const auto inL = Noise(frames, 1), inR = Noise(frames, 2);
  std::vector<double> outL(frames), outR(frames);
  double worst = 0.0;

  for (auto _ : state)
  {
    for (size_t start = 0; start + kHostBlock <= frames; start += kHostBlock)
    {
      double* in[2] = {const_cast<double*>(inL.data()) + start, const_cast<double*>(inR.data()) + start};
      double* out[2] = {outL.data() + start, outR.data() + start};
      const auto t0 = std::chrono::steady_clock::now();
      plug->ProcessBlock(in, out, kHostBlock);
      const auto t1 = std::chrono::steady_clock::now();
      worst = std::max(worst, std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    benchmark::DoNotOptimize(outL.data());
    benchmark::ClobberMemory();
  }
  state.counters["xRealtime"] =
    benchmark::Counter(static_cast<double>(seconds) * static_cast<double>(state.iterations()),
                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["worst_us"] = worst;
}

void BM_Chain(benchmark::State& state) { RunChain(state, false); }
void BM_ChainDlyOnly(benchmark::State& state) { RunChain(state, true); }

// The two shifters exactly as the chain drives them: two channels, one internal block at a time.
void BM_ShiftersAlone(benchmark::State& state)
{
  const double fs = static_cast<double>(state.range(0));
  const int blockSize = fs > 96000 ? 2048 : (fs > 48000 ? 1024 : 512);
  signalsmith::stretch::SignalsmithStretch<float> up, down;
  for (auto* s : {&up, &down})
  {
    s->reset();
    s->configure(2, blockSize, blockSize / 4);
  }
  up.setTransposeSemitones(0.15f);
  down.setTransposeSemitones(-0.15f);
  // One second of a fresh stereo stream, handed over one internal block at a time as the chain does.
  const int blocksPerSecond = static_cast<int>(fs) / blockSize;
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
  std::vector<std::vector<std::vector<float>>> blocks(
    static_cast<size_t>(blocksPerSecond),
    std::vector<std::vector<float>>(2, std::vector<float>(static_cast<size_t>(blockSize))));
  for (auto& block : blocks)
    for (auto& ch : block)
      for (auto& x : ch)
        x = dist(rng);
  std::vector<std::vector<float>> outUp = blocks[0], outDown = blocks[0];

  for (auto _ : state)
  {
    for (const auto& in : blocks)
    {
      up.process(in, blockSize, outUp, blockSize);
      down.process(in, blockSize, outDown, blockSize);
    }
    benchmark::DoNotOptimize(outUp[0].data());
    benchmark::DoNotOptimize(outDown[1].data());
  }
  state.counters["xRealtime"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Rates(benchmark::internal::Benchmark* b)
{
  for (int fs : {44100, 48000, 96000, 192000})
    b->Arg(fs);
  b->Unit(benchmark::kMillisecond);
}
} // namespace

BENCHMARK(BM_Chain)->Apply(Rates);
BENCHMARK(BM_ShiftersAlone)->Apply(Rates);
BENCHMARK(BM_ChainDlyOnly)->Apply(Rates);
