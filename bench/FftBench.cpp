// The shifter's own real FFT against FFTW (measured plans): one forward and one inverse transform
// per iteration, 32-bit float. Our FFT: the instruction set chosen at run time, and SSE2 alone.
#include <benchmark/benchmark.h>

#include <fftw3.h>
#include <vector>

#include "fft/RealFft.h"

namespace {

using signalsmith::stretch::RealFft;
using signalsmith::stretch::fft::Isa;

// n comes from state.range(0), and the spectrum holds n/2 + 1 bins. The input pattern has (i*7919)
// % 101 in 0..100, so after /50 − 1 every sample lies in −1..1. For example, i = 1 gives 41/50 − 1
// = −0.18.
void ownFft(benchmark::State& state, Isa isa)
{
  const int n = static_cast<int>(state.range(0));
  RealFft<float> fft;
  fft.setSize(n, isa);
  std::vector<float> time(static_cast<size_t>(n)), re(static_cast<size_t>(n / 2 + 1)),
    im(static_cast<size_t>(n / 2 + 1));
  for (int i = 0; i < n; ++i)
    time[static_cast<size_t>(i)] = static_cast<float>((i * 7919) % 101) / 50.0f - 1.0f;
  for (auto _ : state)
  {
    fft.forward(time.data(), re.data(), im.data());
    fft.inverse(re.data(), im.data(), time.data());
    // This is the same 1/n scaling as in BM_Fftw, so both pay for the same extra loop. FFTW's
    // inverse returns n times the input, so without the scaling the values there would grow every
    // iteration.
    for (float& x : time)
      x *= 1.0f / static_cast<float>(n);
    benchmark::DoNotOptimize(time.data());
  }
}

// The two benchmarks differ only in the isa passed to setSize.
void BM_OwnFft(benchmark::State& state) { ownFft(state, Isa::best); }
void BM_OwnFftSse2(benchmark::State& state) { ownFft(state, Isa::sse2); }

void BM_Fftw(benchmark::State& state)
{
  const int n = static_cast<int>(state.range(0));
  float* time = fftwf_alloc_real(static_cast<size_t>(n));
  fftwf_complex* spectrum = fftwf_alloc_complex(static_cast<size_t>(n / 2 + 1));
  // FFTW_MEASURE planning overwrites the arrays, so the input is filled after both plans exist.
  const fftwf_plan forward = fftwf_plan_dft_r2c_1d(n, time, spectrum, FFTW_MEASURE);
  const fftwf_plan inverse = fftwf_plan_dft_c2r_1d(n, spectrum, time, FFTW_MEASURE);
  for (int i = 0; i < n; ++i)
    time[i] = static_cast<float>((i * 7919) % 101) / 50.0f - 1.0f;
  for (auto _ : state)
  {
    fftwf_execute(forward);
    fftwf_execute(inverse);
    for (int i = 0; i < n; ++i)
      time[i] *= 1.0f / static_cast<float>(n);
    benchmark::DoNotOptimize(time);
  }
  fftwf_destroy_plan(forward);
  fftwf_destroy_plan(inverse);
  fftwf_free(time);
  fftwf_free(spectrum);
}

} // namespace

// Multiplier 2 from 256 to 4096 gives five sizes: 256, 512, 1024, 2048 and 4096.
BENCHMARK(BM_OwnFft)->RangeMultiplier(2)->Range(256, 4096);
BENCHMARK(BM_OwnFftSse2)->RangeMultiplier(2)->Range(256, 4096);
BENCHMARK(BM_Fftw)->RangeMultiplier(2)->Range(256, 4096);
