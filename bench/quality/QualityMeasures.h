// Measures of a pitch shifter's output for the quality tool: the pitch ratio it really applied and
// its signal-to-artifact ratio (a least-squares fit of the expected partials at that ratio; the
// residual is the artifact), and how it smears a click.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace kelvo {
namespace quality {

struct Partial
{
  double hz;
  double amplitude;
};

/** How the partials of a test signal start: with spread phases (no crest peaks), or all in phase, as in a sawtooth,
 *  a square wave or a 1/k tone (sine phase) and a pulse train (cosine phase), whose periods each have a sharp edge. */
enum class Phases
{
  spread,
  sine,
  cosine
};

/** Test signals at a given sample rate. */
inline std::vector<float> synthesise(const std::vector<Partial>& partials, double sampleRate, int length,
                                     Phases phases = Phases::spread)
{
  std::vector<float> out(static_cast<size_t>(length), 0.0f);
  for (size_t p = 0; p < partials.size(); ++p)
  {
    const double step = 2 * M_PI * partials[p].hz / sampleRate;
    const double phase0 = phases == Phases::spread   ? 0.7 * static_cast<double>(p) * static_cast<double>(p)
                          : phases == Phases::cosine ? 0.5 * M_PI
                                                     : 0.0;
    for (int i = 0; i < length; ++i)
      out[static_cast<size_t>(i)] += static_cast<float>(partials[p].amplitude * std::sin(phase0 + step * i));
  }
  return out;
}

inline std::vector<Partial> harmonicTone(double fundamentalHz, int count, double level)
{
  std::vector<Partial> partials;
  for (int k = 1; k <= count; ++k)
    partials.push_back({fundamentalHz * k, level / k});
  return partials;
}

/** Every harmonic of fundamentalHz below topHz, at level / k (a sawtooth in sine phase) or level / sqrt(k) (a pulse
 *  train in cosine phase). */
inline std::vector<Partial> bandLimitedTone(double fundamentalHz, double topHz, double level, bool pulse)
{
  std::vector<Partial> partials;
  for (int k = 1; fundamentalHz * k < topHz; ++k)
    partials.push_back({fundamentalHz * k, pulse ? level / std::sqrt(static_cast<double>(k)) : level / k});
  return partials;
}

struct Fit
{
  double fitEnergy = 0, residualEnergy = 0;
  double sarDb() const { return 10 * std::log10(fitEnergy / std::max(residualEnergy, 1e-300)); }
};

/** Least-squares fit of y[start .. start+length) by sinusoids at the given frequencies (cycles per sample), each with
 *  a free constant amplitude and phase. Gram matrix in closed form; projections by phasor recurrence. */
inline Fit fitPartials(const std::vector<float>& y, int start, int length, const std::vector<double>& cyclesPerSample)
{
  const int count = static_cast<int>(cyclesPerSample.size());
  const int dim = 2 * count;
  // Basis: cos(w n), sin(w n), n = 0 .. length-1, centred on the segment for conditioning.
  const double centre = 0.5 * (length - 1);
  auto sumCos = [&](double w) -> double {
    // sum over n of cos(w (n - centre))
    const double half = 0.5 * w;
    if (std::fabs(std::sin(half)) < 1e-12)
      return length;
    return std::sin(half * length) / std::sin(half);
  };
  std::vector<double> gram(static_cast<size_t>(dim * dim), 0.0), rhs(static_cast<size_t>(dim), 0.0);
  for (int a = 0; a < count; ++a)
    for (int b = 0; b < count; ++b)
    {
      const double wa = 2 * M_PI * cyclesPerSample[static_cast<size_t>(a)],
                   wb = 2 * M_PI * cyclesPerSample[static_cast<size_t>(b)];
      const double sMinus = sumCos(wa - wb), sPlus = sumCos(wa + wb);
      // cos a cos b = (cos(a-b) + cos(a+b)) / 2; sin a sin b = (cos(a-b) - cos(a+b)) / 2; sin sums vanish (centred).
      gram[static_cast<size_t>((2 * a) * dim + 2 * b)] = 0.5 * (sMinus + sPlus);
      gram[static_cast<size_t>((2 * a + 1) * dim + 2 * b + 1)] = 0.5 * (sMinus - sPlus);
    }
  double energy = 0;
  for (int a = 0; a < count; ++a)
  {
    const double w = 2 * M_PI * cyclesPerSample[static_cast<size_t>(a)];
    std::complex<double> phasor = std::polar(1.0, -w * centre), step = std::polar(1.0, w), acc = 0;
    for (int n = 0; n < length; ++n)
    {
      acc += static_cast<double>(y[static_cast<size_t>(start + n)]) * phasor;
      phasor *= step;
      if ((n & 1023) == 1023)
        phasor /= std::abs(phasor);
    }
    rhs[static_cast<size_t>(2 * a)] = acc.real();
    rhs[static_cast<size_t>(2 * a + 1)] = acc.imag();
  }
  for (int n = 0; n < length; ++n)
    energy += static_cast<double>(y[static_cast<size_t>(start + n)]) * y[static_cast<size_t>(start + n)];
  // Solve gram * c = rhs (symmetric positive definite; Gaussian elimination with partial pivoting).
  std::vector<double> m = gram, c = rhs;
  for (int i = 0; i < dim; ++i)
  {
    int pivot = i;
    for (int r = i + 1; r < dim; ++r)
      if (std::fabs(m[static_cast<size_t>(r * dim + i)]) > std::fabs(m[static_cast<size_t>(pivot * dim + i)]))
        pivot = r;
    for (int k = 0; k < dim; ++k)
      std::swap(m[static_cast<size_t>(i * dim + k)], m[static_cast<size_t>(pivot * dim + k)]);
    std::swap(c[static_cast<size_t>(i)], c[static_cast<size_t>(pivot)]);
    const double d = m[static_cast<size_t>(i * dim + i)];
    if (std::fabs(d) < 1e-9)
      continue;
    for (int r = i + 1; r < dim; ++r)
    {
      const double f = m[static_cast<size_t>(r * dim + i)] / d;
      for (int k = i; k < dim; ++k)
        m[static_cast<size_t>(r * dim + k)] -= f * m[static_cast<size_t>(i * dim + k)];
      c[static_cast<size_t>(r)] -= f * c[static_cast<size_t>(i)];
    }
  }
  for (int i = dim - 1; i >= 0; --i)
  {
    double s = c[static_cast<size_t>(i)];
    for (int k = i + 1; k < dim; ++k)
      s -= m[static_cast<size_t>(i * dim + k)] * c[static_cast<size_t>(k)];
    const double d = m[static_cast<size_t>(i * dim + i)];
    c[static_cast<size_t>(i)] = std::fabs(d) < 1e-9 ? 0 : s / d;
  }
  // Fit energy = c . rhs (projection of y onto the basis span).
  Fit fit;
  for (int i = 0; i < dim; ++i)
    fit.fitEnergy += c[static_cast<size_t>(i)] * rhs[static_cast<size_t>(i)];
  fit.residualEnergy = std::max(0.0, energy - fit.fitEnergy);
  return fit;
}

struct ShiftResult
{
  double pitchErrorCents = 0; // the ratio the output really carries, against the requested one
  double strictSarDb = 0;     // expected partials at the requested ratio, amplitude and phase held over the window
  double segmentSarDb = 0;    // expected partials at the fitted ratio, amplitude and phase refitted per segment
};

/** Length of the segments of the per-segment signal-to-artifact ratio: each partial's amplitude and phase are refitted
 *  every half second, so a slow drift of phase (below 2 Hz) and any phase step at a segment boundary are not counted
 *  as artifacts. The strict ratio holds them over the whole window. */
constexpr double kSegmentSeconds = 0.5;

/** Frequencies (cycles per sample) of the partials below Nyquist at ratio * 2^(cents / 1200). */
inline std::vector<double> shiftedFrequencies(const std::vector<Partial>& input, double ratio, double cents,
                                              double sampleRate)
{
  std::vector<double> freqs;
  const double scale = ratio * std::pow(2.0, cents / 1200);
  for (const Partial& partial : input)
    if (partial.hz * scale < 0.5 * sampleRate)
      freqs.push_back(partial.hz * scale / sampleRate);
  return freqs;
}

/** Finds the common frequency ratio of the output's partials and the signal-to-artifact ratios of the output over
 *  y[start .. start+length).
 *
 *  Pitch: the strongest partial's power is scanned over +-60 cents in 0.5-cent steps on a stretch short enough that
 *  its peak is wider than a step (at most 1 s, 1000 / f cycles), then over +-1 cent on the whole window in steps of a
 *  quarter of its peak's width; a golden-section search then maximises one least-squares fit of all expected partials
 *  over the whole window. Where the artifacts are strong (below about 30 dB) they bias the fitted ratio.
 *
 *  Strict ratio: one least-squares fit of the expected partials at exactly the requested ratio over the whole window,
 *  each with one amplitude and one phase; fit energy over residual energy. Any phase step, drift, pitch error or
 *  modulation counts as an artifact.
 *
 *  Per-segment ratio: the partials at the fitted ratio, refitted on each 0.5 s segment, energies summed. */
inline ShiftResult measureShift(const std::vector<float>& y, int start, int length, const std::vector<Partial>& input,
                                double ratio, double sampleRate)
{
  size_t strongest = 0;
  for (size_t p = 1; p < input.size(); ++p)
    if (input[p].amplitude > input[strongest].amplitude)
      strongest = p;
  const double f0 = input[strongest].hz * ratio / sampleRate;
  auto power = [&](double cents, int count) {
    const double cycles = f0 * std::pow(2.0, cents / 1200);
    std::complex<double> phasor = 1, step = std::polar(1.0, 2 * M_PI * cycles), acc = 0;
    for (int n = 0; n < count; ++n)
    {
      acc += static_cast<double>(y[static_cast<size_t>(start + n)]) * phasor;
      phasor *= step;
      if ((n & 1023) == 1023)
        phasor /= std::abs(phasor);
    }
    return std::norm(acc);
  };
  auto scan = [&](double from, double to, double step, int count) {
    double best = from, bestPower = -1;
    for (double cents = from; cents <= to + 1e-12; cents += step)
    {
      const double p = power(cents, count);
      if (p > bestPower)
      {
        bestPower = p;
        best = cents;
      }
    }
    return best;
  };
  const double f0Hz = f0 * sampleRate;
  const int coarseLength = std::min(length, static_cast<int>(std::min(1.0, 1000.0 / f0Hz) * sampleRate));
  double cents = scan(-60, 60, 0.5, coarseLength);
  // Half width of the whole window's peak in cents: one bin, 1 / (length / rate) Hz.
  const double width = 1200 / std::log(2.0) * sampleRate / (length * f0Hz);
  const double step = std::min(0.1, 0.25 * width);
  cents = scan(cents - 1, cents + 1, step, length);

  auto fitAt = [&](double c) { return fitPartials(y, start, length, shiftedFrequencies(input, ratio, c, sampleRate)); };
  double a = cents - step, b = cents + step;
  const double golden = 0.5 * (std::sqrt(5.0) - 1);
  double x1 = b - golden * (b - a), x2 = a + golden * (b - a);
  double e1 = fitAt(x1).fitEnergy, e2 = fitAt(x2).fitEnergy;
  for (int i = 0; i < 30; ++i)
  {
    if (e1 > e2)
    {
      b = x2;
      x2 = x1;
      e2 = e1;
      x1 = b - golden * (b - a);
      e1 = fitAt(x1).fitEnergy;
    }
    else
    {
      a = x1;
      x1 = x2;
      e1 = e2;
      x2 = a + golden * (b - a);
      e2 = fitAt(x2).fitEnergy;
    }
  }
  ShiftResult result;
  result.pitchErrorCents = 0.5 * (a + b);
  result.strictSarDb = fitAt(0).sarDb();
  const int segment = static_cast<int>(kSegmentSeconds * sampleRate);
  const auto fitted = shiftedFrequencies(input, ratio, result.pitchErrorCents, sampleRate);
  Fit total;
  for (int from = start; from + segment <= start + length; from += segment)
  {
    const Fit part = fitPartials(y, from, segment, fitted);
    total.fitEnergy += part.fitEnergy;
    total.residualEnergy += part.residualEnergy;
  }
  result.segmentSarDb = total.sarDb();
  return result;
}

struct ClickResult
{
  int arrival = 0;         // output index of the largest magnitude
  double preEchoDb = -300; // energy earlier than half a millisecond before the arrival, against the total
  double spreadMs = 0;     // time between 5 % and 95 % of the cumulative energy
};

inline ClickResult measureClick(const std::vector<float>& y, double sampleRate)
{
  ClickResult result;
  double total = 0, peak = 0;
  for (size_t i = 0; i < y.size(); ++i)
  {
    total += static_cast<double>(y[i]) * y[i];
    if (std::fabs(y[i]) > peak)
    {
      peak = std::fabs(y[i]);
      result.arrival = static_cast<int>(i);
    }
  }
  if (total <= 0)
    return result;
  const int guard = static_cast<int>(0.0005 * sampleRate);
  double early = 0, cumulative = 0;
  int first = -1, last = -1;
  for (size_t i = 0; i < y.size(); ++i)
  {
    const double e = static_cast<double>(y[i]) * y[i];
    if (static_cast<int>(i) < result.arrival - guard)
      early += e;
    cumulative += e;
    if (first < 0 && cumulative >= 0.05 * total)
      first = static_cast<int>(i);
    if (last < 0 && cumulative >= 0.95 * total)
      last = static_cast<int>(i);
  }
  result.preEchoDb = 10 * std::log10(std::max(early, 1e-30 * total) / total);
  result.spreadMs = 1000.0 * (last - first) / sampleRate;
  return result;
}

}
} // namespace kelvo::quality
