// What a host pays when it stops and starts processing: setProcessing(false) then setProcessing(true) on the built
// VST3 bundle, loaded as a host loads it, at the common sample rates. Hosts may make these calls on their processing
// thread, between two blocks. Each pair follows a block of noise (so the engine holds a full history, and the caches
// hold what processing left there, as in a host); only the pair is timed. Counters per pair, in microseconds: the
// median, the 99th percentile and the worst of the wall time, and the worst of the thread's CPU time (which leaves
// out the time the thread was not running, so a loaded machine shows through the wall figures only).
#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <time.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "HostObjects.h"
#include "Vst3Module.h"
#include "Vst3Plugin.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

using namespace Steinberg;
using kelvo::host::Vst3Module;
using kelvo::host::Vst3Plugin;

namespace {
constexpr int kHostBlock = 512;

double ThreadCpuSeconds()
{
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void StopAndStart(benchmark::State& state)
{
  const double fs = static_cast<double>(state.range(0));
  std::string error;
  auto module = Vst3Module::Load(KELVO_VST3_BUNDLE, error);
  if (!module)
  {
    state.SkipWithError(error.c_str());
    return;
  }
  auto plug = Vst3Plugin::Create(*module, module->FindClass(kVstAudioEffectClass), error, "kelvo-bench");
  if (!plug || !plug->SetBusArrangement(2, 2) || !plug->Setup(fs, kHostBlock, false, Vst::kRealtime) || !plug->Start())
  {
    state.SkipWithError(("no running instance: " + error).c_str());
    return;
  }

  std::mt19937 rng(1);
  std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
  std::vector<float> inL(kHostBlock), inR(kHostBlock), outL(kHostBlock), outR(kHostBlock);
  for (size_t i = 0; i < inL.size(); ++i)
  {
    inL[i] = dist(rng);
    inR[i] = dist(rng);
  }
  float* in[2] = {inL.data(), inR.data()};
  float* out[2] = {outL.data(), outR.data()};
  Vst::IAudioProcessor& processor = *plug->Processor();
  // Long enough for every buffer and delay line to be full.
  for (int block = 0; block < 64; ++block)
    plug->Process(in, 2, out, 2, kHostBlock, nullptr);

  std::vector<double> pairs;
  double worstCpu = 0;
  for (auto _ : state)
  {
    plug->Process(in, 2, out, 2, kHostBlock, nullptr);
    const double cpuStart = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    processor.setProcessing(false);
    processor.setProcessing(true);
    const auto end = std::chrono::steady_clock::now();
    worstCpu = std::max(worstCpu, ThreadCpuSeconds() - cpuStart);
    const double seconds = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(seconds);
    pairs.push_back(seconds * 1e6);
  }
  std::sort(pairs.begin(), pairs.end());
  state.counters["median_us"] = pairs[pairs.size() / 2];
  state.counters["p99_us"] = pairs[pairs.size() * 99 / 100];
  state.counters["worst_us"] = pairs.back();
  state.counters["worst_cpu_us"] = worstCpu * 1e6;
  plug->Stop();
}
} // namespace

BENCHMARK(StopAndStart)
  ->Arg(44100)
  ->Arg(48000)
  ->Arg(96000)
  ->Arg(192000)
  ->UseManualTime()
  ->Iterations(2000)
  ->Unit(benchmark::kMicrosecond);
