// Real-input FFT for power-of-two sizes, owned by the pitch shifter so that it needs no system FFT.
// Spectra are split complex (separate real and imaginary arrays of size/2 + 1 bins); the inverse is
// unnormalised, so inverse(forward(x)) == size * x.
#pragma once

#include <cmath>
#include <complex>
#include <vector>

#include "FftKernels.h"

namespace signalsmith {
namespace stretch {

template <typename Sample>
class RealFft
{
public:
  RealFft() = default;
  explicit RealFft(int size) { setSize(size); }

  /** Allocates the tables and work buffers. size is a power of two, at least 4. */
  void setSize(int size);
  int size() const { return mSize; }
  int bins() const { return mSize / 2 + 1; }

  /** time[size] -> re[bins], im[bins]. Never allocates. */
  void forward(const Sample* time, Sample* re, Sample* im);
  /** re[bins], im[bins] -> time[size], scaled by size. im[0] and im[size/2] are ignored. Never allocates. */
  void inverse(const Sample* re, const Sample* im, Sample* time);

private:
  int mSize = 0;
  std::vector<std::complex<double>> mTwiddles;     // e^{-2 pi i k / (size/2)}, k < size/2
  std::vector<std::complex<double>> mRealTwiddles; // e^{-2 pi i k / size}, k <= size/4
  std::vector<std::complex<Sample>> mWork, mWork2;

  void complexForward(std::complex<Sample>* data, std::complex<Sample>* work);
};

/** 32-bit float: the vectorised kernels (SSE2 everywhere on x86-64, AVX2 + FMA where the CPU has them). */
template <>
class RealFft<float>
{
public:
  RealFft() = default;
  explicit RealFft(int size) { setSize(size); }

  void setSize(int size, fft::Isa isa = fft::Isa::best)
  {
    fft::buildPlan(mPlan, size, isa);
    mWorkRe.assign(static_cast<size_t>(size / 2 + 8), 0.0f);
    mWorkIm.assign(static_cast<size_t>(size / 2 + 8), 0.0f);
    mWork2Re.assign(static_cast<size_t>(size / 2 + 8), 0.0f);
    mWork2Im.assign(static_cast<size_t>(size / 2 + 8), 0.0f);
  }
  int size() const { return mPlan.size; }
  int bins() const { return mPlan.size / 2 + 1; }
  /** The instruction set the kernels use (for tests and benchmarks). */
  fft::Isa isa() const { return mPlan.isa; }

  void forward(const float* time, float* re, float* im)
  {
    mPlan.kernels->realForward(mPlan, time, re, im, mWorkRe.data(), mWorkIm.data(), mWork2Re.data(), mWork2Im.data());
  }
  void inverse(const float* re, const float* im, float* time)
  {
    mPlan.kernels->realInverse(mPlan, re, im, time, mWorkRe.data(), mWorkIm.data(), mWork2Re.data(), mWork2Im.data());
  }

private:
  fft::Plan mPlan;
  std::vector<float> mWorkRe, mWorkIm, mWork2Re, mWork2Im;
};

// ---- generic implementation (double and other types): recursive-free radix-2 Stockham ----

template <typename Sample>
void RealFft<Sample>::setSize(int size)
{
  mSize = size;
  const int half = size / 2;
  mTwiddles.resize(static_cast<size_t>(half));
  for (int k = 0; k < half; ++k)
  {
    const double phase = -2.0 * kPi * k / half;
    mTwiddles[static_cast<size_t>(k)] = {std::cos(phase), std::sin(phase)};
  }
  mRealTwiddles.resize(static_cast<size_t>(size / 4 + 1));
  for (int k = 0; k <= size / 4; ++k)
  {
    const double phase = -2.0 * kPi * k / size;
    mRealTwiddles[static_cast<size_t>(k)] = {std::cos(phase), std::sin(phase)};
  }
  mWork.assign(static_cast<size_t>(half), {});
  mWork2.assign(static_cast<size_t>(half), {});
}

template <typename Sample>
void RealFft<Sample>::complexForward(std::complex<Sample>* data, std::complex<Sample>* work)
{
  // Stockham autosort, radix 2: stage with sub-length n and stride s (n * s == half).
  const int half = mSize / 2;
  std::complex<Sample>* x = data;
  std::complex<Sample>* y = work;
  for (int n = half, s = 1; n > 1; n /= 2, s *= 2)
  {
    const int m = n / 2;
    for (int p = 0; p < m; ++p)
    {
      const std::complex<double> wd = mTwiddles[static_cast<size_t>(p * s)];
      const std::complex<Sample> w(static_cast<Sample>(wd.real()), static_cast<Sample>(wd.imag()));
      for (int q = 0; q < s; ++q)
      {
        const std::complex<Sample> a = x[q + s * p];
        const std::complex<Sample> b = x[q + s * (p + m)];
        y[q + s * (2 * p)] = a + b;
        y[q + s * (2 * p + 1)] = (a - b) * w;
      }
    }
    std::swap(x, y);
  }
  if (x != data)
    for (int i = 0; i < half; ++i)
      data[i] = x[i];
}

template <typename Sample>
void RealFft<Sample>::forward(const Sample* time, Sample* re, Sample* im)
{
  const int half = mSize / 2;
  for (int j = 0; j < half; ++j)
    mWork[static_cast<size_t>(j)] = {time[2 * j], time[2 * j + 1]};
  complexForward(mWork.data(), mWork2.data());
  const std::complex<Sample>* z = mWork.data();
  re[0] = z[0].real() + z[0].imag();
  im[0] = 0;
  re[half] = z[0].real() - z[0].imag();
  im[half] = 0;
  for (int k = 1; k <= half / 2; ++k)
  {
    const std::complex<Sample> a = z[k];
    const std::complex<Sample> b = z[half - k];
    const std::complex<Sample> e = (a + std::conj(b)) * Sample(0.5);
    const std::complex<Sample> o((a.imag() + b.imag()) * Sample(0.5), (b.real() - a.real()) * Sample(0.5));
    const std::complex<double> wd = mRealTwiddles[static_cast<size_t>(k)];
    const std::complex<Sample> t =
      o * std::complex<Sample>(static_cast<Sample>(wd.real()), static_cast<Sample>(wd.imag()));
    const std::complex<Sample> lo = e + t;
    const std::complex<Sample> hi = std::conj(e - t);
    re[k] = lo.real();
    im[k] = lo.imag();
    re[half - k] = hi.real();
    im[half - k] = hi.imag();
  }
}

template <typename Sample>
void RealFft<Sample>::inverse(const Sample* re, const Sample* im, Sample* time)
{
  const int half = mSize / 2;
  // Pre-processing into a half-size complex spectrum, conjugated so that the forward kernel inverts it.
  std::complex<Sample>* z = mWork.data();
  z[0] = std::conj(std::complex<Sample>(re[0] + re[half], re[0] - re[half]));
  for (int k = 1; k <= half / 2; ++k)
  {
    const std::complex<Sample> a(re[k], im[k]);
    const std::complex<Sample> b(re[half - k], im[half - k]);
    const std::complex<Sample> e = a + std::conj(b);
    const std::complex<double> wd = mRealTwiddles[static_cast<size_t>(k)];
    const std::complex<Sample> o =
      (a - std::conj(b)) * std::complex<Sample>(static_cast<Sample>(wd.real()), static_cast<Sample>(-wd.imag()));
    const std::complex<Sample> io(-o.imag(), o.real());
    z[k] = std::conj(e + io);
    z[half - k] = std::conj(std::conj(e) + std::complex<Sample>(o.imag(), o.real()));
  }
  complexForward(z, mWork2.data());
  for (int j = 0; j < half; ++j)
  {
    time[2 * j] = z[j].real();
    time[2 * j + 1] = -z[j].imag();
  }
}

}
} // namespace signalsmith::stretch
