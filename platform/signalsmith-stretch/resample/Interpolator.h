// Band-limited reading of a sampled signal at fractional positions: a Kaiser-windowed sinc with a
// polyphase table, linearly interpolated between neighbouring rows. 32-bit float runs on the
// vectorised kernels (ResampleKernels.h); other types on the plain loop below.
#pragma once

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "ResampleKernels.h"

namespace signalsmith {
namespace stretch {

template <typename Sample>
class SincInterpolator
{
public:
  static constexpr int halfTaps = 20; // taps on each side of the read position
  static constexpr int taps = 2 * halfTaps;
  static constexpr int phases = 512; // table rows per sample; between rows, linear interpolation
  static_assert(taps % 8 == 0, "the kernels read whole vectors of taps");

  SincInterpolator()
  {
    mTable.resize(static_cast<size_t>((phases + 1) * taps));
    mSlope.resize(static_cast<size_t>(phases * taps));
    // Kaiser shape and cutoff (of Nyquist), with the transition band centred on Nyquist: up to 0.46 of the rate
    // (20 kHz at 44.1 kHz, read a quarter tone sharp or flat) the gain stays within 0.05 dB at every fractional
    // position; the images that a moving fraction folds back lie at least 69 dB down for content up to 0.3 of the
    // rate, 53 dB at 0.4535. Twenty taps a side keep the kernel's ringing within 0.5 ms of a click at 44.1 kHz.
    const double beta = 5.0;
    const double cutoff = 1.0;
    for (int p = 0; p <= phases; ++p)
    {
      const double frac = static_cast<double>(p) / phases;
      std::vector<double> row(static_cast<size_t>(taps));
      double sum = 0;
      for (int j = 0; j < taps; ++j)
      {
        // Tap j weights x[i + j - halfTaps + 1] for a read at i + frac.
        const double x = static_cast<double>(j - halfTaps + 1) - frac;
        const double edge = x / halfTaps;
        const double window = besselI0(beta * std::sqrt(std::max(0.0, 1.0 - edge * edge))) / besselI0(beta);
        const double sinc = x == 0 ? cutoff : std::sin(kPi * cutoff * x) / (kPi * x);
        row[static_cast<size_t>(j)] = sinc * window;
        sum += sinc * window;
      }
      // Unity gain at DC for every row.
      for (int j = 0; j < taps; ++j)
        mTable[static_cast<size_t>(p * taps + j)] = static_cast<Sample>(row[static_cast<size_t>(j)] / sum);
    }
    for (int p = 0; p < phases; ++p)
      for (int j = 0; j < taps; ++j)
        mSlope[static_cast<size_t>(p * taps + j)] =
          mTable[static_cast<size_t>((p + 1) * taps + j)] - mTable[static_cast<size_t>(p * taps + j)];
    if constexpr (std::is_same<Sample, float>::value)
      mRun = resample::selectRun();
  }

  /** out[i] = x read at fraction + i * step (relative to x, in the kernels' fixed point), for i < count. Reads from
   *  halfTaps - 1 samples before the first position to halfTaps samples after the last. Never allocates. */
  void readRun(const Sample* x, uint64_t fraction, resample::Position step, int count, Sample* out) const
  {
    if constexpr (std::is_same<Sample, float>::value)
    {
      const resample::Table table{mTable.data(), mSlope.data(), phases, halfTaps};
      mRun(table, x, fraction, step, count, out);
    }
    else
    {
      resample::Position position{0, fraction};
      for (int i = 0; i < count; ++i, resample::advance(position, step))
      {
        const double scaled = resample::fractionOf(position.fraction) * phases;
        const int row = std::min(phases - 1, static_cast<int>(scaled));
        const Sample mix = static_cast<Sample>(scaled - row);
        const Sample* a = mTable.data() + row * taps;
        const Sample* d = mSlope.data() + row * taps;
        const Sample* in = x + position.whole - halfTaps + 1;
        Sample sum = 0;
        for (int j = 0; j < taps; ++j)
          sum += (a[j] + mix * d[j]) * in[j];
        out[i] = sum;
      }
    }
  }

private:
  std::vector<Sample> mTable; // row p: weights for the offset p / phases
  std::vector<Sample> mSlope; // row p: row p + 1 minus row p
  resample::RunFunction mRun = nullptr;

  static double besselI0(double x)
  {
    double sum = 1, term = 1;
    for (int k = 1; k < 50; ++k)
    {
      term *= (x / (2 * k)) * (x / (2 * k));
      sum += term;
    }
    return sum;
  }
};

}
} // namespace signalsmith::stretch
