// Measures of a pitch shifter's output on real material, each against the input: a phase-blind spectral
// signal-to-artifact ratio, added amplitude modulation, onset timing and pre-echo of drum hits, bursts of
// high-frequency energy, and the response to white noise. Methods are stated at each function.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <mutex>
#include <vector>

#include <fftw3.h>
#include <xmmintrin.h>

namespace kelvo {
namespace quality {

/** Magnitude spectra of Hann-windowed frames (FFTW, single precision). Plans are made under a lock; execution is
 *  thread-safe. */
class Stft
{
public:
  /** A Hann window of `size` samples, zero-padded to `size` x `oversampling` points. */
  explicit Stft(int size, int oversampling = 1) : mSize(size * oversampling), mWindow(static_cast<size_t>(size))
  {
    for (int i = 0; i < size; ++i)
      mWindow[static_cast<size_t>(i)] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / size));
    mTime = fftwf_alloc_real(static_cast<size_t>(mSize));
    std::fill(mTime, mTime + mSize, 0.0f);
    mSpectrum = fftwf_alloc_complex(static_cast<size_t>(mSize / 2 + 1));
    std::lock_guard<std::mutex> lock(planMutex());
    mPlan = fftwf_plan_dft_r2c_1d(mSize, mTime, mSpectrum, FFTW_ESTIMATE);
  }
  ~Stft()
  {
    {
      std::lock_guard<std::mutex> lock(planMutex());
      fftwf_destroy_plan(mPlan);
    }
    fftwf_free(mTime);
    fftwf_free(mSpectrum);
  }
  Stft(const Stft&) = delete;
  Stft& operator=(const Stft&) = delete;

  int bins() const { return mSize / 2 + 1; }

  /** Power |X|^2 of the frame starting at x[start] (samples outside x are zero) into power[0 .. bins). */
  void power(const std::vector<float>& x, long start, float* power)
  {
    for (int i = 0; i < static_cast<int>(mWindow.size()); ++i)
    {
      const long n = start + i;
      mTime[i] =
        n >= 0 && n < static_cast<long>(x.size()) ? x[static_cast<size_t>(n)] * mWindow[static_cast<size_t>(i)] : 0.0f;
    }
    fftwf_execute(mPlan);
    for (int k = 0; k < bins(); ++k)
      power[k] = mSpectrum[k][0] * mSpectrum[k][0] + mSpectrum[k][1] * mSpectrum[k][1];
  }

private:
  int mSize;
  std::vector<float> mWindow;
  float* mTime = nullptr;
  fftwf_complex* mSpectrum = nullptr;
  fftwf_plan mPlan = nullptr;
  static std::mutex& planMutex()
  {
    static std::mutex mutex;
    return mutex;
  }
};

/** Power spectra (or magnitudes) of the frames starting at start, start + hop, ... (count frames), one row of bins
 *  each. */
inline std::vector<float> framePowers(const std::vector<float>& x, long start, int count, int hop, Stft& stft,
                                      bool magnitudes = false)
{
  std::vector<float> rows(static_cast<size_t>(count) * static_cast<size_t>(stft.bins()));
  for (int f = 0; f < count; ++f)
    stft.power(x, start + static_cast<long>(f) * hop,
               rows.data() + static_cast<size_t>(f) * static_cast<size_t>(stft.bins()));
  if (magnitudes)
    for (float& v : rows)
      v = std::sqrt(v);
  return rows;
}

/** Linear interpolation of a spectrum row at fractional bin b (0 beyond the last bin). */
inline float atBin(const float* row, int bins, double b)
{
  if (b < 0 || b > bins - 1)
    return 0;
  if (b >= bins - 1)
    return row[bins - 1];
  const int i = static_cast<int>(b);
  const float f = static_cast<float>(b - i);
  return row[i] + f * (row[i + 1] - row[i]);
}

// ---- Spectral signal-to-artifact ratio.

constexpr int kSpectralSize = 4096, kSpectralHop = 1024;

struct SpectralResult
{
  double sarDb = 0;
  long lag = 0; // output sample aligned with input sample 0
};

constexpr int kReferenceOversampling = 8;

/** The reference the output is held against: the input's magnitude at frequency f / ratio for every output bin f.
 *  The input's spectrum is computed with the same Hann window zero-padded eightfold, so that linear interpolation
 *  between its points follows the window's main lobe (between plain bins it would not: a check of an ideally
 *  transposed tone then reaches only 17 dB). Result: frames x bins of the plain transform. */
inline std::vector<float> transposedMagnitudes(const std::vector<float>& x, long start, int frames, int hop,
                                               double ratio)
{
  Stft fine(kSpectralSize, kReferenceOversampling);
  const int bins = kSpectralSize / 2 + 1, fineBins = fine.bins();
  std::vector<float> row(static_cast<size_t>(fineBins)),
    scaled(static_cast<size_t>(frames) * static_cast<size_t>(bins));
  for (int f = 0; f < frames; ++f)
  {
    fine.power(x, start + static_cast<long>(f) * hop, row.data());
    for (float& v : row)
      v = std::sqrt(v);
    for (int k = 0; k < bins; ++k)
      scaled[static_cast<size_t>(f) * static_cast<size_t>(bins) + static_cast<size_t>(k)] =
        atBin(row.data(), fineBins, kReferenceOversampling * k / ratio);
  }
  return scaled;
}

/** 10 log10(sum |Xr|^2 / sum (|Y| - |Xr|)^2) over all frames and bins. */
inline double spectralSar(const std::vector<float>& reference, const std::vector<float>& output)
{
  double signal = 0, artifact = 0;
  for (size_t i = 0; i < reference.size(); ++i)
  {
    const double xr = reference[i], d = static_cast<double>(output[i]) - xr;
    signal += xr * xr;
    artifact += d * d;
  }
  return 10 * std::log10(signal / std::max(artifact, 1e-30));
}

/** Phase-blind spectral signal-to-artifact ratio of y against x transposed by ratio, on the input's frames (Hann 4096,
 *  hop 1024) from input sample `from` to `to`; output frames are the input's moved by the lag; magnitudes, not powers,
 *  are compared and interpolated. The lag is the one,
 *  among nominal - 1024 to nominal + 1536 samples in steps of 64, then within 56 of the best in steps of 8, that gives
 *  the highest ratio on every other frame;
 *  the ratio is then taken on every frame at that lag. A constant delay is thus never counted as an artifact; a delay
 *  that wanders is. */
inline SpectralResult alignedSpectralSar(const std::vector<float>& x, const std::vector<float>& y, double ratio,
                                         long from, long to, long nominalLag)
{
  Stft stft(kSpectralSize);
  const int bins = stft.bins();
  const int frames = static_cast<int>((to - from - kSpectralSize) / kSpectralHop);
  const int half = frames / 2;
  const auto referenceAll = transposedMagnitudes(x, from, frames, kSpectralHop, ratio);
  std::vector<float> referenceHalf(static_cast<size_t>(half) * static_cast<size_t>(bins));
  for (int f = 0; f < half; ++f)
    std::copy_n(referenceAll.data() + static_cast<size_t>(2 * f) * static_cast<size_t>(bins), bins,
                referenceHalf.data() + static_cast<size_t>(f) * static_cast<size_t>(bins));
  SpectralResult best{-1e9, nominalLag};
  auto search = [&](long low, long high, long step) {
    for (long lag = low; lag <= high; lag += step)
    {
      const double sar = spectralSar(referenceHalf, framePowers(y, from + lag, half, 2 * kSpectralHop, stft, true));
      if (sar > best.sarDb)
        best = {sar, lag};
    }
  };
  search(nominalLag - 1024, nominalLag + 1536, 64);
  search(best.lag - 56, best.lag + 56, 8);
  best.sarDb = spectralSar(referenceAll, framePowers(y, from + best.lag, frames, kSpectralHop, stft, true));
  return best;
}

// ---- Filters for the time-domain measures.

/** Flush-to-zero and denormals-are-zero for the filters' lifetime: their tails in silence would otherwise run on
 *  denormal numbers, hundreds of times slower. Restores the previous mode. */
class FlushDenormals
{
public:
  FlushDenormals() : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | 0x8040); }
  ~FlushDenormals() { _mm_setcsr(mSaved); }
  FlushDenormals(const FlushDenormals&) = delete;
  FlushDenormals& operator=(const FlushDenormals&) = delete;

private:
  unsigned mSaved;
};

/** A biquad run over a whole signal (direct form I, double precision). */
struct Biquad
{
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  static Biquad highpass(double hz, double q, double rate)
  {
    const double w = 2 * M_PI * hz / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
    return {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
  }
  static Biquad lowpass(double hz, double q, double rate)
  {
    const double w = 2 * M_PI * hz / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
    return {(1 - c) / 2 / a0, (1 - c) / a0, (1 - c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
  }
  void run(std::vector<double>& x) const
  {
    const FlushDenormals flush;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : x)
    {
      const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = v;
      y2 = y1;
      y1 = y;
      v = y;
    }
  }
};

/** Fourth-order Butterworth high-pass. */
inline std::vector<double> highpass(const std::vector<float>& x, double hz, double rate)
{
  std::vector<double> y(x.begin(), x.end());
  for (double q : {0.5412, 1.3066})
    Biquad::highpass(hz, q, rate).run(y);
  return y;
}

// ---- Added amplitude modulation.

struct ModulationBand
{
  double lo, hi;
};
constexpr ModulationBand kModulationBands[] = {{2, 4}, {4, 8}, {8, 16}, {16, 40}};
constexpr int kModulationBandCount = 4;

/** Energies of a signal in several fourth-order Butterworth bands (two high-pass and two low-pass sections each), summed
 *  over consecutive stretches of `sub` samples from `origin` (count of them; zero outside the signal). The bands are
 *  run side by side in one pass, so that their independent filter chains overlap in the processor. */
inline std::vector<std::vector<double>> bandEnergies(const std::vector<float>& x,
                                                     const std::vector<std::pair<double, double>>& edges, double rate,
                                                     long origin, int count, int sub)
{
  const FlushDenormals flush;
  const size_t bands = edges.size();
  std::vector<std::array<Biquad, 4>> sections(bands);
  std::vector<std::array<double, 16>> state(bands); // per section: x1, x2, y1, y2
  for (size_t b = 0; b < bands; ++b)
  {
    sections[b] = {Biquad::highpass(edges[b].first, 0.5412, rate), Biquad::highpass(edges[b].first, 1.3066, rate),
                   Biquad::lowpass(edges[b].second, 0.5412, rate), Biquad::lowpass(edges[b].second, 1.3066, rate)};
    state[b].fill(0.0);
  }
  std::vector<std::vector<double>> energies(bands, std::vector<double>(static_cast<size_t>(count), 0.0));
  const long end = std::min(static_cast<long>(x.size()), origin + static_cast<long>(count) * sub);
  for (long n = 0; n < end; ++n)
  {
    const double v = x[static_cast<size_t>(n)];
    const long slot = n >= origin ? (n - origin) / sub : -1;
    for (size_t b = 0; b < bands; ++b)
    {
      double y = v;
      double* z = state[b].data();
      for (int k = 0; k < 4; ++k, z += 4)
      {
        const Biquad& q = sections[b][static_cast<size_t>(k)];
        const double out = q.b0 * y + q.b1 * z[0] + q.b2 * z[1] - q.a1 * z[2] - q.a2 * z[3];
        z[1] = z[0];
        z[0] = y;
        z[3] = z[2];
        z[2] = out;
        y = out;
      }
      if (slot >= 0)
        energies[b][static_cast<size_t>(slot)] += y * y;
    }
  }
  return energies;
}

/** Amplitude envelope from stretch energies: the root of the mean square over blocks of `per` stretches of `sub`
 *  samples, from stretch `first` for `count` blocks. */
inline std::vector<double> envelope(const std::vector<double>& energies, long first, int count, int per, int sub)
{
  std::vector<double> e(static_cast<size_t>(count), 0.0);
  for (int b = 0; b < count; ++b)
  {
    double sum = 0;
    for (int i = 0; i < per; ++i)
    {
      const long k = first + static_cast<long>(b) * per + i;
      if (k >= 0 && k < static_cast<long>(energies.size()))
        sum += energies[static_cast<size_t>(k)];
    }
    e[static_cast<size_t>(b)] = std::sqrt(sum / (per * sub));
  }
  return e;
}

/** Power of d in each modulation band, as a fraction of d's unit (Hann-windowed periodogram, scaled so that a sinusoid
 *  of amplitude a gives a^2 / 2 in its band). */
inline std::array<double, kModulationBandCount> modulationPowers(const std::vector<double>& d, double envelopeRate)
{
  const size_t n = d.size();
  std::vector<std::complex<double>> spectrum;
  std::array<double, kModulationBandCount> powers{};
  double windowSquares = 0;
  std::vector<double> w(n);
  for (size_t i = 0; i < n; ++i)
  {
    w[i] = 0.5 - 0.5 * std::cos(2 * M_PI * (static_cast<double>(i) + 0.5) / static_cast<double>(n));
    windowSquares += w[i] * w[i];
  }
  // Direct DFT at the bins inside the bands only (a few hundred bins of a few thousand points).
  const double binHz = envelopeRate / static_cast<double>(n);
  for (int b = 0; b < kModulationBandCount; ++b)
  {
    for (long k = static_cast<long>(std::ceil(kModulationBands[b].lo / binHz));
         static_cast<double>(k) * binHz < kModulationBands[b].hi; ++k)
    {
      std::complex<double> acc = 0, phasor = 1;
      const std::complex<double> step = std::polar(1.0, -2 * M_PI * static_cast<double>(k) / static_cast<double>(n));
      for (size_t i = 0; i < n; ++i)
      {
        acc += d[i] * w[i] * phasor;
        phasor *= step;
      }
      // One-sided: positive and negative frequencies; Parseval with the window's energy.
      powers[static_cast<size_t>(b)] += 2 * std::norm(acc) / (windowSquares * static_cast<double>(n));
    }
  }
  return powers;
}

/** Added amplitude modulation of y against x (y's input sample 0 at y[lag]), over input samples from .. to. For each
 *  third-octave band (centres 63 Hz to 10 kHz; the output's band moved by the ratio) the amplitude envelopes of input
 *  and output (fourth-order Butterworth band-pass, root mean square over 2 ms blocks) are each divided by their mean,
 *  and the input's is taken from the output's; the power of that difference in each modulation band, relative to the
 *  (unit) mean, is averaged over the third-octave bands weighted by the input's energy in each (bands 30 dB or more
 *  below the strongest are left out). The lag is refined from the one given, within +-96 samples in steps of 16, to the
 *  one that leaves the least difference (a constant delay is no modulation). Result in dB per modulation band. */
inline std::array<double, kModulationBandCount> addedModulation(const std::vector<float>& x,
                                                                const std::vector<float>& y, double ratio, double rate,
                                                                long from, long to, long lag)
{
  const int sub = static_cast<int>(std::lround(rate / 3000)), per = 6, block = per * sub; // 2 ms blocks
  const int count = static_cast<int>((to - from) / block);
  constexpr int kSearch = 6; // stretches of sub samples either way: +-96 samples at 48 kHz, in steps of 16
  std::vector<std::pair<double, double>> inEdges, outEdges;
  for (int k = 18; k <= 40; ++k) // 63 Hz to 10 kHz
  {
    const double centre = std::pow(10.0, k / 10.0);
    const double lo = centre * std::pow(2.0, -1.0 / 6), hi = centre * std::pow(2.0, 1.0 / 6);
    if (hi * std::max(1.0, ratio) > 0.45 * rate)
      break;
    inEdges.push_back({lo, hi});
    outEdges.push_back({lo * ratio, hi * ratio});
  }
  const auto inEnergies = bandEnergies(x, inEdges, rate, from, count * per, sub);
  const auto outEnergies = bandEnergies(y, outEdges, rate, from + lag - kSearch * sub, count * per + 2 * kSearch, sub);
  const size_t bands = inEdges.size();
  std::vector<double> energy(bands, 0.0);
  double strongest = 0;
  for (size_t b = 0; b < bands; ++b)
  {
    for (double e : inEnergies[b])
      energy[b] += e;
    strongest = std::max(strongest, energy[b]);
  }
  auto normalised = [](std::vector<double> e) {
    double mean = 0;
    for (double v : e)
      mean += v;
    mean /= static_cast<double>(e.size());
    for (double& v : e)
      v = mean > 0 ? v / mean : 0;
    return e;
  };
  std::vector<std::vector<double>> inEnvelopes(bands);
  for (size_t b = 0; b < bands; ++b)
    inEnvelopes[b] = normalised(envelope(inEnergies[b], 0, count, per, sub));
  auto differences = [&](int shift, std::vector<std::vector<double>>* out) {
    double total = 0;
    for (size_t b = 0; b < bands; ++b)
    {
      if (energy[b] < 1e-3 * strongest)
        continue;
      const auto outEnvelope = normalised(envelope(outEnergies[b], shift, count, per, sub));
      std::vector<double> d(static_cast<size_t>(count));
      for (size_t i = 0; i < d.size(); ++i)
      {
        d[i] = outEnvelope[i] - inEnvelopes[b][i];
        total += energy[b] * d[i] * d[i];
      }
      if (out)
        out->push_back(std::move(d));
    }
    return total;
  };
  int bestShift = kSearch;
  double least = 1e300;
  for (int shift = 0; shift <= 2 * kSearch; ++shift)
  {
    const double total = differences(shift, nullptr);
    if (total < least)
    {
      least = total;
      bestShift = shift;
    }
  }
  std::vector<std::vector<double>> d;
  differences(bestShift, &d);
  std::array<double, kModulationBandCount> result{};
  double weights = 0;
  size_t used = 0;
  for (size_t b = 0; b < bands; ++b)
  {
    if (energy[b] < 1e-3 * strongest)
      continue;
    const auto powers = modulationPowers(d[used++], rate / block);
    for (int m = 0; m < kModulationBandCount; ++m)
      result[static_cast<size_t>(m)] += energy[b] * powers[static_cast<size_t>(m)];
    weights += energy[b];
  }
  for (double& r : result)
    r = 10 * std::log10(std::max(r / weights, 1e-30));
  return result;
}

// ---- Drum hits: onset timing, pre-echo and rise time of the 2 kHz high-passed signal.

struct OnsetResult
{
  double medianLagMs = 0, spreadMs = 0;         // output onset minus input onset; 10th to 90th percentile
  double preEchoMedianDb = 0, preEchoMaxDb = 0; // pre-hit energy over hit energy, output against input
  double riseMedianMs = 0;                      // 10 % to 90 % rise time, output minus input
  int hits = 0;
};

inline double percentile(std::vector<double> v, double p)
{
  if (v.empty())
    return 0;
  std::sort(v.begin(), v.end());
  const double at = p * static_cast<double>(v.size() - 1);
  const size_t i = static_cast<size_t>(at);
  return i + 1 < v.size() ? v[i] + (at - static_cast<double>(i)) * (v[i + 1] - v[i]) : v[i];
}

struct LagWanderResult
{
  double medianMs = 0, lowMs = 0, highMs = 0; // lag beyond the nominal latency: median, 10th and 90th percentile
  double mostMs = 0;                          // the largest deviation from the nominal latency, either way
  int windows = 0;                            // stretches whose timing could be measured
};

/** How far the output's timing wanders from its nominal latency (the click's), measured on what makes timing
 *  audible: the rises of energy. Energies in four bands (50-200, 200-800, 800-3200 and 3200-12800 Hz, the output's
 *  edges moved by the ratio; fourth-order Butterworth) are summed over 0.5 ms and smoothed over 1 ms; a band's rise at
 *  each moment is the growth of the logarithm of its energy over the 2 ms before (negative growth counts as none; the
 *  energy is floored at 30 dB under the band's mean, so that the noise floor does not count). For each stretch of
 *  200 ms (every 100 ms) in which some band within 40 dB of the loudest rises by at least 4.3 dB in 2 ms, the output's
 *  lag is the one from -50 to +50 ms around the nominal latency that maximises the normalised correlation of the rises,
 *  all bands together, refined by a parabola; it counts only if that correlation is at least 0.5 and no lag more than
 *  2.5 ms away reaches 80 % of it (an onset repeated within the range, such as a strum's strings, is ambiguous).
 *  Stretches without a clear rise (steady sound, whose timing cannot be heard) are left out. */
inline LagWanderResult lagWander(const std::vector<float>& x, const std::vector<float>& y, double ratio, double rate,
                                 long from, long to, long nominalLag)
{
  LagWanderResult result;
  const int sub = static_cast<int>(std::lround(rate / 2000));
  const int count = static_cast<int>((to - from) / sub);
  const int window = 400, hop = 200, range = 100, span = 4, near = 5;
  if (count < window + 2 * range + 2)
    return result;
  std::vector<std::pair<double, double>> edges{{50, 200}, {200, 800}, {800, 3200}, {3200, 12800}}, moved;
  for (const auto& e : edges)
    moved.push_back({e.first * ratio, e.second * ratio});
  const size_t bands = edges.size();
  // Rises of the smoothed log energy; and each band's mean energy, for choosing the bands.
  auto rises = [&](std::vector<std::vector<double>> energies, std::vector<double>& means) {
    means.assign(bands, 0.0);
    for (size_t b = 0; b < bands; ++b)
    {
      auto& e = energies[b];
      for (size_t i = e.size() - 1; i > 0; --i)
        e[i] = 0.5 * (e[i] + e[i - 1]);
      for (double v : e)
        means[b] += v / static_cast<double>(e.size());
      const double floor = 1e-3 * means[b] + 1e-30;
      std::vector<double> rise(e.size(), 0.0);
      for (size_t i = span; i < e.size(); ++i)
        rise[i] = std::max(0.0, std::log(e[i] + floor) - std::log(e[i - span] + floor));
      e.swap(rise);
    }
    return energies;
  };
  std::vector<double> inputMeans, outputMeans;
  const auto input = rises(bandEnergies(x, edges, rate, from, count, sub), inputMeans);
  // The output from `range` stretches before the nominal alignment, so that index i + range + d is lag d.
  const auto output =
    rises(bandEnergies(y, moved, rate, from + nominalLag - static_cast<long>(range) * sub, count + 2 * range, sub),
          outputMeans);
  const double loudest = *std::max_element(inputMeans.begin(), inputMeans.end());
  std::vector<size_t> used;
  for (size_t b = 0; b < bands; ++b)
    if (inputMeans[b] > 1e-4 * loudest && inputMeans[b] > 0)
      used.push_back(b);
  // Prefix sums of the output's squared rises, for each shifted stretch's energy.
  std::vector<double> squares(output[0].size() + 1, 0.0);
  for (size_t i = 0; i < output[0].size(); ++i)
  {
    double sum = 0;
    for (size_t b : used)
      sum += output[b][i] * output[b][i];
    squares[i + 1] = squares[i] + sum;
  }
  std::vector<double> lags, scores(static_cast<size_t>(2 * range + 1));
  for (int start = 0; start + window <= count; start += hop)
  {
    double inputEnergy = 0, largest = 0;
    for (size_t b : used)
      for (int i = 0; i < window; ++i)
      {
        const double v = input[b][static_cast<size_t>(start + i)];
        inputEnergy += v * v;
        largest = std::max(largest, v);
      }
    if (largest < 1.0) // 4.3 dB in 2 ms
      continue;
    for (int d = -range; d <= range; ++d)
    {
      const size_t first = static_cast<size_t>(start + range + d);
      double cross = 0;
      for (size_t b : used)
        for (int i = 0; i < window; ++i)
          cross += input[b][static_cast<size_t>(start + i)] * output[b][first + static_cast<size_t>(i)];
      const double outputEnergy = squares[first + static_cast<size_t>(window)] - squares[first];
      scores[static_cast<size_t>(d + range)] = cross / std::sqrt(std::max(inputEnergy * outputEnergy, 1e-30));
    }
    const size_t best = static_cast<size_t>(std::max_element(scores.begin(), scores.end()) - scores.begin());
    double rival = 0;
    for (size_t d = 0; d < scores.size(); ++d)
      if (d + near < best || d > best + near)
        rival = std::max(rival, scores[d]);
    if (scores[best] < 0.5 || rival > 0.8 * scores[best] || best == 0 || best + 1 == scores.size())
      continue;
    const double before = scores[best - 1], at = scores[best], after = scores[best + 1];
    const double curvature = before - 2 * at + after;
    const double refined = static_cast<double>(best) +
                           (curvature < 0 ? std::max(-0.5, std::min(0.5, 0.5 * (before - after) / curvature)) : 0);
    lags.push_back((refined - range) * sub / rate * 1000);
  }
  result.windows = static_cast<int>(lags.size());
  if (lags.empty())
    return result;
  result.medianMs = percentile(lags, 0.5);
  result.lowMs = percentile(lags, 0.1);
  result.highMs = percentile(lags, 0.9);
  for (double lag : lags)
    result.mostMs = std::max(result.mostMs, std::fabs(lag));
  return result;
}

/** Onsets of drum hits. Both signals are high-passed at 2 kHz (fourth-order Butterworth) and squared and smoothed over
 *  0.5 ms (moving average). For each hit (time from the MIDI file), the input's envelope peak is found from 5 ms before
 *  to 40 ms after the hit, the output's from 20 ms before to 60 ms after the same moment moved by the nominal latency;
 *  the onset is the last crossing of 20 % of that peak before it (interpolated between samples). Lag: output onset
 *  minus input onset. Pre-echo: energy from 20 ms to 2 ms before the onset over the energy in the 20 ms after it,
 *  output's (at the median lag) against input's, in dB. Rise: 10 % to 90 % of the peak, output's minus input's. */
inline OnsetResult drumOnsets(const std::vector<float>& x, const std::vector<float>& y, const std::vector<double>& hits,
                              double rate, long nominalLag)
{
  auto smoothEnergy = [&](const std::vector<float>& s) {
    const auto h = highpass(s, 2000, rate);
    const int width = static_cast<int>(std::lround(0.0005 * rate));
    std::vector<double> e(h.size(), 0.0);
    double sum = 0;
    for (size_t i = 0; i < h.size(); ++i)
    {
      sum += h[i] * h[i];
      if (i >= static_cast<size_t>(width))
        sum -= h[i - static_cast<size_t>(width)] * h[i - static_cast<size_t>(width)];
      e[i] = std::max(0.0, sum / width);
    }
    return e;
  };
  const auto ex = smoothEnergy(x), ey = smoothEnergy(y);
  struct Onset
  {
    double at = -1, rise = 0;
  };
  auto onsetIn = [&](const std::vector<double>& e, long from, long to) {
    Onset o;
    from = std::max(from, 1L);
    to = std::min(to, static_cast<long>(e.size()) - 1);
    if (to <= from)
      return o;
    long peak = from;
    for (long i = from; i < to; ++i)
      if (e[static_cast<size_t>(i)] > e[static_cast<size_t>(peak)])
        peak = i;
    const double top = e[static_cast<size_t>(peak)];
    if (top <= 0)
      return o;
    auto crossing = [&](double level) {
      long i = peak;
      while (i > from && e[static_cast<size_t>(i - 1)] >= level)
        --i;
      if (i <= from)
        return static_cast<double>(from);
      const double a = e[static_cast<size_t>(i - 1)], b = e[static_cast<size_t>(i)];
      return static_cast<double>(i - 1) + (level - a) / std::max(b - a, 1e-30);
    };
    o.at = crossing(0.2 * top);
    o.rise = crossing(0.9 * top) - crossing(0.1 * top);
    return o;
  };
  std::vector<double> lags, rises;
  std::vector<std::pair<double, double>> pairs; // input onset, output onset
  for (double hit : hits)
  {
    const long t = std::lround(hit * rate);
    const Onset in = onsetIn(ex, t - std::lround(0.005 * rate), t + std::lround(0.040 * rate));
    if (in.at < 0)
      continue;
    const long expected = std::lround(in.at) + nominalLag;
    const Onset out = onsetIn(ey, expected - std::lround(0.020 * rate), expected + std::lround(0.060 * rate));
    if (out.at < 0)
      continue;
    lags.push_back(1000 * (out.at - in.at) / rate);
    rises.push_back(1000 * (out.rise - in.rise) / rate);
    pairs.push_back({in.at, out.at});
  }
  OnsetResult result;
  result.hits = static_cast<int>(lags.size());
  if (lags.empty())
    return result;
  result.medianLagMs = percentile(lags, 0.5);
  result.spreadMs = percentile(lags, 0.9) - percentile(lags, 0.1);
  result.riseMedianMs = percentile(rises, 0.5);
  const long median = std::lround(result.medianLagMs * rate / 1000);
  auto energy = [](const std::vector<double>& e, long from, long to) {
    double sum = 0;
    for (long i = std::max(from, 0L); i < std::min(to, static_cast<long>(e.size())); ++i)
      sum += e[static_cast<size_t>(i)];
    return sum;
  };
  std::vector<double> preEcho;
  const long pre = std::lround(0.020 * rate), guard = std::lround(0.002 * rate), post = std::lround(0.020 * rate);
  for (const auto& pair : pairs)
  {
    const long a = std::lround(pair.first), b = a + median;
    const double inRatio = energy(ex, a - pre, a - guard) / std::max(energy(ex, a, a + post), 1e-30);
    const double outRatio = energy(ey, b - pre, b - guard) / std::max(energy(ey, b, b + post), 1e-30);
    preEcho.push_back(10 * std::log10(std::max(outRatio, 1e-30) / std::max(inRatio, 1e-30)));
  }
  result.preEchoMedianDb = percentile(preEcho, 0.5);
  result.preEchoMaxDb = percentile(preEcho, 1.0);
  return result;
}

// ---- Bursts of high-frequency energy.

struct BurstResult
{
  int bursts = 0;              // runs of consecutive burst frames
  double worstExcessDb = -300; // the largest excess of a frame over its neighbourhood in the input
};

/** Bursts of high-frequency energy. Hann 1024, hop 256. A frame's HF energy is the sum of |Y|^2 from 4 kHz x ratio to
 *  0.95 x Nyquist (for the input from 4 kHz to 0.95 x Nyquist / ratio). An output frame is a burst if its HF energy
 *  exceeds four times (6 dB) the largest HF energy of the input frames within +-2 hops (+-10.7 ms at 48 kHz) of the
 *  aligned time, and is above a floor 60 dB below the material's mean broadband frame energy. Runs of consecutive
 *  burst frames count as one burst. */
inline BurstResult highFrequencyBursts(const std::vector<float>& x, const std::vector<float>& y, double ratio,
                                       double rate, long from, long to, long lag)
{
  constexpr int kSize = 1024, kHop = 256;
  Stft stft(kSize);
  const int bins = stft.bins();
  const int frames = static_cast<int>((to - from - kSize) / kHop);
  const auto px = framePowers(x, from, frames, kHop, stft), py = framePowers(y, from + lag, frames, kHop, stft);
  const double binHz = rate / kSize;
  std::vector<double> hx(static_cast<size_t>(frames)), hy(static_cast<size_t>(frames));
  double broadband = 0;
  for (int f = 0; f < frames; ++f)
    for (int k = 0; k < bins; ++k)
    {
      const double hz = k * binHz;
      const float vx = px[static_cast<size_t>(f) * static_cast<size_t>(bins) + static_cast<size_t>(k)];
      const float vy = py[static_cast<size_t>(f) * static_cast<size_t>(bins) + static_cast<size_t>(k)];
      broadband += vx;
      if (hz >= 4000 && hz <= 0.475 * rate / ratio)
        hx[static_cast<size_t>(f)] += vx;
      if (hz >= 4000 * ratio && hz <= 0.475 * rate)
        hy[static_cast<size_t>(f)] += vy;
    }
  const double floor = 1e-6 * broadband / frames;
  BurstResult result;
  bool inBurst = false;
  for (int f = 0; f < frames; ++f)
  {
    double neighbourhood = 0;
    for (int g = std::max(0, f - 2); g <= std::min(frames - 1, f + 2); ++g)
      neighbourhood = std::max(neighbourhood, hx[static_cast<size_t>(g)]);
    const double e = hy[static_cast<size_t>(f)];
    if (e > floor)
      result.worstExcessDb = std::max(result.worstExcessDb, 10 * std::log10(e / std::max(neighbourhood, 1e-30)));
    const bool burst = e > floor && e > 4 * neighbourhood;
    if (burst && !inBurst)
      ++result.bursts;
    inBurst = burst;
  }
  return result;
}

// ---- Response to white noise.

struct NoiseResponse
{
  double at20kDb = 0;      // mean response from 19.8 to 20 kHz
  double worstBelowDb = 0; // largest |response| of the sixth-octave band means from 40 Hz to 19.8 kHz
  double worstBelowAtHz = 0;
};

/** Averaged magnitude response of y against x transposed by ratio: Welch power spectra (Hann 4096, hop 1024) of both
 *  over the same stretch, the input's read at f / ratio, and their quotient in dB; the 20 kHz figure is the mean
 *  quotient over the bins from 19.8 to 20 kHz, the deviation below it the largest of the quotient's sixth-octave band
 *  means from 40 Hz up. */
inline NoiseResponse noiseResponse(const std::vector<float>& x, const std::vector<float>& y, double ratio, double rate,
                                   long from, long to)
{
  Stft stft(kSpectralSize);
  const int bins = stft.bins();
  const int frames = static_cast<int>((to - from - kSpectralSize) / kSpectralHop);
  std::vector<double> sx(static_cast<size_t>(bins)), sy(static_cast<size_t>(bins));
  std::vector<float> row(static_cast<size_t>(bins));
  for (int f = 0; f < frames; ++f)
  {
    stft.power(x, from + static_cast<long>(f) * kSpectralHop, row.data());
    for (int k = 0; k < bins; ++k)
      sx[static_cast<size_t>(k)] += row[static_cast<size_t>(k)];
    stft.power(y, from + static_cast<long>(f) * kSpectralHop, row.data());
    for (int k = 0; k < bins; ++k)
      sy[static_cast<size_t>(k)] += row[static_cast<size_t>(k)];
  }
  const double binHz = rate / kSpectralSize;
  auto quotient = [&](int k) {
    const double b = k / ratio;
    const int i = static_cast<int>(b);
    const double f = b - i;
    const double reference =
      sx[static_cast<size_t>(i)] + f * (sx[static_cast<size_t>(i + 1)] - sx[static_cast<size_t>(i)]);
    return sy[static_cast<size_t>(k)] / std::max(reference, 1e-30);
  };
  NoiseResponse result;
  double sum = 0;
  int count = 0;
  for (int k = static_cast<int>(std::ceil(19800 / binHz)); k * binHz <= 20000; ++k)
  {
    sum += quotient(k);
    ++count;
  }
  result.at20kDb = 10 * std::log10(sum / count);
  for (double lo = 40; lo < 19800; lo *= std::pow(2.0, 1.0 / 6))
  {
    const double hi = std::min(lo * std::pow(2.0, 1.0 / 6), 19800.0);
    double bandSum = 0;
    int bandCount = 0;
    for (int k = static_cast<int>(std::ceil(lo / binHz)); k * binHz < hi; ++k)
    {
      bandSum += quotient(k);
      ++bandCount;
    }
    if (bandCount == 0)
      continue;
    const double db = 10 * std::log10(bandSum / bandCount);
    if (std::fabs(db) > std::fabs(result.worstBelowDb))
    {
      result.worstBelowDb = db;
      result.worstBelowAtHz = std::sqrt(lo * hi);
    }
  }
  return result;
}

/** The transposition, in cents, that y carries against x: the ratio r whose reading of x's magnitude spectrogram at
 *  f / r correlates best (normalised, over all frames and bins together) with y's. Hann 16384, hop 4096, bins from 40
 *  Hz to 2 kHz, frames of x from `from` to `to` (y's `lag` samples later) whose energy is within 60 dB of the loudest;
 *  x's magnitude at f / r read from its spectrum zero-padded fourfold, interpolated linearly (between plain bins,
 *  linear interpolation misses the main lobe and reads an ideal shift of a sawtooth 0.1 cent short). Scanned from -60 to +60 cents in 0.5-cent steps, then within
 *  half a cent of the best in 0.05-cent steps. A shifter that leaves the pitch alone reads 0 whatever it was asked. */
inline double achievedShiftCents(const std::vector<float>& x, const std::vector<float>& y, double rate, long from,
                                 long to, long lag)
{
  constexpr int kSize = 16384, kHop = 4096, kPadding = 4;
  Stft stft(kSize), padded(kSize, kPadding);
  const int bins = stft.bins(), paddedBins = padded.bins();
  std::vector<std::vector<float>> inFrames, outFrames;
  std::vector<double> energies;
  std::vector<float> power(static_cast<size_t>(paddedBins));
  for (long start = from; start + kSize <= to; start += kHop)
  {
    padded.power(x, start, power.data());
    double energy = 0;
    for (float p : power)
      energy += p;
    std::vector<float> in(static_cast<size_t>(paddedBins)), out(static_cast<size_t>(bins));
    for (int k = 0; k < paddedBins; ++k)
      in[static_cast<size_t>(k)] = std::sqrt(power[static_cast<size_t>(k)]);
    stft.power(y, start + lag, power.data());
    for (int k = 0; k < bins; ++k)
      out[static_cast<size_t>(k)] = std::sqrt(power[static_cast<size_t>(k)]);
    inFrames.push_back(std::move(in));
    outFrames.push_back(std::move(out));
    energies.push_back(energy);
  }
  if (inFrames.empty())
    return 0;
  const double loudest = *std::max_element(energies.begin(), energies.end());
  const double binHz = rate / kSize;
  const int lowBin = static_cast<int>(std::ceil(40 / binHz)), highBin = static_cast<int>(std::floor(2000 / binHz));
  auto correlation = [&](double cents) {
    const double ratio = std::pow(2.0, cents / 1200);
    double cross = 0, energyX = 0, energyY = 0;
    for (size_t f = 0; f < inFrames.size(); ++f)
    {
      if (energies[f] < 1e-6 * loudest)
        continue;
      for (int k = lowBin; k <= highBin; ++k)
      {
        const double at = kPadding * k / ratio;
        const auto below = static_cast<size_t>(at);
        const double a = at - static_cast<double>(below);
        const double xr = (1 - a) * inFrames[f][below] + a * inFrames[f][below + 1];
        const double yk = outFrames[f][static_cast<size_t>(k)];
        cross += xr * yk;
        energyX += xr * xr;
        energyY += yk * yk;
      }
    }
    return cross / std::sqrt(std::max(energyX * energyY, 1e-300));
  };
  double best = 0, bestValue = -2;
  for (int step = -120; step <= 120; ++step)
    if (const double c = correlation(0.5 * step); c > bestValue)
    {
      best = 0.5 * step;
      bestValue = c;
    }
  const double coarse = best;
  for (int step = -10; step <= 10; ++step)
    if (const double c = correlation(coarse + 0.05 * step); c > bestValue)
    {
      best = coarse + 0.05 * step;
      bestValue = c;
    }
  return best;
}

}
} // namespace kelvo::quality
