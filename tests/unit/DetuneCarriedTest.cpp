// The detune through the whole plug-in on tones whose partials are all in phase (a sharp edge every period, as in
// synth basses, bass guitars and glottal pulses): both voices must carry the requested shift, and an attack over such
// a tone must still come out on time.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HeadlessPluginDriver.h"
#include "PluginRender.h"
#include "SignalDump.h"
#include "TestSignals.h"
#include "fft/RealFft.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;

enum class Wave
{
  sawtooth, // partials 1/k in sine phase
  pulse     // partials 1/sqrt(k) in cosine phase, like glottal pulses
};

/** n samples of a tone at f0 with every partial below Nyquist, all in phase, scaled to the given peak. */
std::vector<double> InPhaseTone(Wave wave, double f0, double fs, std::size_t n, double peak)
{
  const int partials = static_cast<int>(std::ceil(0.5 * fs / f0)) - 1;
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i)
  {
    const double cycles = f0 * static_cast<double>(i) / fs;
    const double phase = kTwoPi * (cycles - std::floor(cycles));
    const std::complex<double> step = std::polar(1.0, phase);
    std::complex<double> z = step;
    double sum = 0;
    for (int k = 1; k <= partials; ++k, z *= step)
      sum += wave == Wave::sawtooth ? z.imag() / k : z.real() / std::sqrt(static_cast<double>(k));
    x[i] = sum;
  }
  double largest = 0;
  for (const double v : x)
    largest = std::max(largest, std::fabs(v));
  for (double& v : x)
    v *= peak / largest;
  return x;
}

/** The transposition, in cents, that out carries against in: the ratio r whose reading of the input's long-window
 *  magnitude spectrogram at f / r correlates best with the output's (Hann 16384, hop 4096, 40 Hz to 2 kHz, frames from
 *  `from` on), scanned over +-60 cents in half-cent steps, then refined to 0.05 cent. */
double AchievedCents(const std::vector<double>& in, const std::vector<double>& out, double fs, std::size_t from)
{
  constexpr int kSize = 16384, kHop = 4096;
  signalsmith::stretch::RealFft<double> fft(kSize);
  const auto magnitudes = [&](const std::vector<double>& x) {
    std::vector<std::vector<double>> frames;
    std::vector<double> frame(kSize), re(kSize / 2 + 1), im(kSize / 2 + 1);
    for (std::size_t start = from; start + kSize <= x.size(); start += kHop)
    {
      for (int i = 0; i < kSize; ++i)
        frame[static_cast<std::size_t>(i)] =
          x[start + static_cast<std::size_t>(i)] * (0.5 - 0.5 * std::cos(kTwoPi * (i + 0.5) / kSize));
      fft.forward(frame.data(), re.data(), im.data());
      std::vector<double> m(re.size());
      for (std::size_t k = 0; k < m.size(); ++k)
        m[k] = std::hypot(re[k], im[k]);
      frames.push_back(std::move(m));
    }
    return frames;
  };
  const auto x = magnitudes(in), y = magnitudes(out);
  const double binHz = fs / kSize;
  const int lowBin = static_cast<int>(std::ceil(40 / binHz)), highBin = static_cast<int>(std::floor(2000 / binHz));
  const auto correlation = [&](double cents) {
    const double ratio = std::pow(2.0, cents / 1200);
    double cross = 0, energyX = 0, energyY = 0;
    for (std::size_t f = 0; f < x.size(); ++f)
      for (int k = lowBin; k <= highBin; ++k)
      {
        const double at = k / ratio;
        const auto below = static_cast<std::size_t>(at);
        const double a = at - static_cast<double>(below);
        const double xr = (1 - a) * x[f][below] + a * x[f][below + 1];
        const double yk = y[f][static_cast<std::size_t>(k)];
        cross += xr * yk;
        energyX += xr * xr;
        energyY += yk * yk;
      }
    return cross / std::sqrt(std::max(energyX * energyY, 1e-300));
  };
  double best = 0, bestValue = -2;
  for (double cents = -60; cents <= 60; cents += 0.5)
    if (const double c = correlation(cents); c > bestValue)
    {
      best = cents;
      bestValue = c;
    }
  const double coarse = best;
  for (double cents = coarse - 0.5; cents <= coarse + 0.5; cents += 0.05)
    if (const double c = correlation(cents); c > bestValue)
    {
      best = cents;
      bestValue = c;
    }
  return best;
}

/** The plug-in as a user tries the detune alone: Solo, both filters off, Delay 5 ms, Spread Equal, Mix 100. */
struct DetuneRig
{
  DetuneRig(double fs, double pitchCents)
  {
    EXPECT_TRUE(driver.SetUp(fs, 2, 512, SampleSize::k64));
    driver.SetParam(kSolo, 1);
    driver.SetParam(kHiCut, 1);
    driver.SetParam(kLoCut, 1);
    driver.SetParam(kDelay, 5);
    driver.SetParam(kSpread, 0);
    driver.SetParam(kMix, 100);
    driver.SetParam(kPitch, pitchCents);
  }
  /** The same input in both channels: the left output is the voice shifted down, the right the one shifted up. */
  kelvo_test::Signals<double> Run(const std::vector<double>& x)
  {
    return kelvo_test::Render<double>(driver, {x, x}, {512});
  }
  HeadlessPluginDriver driver;
};
} // namespace

TEST(DetuneCarried, ShiftMeasureReadsAnIdealShiftAndAnUnshiftedCopy)
{
  const double fs = 48000;
  const std::size_t n = 48000;
  for (const Wave wave : {Wave::sawtooth, Wave::pulse})
  {
    const std::vector<double> in = InPhaseTone(wave, 41.2, fs, n, 0.5);
    EXPECT_NEAR(AchievedCents(in, in, fs, 0), 0.0, 0.1);
    for (const double cents : {5.0, -25.0})
    {
      const std::vector<double> ideal = InPhaseTone(wave, 41.2 * std::pow(2.0, cents / 1200), fs, n, 0.5);
      EXPECT_NEAR(AchievedCents(in, ideal, fs, 0), cents, 0.1) << "wave " << static_cast<int>(wave);
    }
  }
}

TEST(DetuneCarried, InPhaseTonesCarryTheRequestedShiftOnBothVoices)
{
  for (const double fs : {44100.0, 48000.0})
    for (const Wave wave : {Wave::sawtooth, Wave::pulse})
      for (const double f0 : {41.2, 55.0, 82.4, 110.0})
      {
        const auto n = static_cast<std::size_t>(1.5 * fs);
        const std::vector<double> in = InPhaseTone(wave, f0, fs, n, 0.5);
        for (const double pitch : {5.0, 25.0})
        {
          DetuneRig rig(fs, pitch);
          const kelvo_test::Signals<double> out = rig.Run(in);
          const auto from = static_cast<std::size_t>(0.3 * fs);
          const std::string what =
            std::string(wave == Wave::sawtooth ? "sawtooth-" : "pulse-") + std::to_string(static_cast<int>(f0 * 10)) +
            "dHz-" + std::to_string(static_cast<int>(fs)) + "-pitch" + std::to_string(static_cast<int>(pitch));
          kelvo_test::SignalDump dump(fs, what);
          dump.Add("input", in);
          dump.Add("output", out);
          EXPECT_NEAR(AchievedCents(in, out[1], fs, from), pitch, 0.5) << "voice shifted up";
          EXPECT_NEAR(AchievedCents(in, out[0], fs, from), -pitch, 0.5) << "voice shifted down";
        }
      }
}

TEST(DetuneCarried, DrumHitOverInPhaseSawtoothComesOutOnTime)
{
  // Decaying noise hits as loud as a sustained 55 Hz sawtooth, at times that fall anywhere in the internal blocks.
  const double fs = 48000;
  const auto n = static_cast<std::size_t>(2.0 * fs);
  const std::vector<double> saw = InPhaseTone(Wave::sawtooth, 55.0, fs, n, 0.3);
  const std::vector<double> noise = kelvo_test::Noise<double>(n, 1717, 0.3);
  std::vector<std::size_t> hitTimes;
  for (std::size_t h = 0; h < 6; ++h)
    hitTimes.push_back(static_cast<std::size_t>((0.4 + 0.2377 * static_cast<double>(h)) * fs));
  std::vector<double> hits(n, 0.0);
  for (const std::size_t at : hitTimes)
    for (std::size_t i = 0; i < static_cast<std::size_t>(0.03 * fs) && at + i < n; ++i)
      hits[at + i] = noise[at + i] * std::exp(-static_cast<double>(i) / (0.004 * fs));
  std::vector<double> mix(n);
  for (std::size_t i = 0; i < n; ++i)
    mix[i] = saw[i] + hits[i];

  // Onset: the first sample after which the squared first difference, averaged over 0.25 ms, reaches a fifth of its
  // largest value near the hit. The hit's difference energy is hundreds of times the sawtooth's edges.
  const auto onset = [&](const std::vector<double>& y, std::size_t from, std::size_t to) {
    const std::size_t width = static_cast<std::size_t>(0.00025 * fs);
    std::vector<double> envelope(to - from, 0.0);
    for (std::size_t i = from; i < to; ++i)
    {
      double sum = 0;
      for (std::size_t j = i; j < i + width; ++j)
        sum += (y[j] - y[j - 1]) * (y[j] - y[j - 1]);
      envelope[i - from] = sum;
    }
    const double peak = *std::max_element(envelope.begin(), envelope.end());
    std::size_t i = 0;
    while (envelope[i] < 0.2 * peak)
      ++i;
    return static_cast<double>(from + i);
  };

  for (const double pitch : {5.0, 25.0})
  {
    DetuneRig alone(fs, pitch), over(fs, pitch);
    const kelvo_test::Signals<double> reference = alone.Run(hits), out = over.Run(mix);
    const std::size_t latency = static_cast<std::size_t>(alone.driver.Latency());
    for (int side = 0; side < 2; ++side)
      for (const std::size_t at : hitTimes)
      {
        // Alone, each hit comes out exactly one block late in the shifter; over the tone it may be placed up to a
        // sixteenth of a block (0.67 ms) away to keep the tone's waveform matched, no further.
        const std::size_t from = at + latency, to = from + static_cast<std::size_t>(0.04 * fs);
        const double expected = onset(reference[static_cast<std::size_t>(side)], from, to);
        const double got = onset(out[static_cast<std::size_t>(side)], from, to);
        EXPECT_NEAR((got - expected) / fs * 1000, 0.0, 0.75)
          << "hit at " << at << ", Pitch " << pitch << ", " << (side == 0 ? "voice shifted down" : "voice shifted up");
      }
  }
}
