// The pitch shifter's own real FFT against FFTW (the reference transform, used by tests only), for
// every power-of-two size and every instruction set this CPU runs. The signals and spectra are noise from the shared
// generator (KELVO_TEST_SEED); a failed size writes them, and both transforms' results, as WAV files.
#include <gtest/gtest.h>

#include <cmath>
#include <fftw3.h>
#include <string>
#include <vector>

#include "SignalDump.h"
#include "TestSignals.h"
#include "fft/RealFft.h"

namespace {

using signalsmith::stretch::RealFft;
using signalsmith::stretch::fft::Isa;
using signalsmith::stretch::fft::isaSupported;

// One parameterised case: a transform size and the instruction set it is forced to use.
struct FftCase
{
  int size;
  Isa isa;
};

// Gives the names used in test names and skip messages. The empty string is returned only for a
// value outside the four handled.
std::string isaName(Isa isa)
{
  switch (isa)
  {
    case Isa::best:
      return "Best";
    case Isa::scalar:
      return "Scalar";
    case Isa::sse2:
      return "Sse2";
    case Isa::avx2:
      return "Avx2";
  }
  return "";
}

// Lets gtest print a case readably in failure messages.
void PrintTo(const FftCase& c, std::ostream* out) { *out << c.size << " points, " << isaName(c.isa); }

/** A size's test data, one noise stream seeded by the size: the time signal first, then the spectrum for the
 *  inverse as (re, im) pairs. */
template <class T>
std::vector<T> fftNoise(int n)
{
  // One stream of n time samples followed by 2 * (n / 2 + 1) spectrum values. For n = 8 that is 8
  // + 10 = 18 values. Seeding by n gives each size its own repeatable data.
  return kelvo_test::Noise<T>(static_cast<size_t>(n + 2 * (n / 2 + 1)), static_cast<unsigned>(n));
}

/** Interleaved (re, im) of an FFTW spectrum, or of ours, as a two-channel signal for the WAV files. */
template <class T, class Complex>
std::vector<std::vector<T>> spectrumChannels(const Complex* spectrum, int bins)
{
  std::vector<std::vector<T>> channels(2, std::vector<T>(static_cast<size_t>(bins)));
  for (int k = 0; k < bins; ++k)
  {
    // Channel 0 takes the real parts and channel 1 the imaginary parts.
    channels[0][static_cast<size_t>(k)] = spectrum[k][0];
    channels[1][static_cast<size_t>(k)] = spectrum[k][1];
  }
  return channels;
}

class RealFftFloat : public ::testing::TestWithParam<FftCase>
{};

TEST_P(RealFftFloat, MatchesFftwBothWays)
{
  const FftCase c = GetParam();
  // Skips before any allocation, so no cleanup is needed on this path.
  if (!isaSupported(c.isa))
    GTEST_SKIP() << "CPU lacks " << isaName(c.isa);
  // A real signal of n samples has n / 2 + 1 distinct bins, from DC up to Nyquist.
  const int n = c.size, bins = n / 2 + 1;
  const std::vector<float> random = fftNoise<float>(n);
  kelvo_test::SignalDump dump(48000);

  float* time = fftwf_alloc_real(static_cast<size_t>(n));
  fftwf_complex* spectrum = fftwf_alloc_complex(static_cast<size_t>(bins));
  // The two plans share buffers: forward reads time and writes spectrum, and inverse writes its
  // result back into time, which the inverse comparison reads as the reference.
  const fftwf_plan forward = fftwf_plan_dft_r2c_1d(n, time, spectrum, FFTW_ESTIMATE);
  const fftwf_plan inverse = fftwf_plan_dft_c2r_1d(n, spectrum, time, FFTW_ESTIMATE);

  RealFft<float> fft;
  fft.setSize(n, c.isa);
  std::vector<float> input(static_cast<size_t>(n)), re(static_cast<size_t>(bins)), im(static_cast<size_t>(bins)),
    back(static_cast<size_t>(n));
  std::copy(random.begin(), random.begin() + n, input.begin());

  // Forward: every bin within float rounding of the largest.
  std::copy(input.begin(), input.end(), time);
  fftwf_execute(forward);
  fft.forward(input.data(), re.data(), im.data());
  dump.Add("input", input);
  dump.Add("forward", {re, im});
  dump.Add("forward-reference", spectrumChannels<float>(spectrum, bins));
  double largest = 0, worst = 0;
  for (int k = 0; k < bins; ++k)
  {
    largest = std::max(largest, static_cast<double>(std::hypot(spectrum[k][0], spectrum[k][1])));
    worst = std::max(worst, static_cast<double>(std::hypot(re[static_cast<size_t>(k)] - spectrum[k][0],
                                                           im[static_cast<size_t>(k)] - spectrum[k][1])));
  }
  // The error is measured against the largest bin's magnitude, not per bin, so bins near zero are
  // not held to a relative bound.
  EXPECT_LT(worst, 1e-6 * largest);
  // For real input, the DC and Nyquist bins must have an imaginary part of exactly zero.
  EXPECT_EQ(im[0], 0.0f);
  EXPECT_EQ(im[static_cast<size_t>(bins - 1)], 0.0f);

  // Inverse of a random spectrum (the imaginary parts of DC and Nyquist ignored, as FFTW does).
  for (int k = 0; k < bins; ++k)
  {
    // Both transforms get the same random spectrum from the tail of the noise stream: re at n +
    // 2k, im at n + 2k + 1.
    re[static_cast<size_t>(k)] = spectrum[k][0] = random[static_cast<size_t>(n + 2 * k)];
    im[static_cast<size_t>(k)] = spectrum[k][1] = random[static_cast<size_t>(n + 2 * k + 1)];
  }
  dump.Add("spectrum", {re, im});
  fftwf_execute(inverse);
  fft.inverse(re.data(), im.data(), back.data());
  dump.Add("inverse", back);
  dump.Add("inverse-reference", std::vector<float>(time, time + n));
  largest = worst = 0;
  for (int i = 0; i < n; ++i)
  {
    largest = std::max(largest, static_cast<double>(std::fabs(time[i])));
    worst = std::max(worst, static_cast<double>(std::fabs(back[static_cast<size_t>(i)] - time[i])));
  }
  // FFTW's complex-to-real transform is unnormalised, so this bound holds only if our inverse
  // applies the same scaling.
  EXPECT_LT(worst, 1e-6 * largest);

  // EXPECT failures do not return early, so the plans and buffers are always released.
  fftwf_destroy_plan(forward);
  fftwf_destroy_plan(inverse);
  fftwf_free(time);
  fftwf_free(spectrum);
}

std::vector<FftCase> fftCases()
{
  std::vector<FftCase> cases;
  // 15 sizes from 4 to 65536 for each of the three forced instruction sets, 45 cases in all.
  // Isa::best is not among them.
  for (Isa isa : {Isa::scalar, Isa::sse2, Isa::avx2})
    for (int n = 4; n <= 65536; n *= 2)
      cases.push_back({n, isa});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(AllSizes, RealFftFloat, ::testing::ValuesIn(fftCases()),
                         [](const ::testing::TestParamInfo<FftCase>& param) {
                           // Gives names such as "Sse2512" or "Scalar4".
                           return isaName(param.param.isa) + std::to_string(param.param.size);
                         });

TEST(RealFftDouble, MatchesFftwBothWays)
{
  for (int n = 4; n <= 8192; n *= 2)
  {
    const int bins = n / 2 + 1;
    const std::vector<double> random = fftNoise<double>(n);
    kelvo_test::SignalDump dump(48000, std::to_string(n));
    double* time = fftw_alloc_real(static_cast<size_t>(n));
    fftw_complex* spectrum = fftw_alloc_complex(static_cast<size_t>(bins));
    const fftw_plan forward = fftw_plan_dft_r2c_1d(n, time, spectrum, FFTW_ESTIMATE);
    const fftw_plan inverse = fftw_plan_dft_c2r_1d(n, spectrum, time, FFTW_ESTIMATE);
    // Sized through the constructor rather than setSize, leaving the instruction-set choice to the
    // class.
    RealFft<double> fft(n);
    std::vector<double> input(static_cast<size_t>(n)), re(static_cast<size_t>(bins)), im(static_cast<size_t>(bins)),
      back(static_cast<size_t>(n));
    std::copy(random.begin(), random.begin() + n, input.begin());
    std::copy(input.begin(), input.end(), time);
    fftw_execute(forward);
    fft.forward(input.data(), re.data(), im.data());
    dump.Add("input", input);
    dump.Add("forward", {re, im});
    dump.Add("forward-reference", spectrumChannels<double>(spectrum, bins));
    for (int k = 0; k < bins; ++k)
    {
      // The absolute tolerance grows with n, because bin magnitudes grow with the number of summed
      // samples.
      EXPECT_NEAR(re[static_cast<size_t>(k)], spectrum[k][0], 1e-12 * n) << "size " << n << " bin " << k;
      EXPECT_NEAR(im[static_cast<size_t>(k)], spectrum[k][1], 1e-12 * n) << "size " << n << " bin " << k;
    }
    fftw_execute(inverse);
    fft.inverse(re.data(), im.data(), back.data());
    dump.Add("inverse", back);
    dump.Add("inverse-reference", std::vector<double>(time, time + n));
    for (int i = 0; i < n; ++i)
      EXPECT_NEAR(back[static_cast<size_t>(i)], time[i], 1e-12 * n * n) << "size " << n << " sample " << i;
    fftw_destroy_plan(forward);
    fftw_destroy_plan(inverse);
    fftw_free(time);
    fftw_free(spectrum);
  }
}

} // namespace
