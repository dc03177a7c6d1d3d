// The pitch shifter measured from outside: delay, pitch, level, clicks, transposition changes,
// non-finite input, channel and call-size independence, reset, and no allocation while processing. Noise comes from
// the shared generator (KELVO_TEST_SEED); every signal a test runs through the shifter is written as WAV when the
// test fails.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "SignalsmithStretch.h"
#include "AllocationCounter.h"
#include "SignalDump.h"
#include "TestSignals.h"

namespace {

using Shifter = signalsmith::stretch::SignalsmithStretch<float>;
using Buffers = std::vector<std::vector<float>>;
constexpr double kSampleRate = 48000;
constexpr double kTwoPi = 2 * 3.14159265358979323846;

std::vector<float> sine(double hz, double amplitude, int length, double phase = 0)
{
  std::vector<float> out(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i)
    out[static_cast<size_t>(i)] = static_cast<float>(amplitude * std::sin(phase + kTwoPi * hz * i / kSampleRate));
  return out;
}

std::vector<float> noise(int length, unsigned seed)
{
  return kelvo_test::Noise<float>(static_cast<size_t>(length), seed);
}

/** Keeps a signal for the running test's WAV files on failure (at 48 kHz: the shifter itself knows no rate). */
void record(const std::string& name, const Buffers& signal)
{
  kelvo_test::SignalDump& dump = kelvo_test::RunningTestDump(kSampleRate);
  dump.Add(std::to_string(dump.Size() + 1) + "-" + name, signal);
}

/** Streams the input through the shifter in calls of the given sizes (cycled), as many samples out as in. */
Buffers run(Shifter& shifter, const Buffers& input, const std::vector<int>& callSizes = {512})
{
  const int channels = static_cast<int>(input.size());
  const int length = static_cast<int>(input[0].size());
  Buffers output(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(length)));
  std::vector<const float*> in(static_cast<size_t>(channels));
  std::vector<float*> out(static_cast<size_t>(channels));
  size_t call = 0;
  for (int done = 0; done < length;)
  {
    const int count = std::min(callSizes[call++ % callSizes.size()], length - done);
    for (int c = 0; c < channels; ++c)
    {
      in[static_cast<size_t>(c)] = input[static_cast<size_t>(c)].data() + done;
      out[static_cast<size_t>(c)] = output[static_cast<size_t>(c)].data() + done;
    }
    shifter.process(in.data(), count, out.data(), count);
    done += count;
  }
  record("input", input);
  record("output", output);
  return output;
}

Buffers runConfigured(const Buffers& input, double cents, int block = 512, const std::vector<int>& callSizes = {512})
{
  Shifter shifter;
  shifter.reset();
  shifter.configure(static_cast<int>(input.size()), block, block / 4);
  shifter.setTransposeSemitones(static_cast<float>(cents / 100));
  return run(shifter, input, callSizes);
}

struct SineFit
{
  double hz;
  double amplitude;
};

/** Frequency near expectedHz (slope of the demodulated phase over 16 segments) and amplitude of y[start, start + length). */
SineFit fitSine(const std::vector<float>& y, int start, int length, double expectedHz, double rate = kSampleRate)
{
  const int segments = 16;
  const int segment = length / segments;
  const double omega = kTwoPi * expectedHz / rate;
  std::vector<double> phase(segments);
  std::complex<double> total = 0;
  for (int m = 0; m < segments; ++m)
  {
    std::complex<double> sum = 0;
    for (int n = 0; n < segment; ++n)
    {
      const int i = m * segment + n;
      sum += static_cast<double>(y[static_cast<size_t>(start + i)]) * std::polar(1.0, -omega * i);
    }
    phase[static_cast<size_t>(m)] = std::arg(sum);
    total += sum;
  }
  for (int m = 1; m < segments; ++m)
  {
    double step = phase[static_cast<size_t>(m)] - phase[static_cast<size_t>(m - 1)];
    step -= kTwoPi * std::round(step / kTwoPi);
    phase[static_cast<size_t>(m)] = phase[static_cast<size_t>(m - 1)] + step;
  }
  // Least-squares slope of phase against segment index.
  double meanX = 0.5 * (segments - 1), meanY = 0, sxy = 0, sxx = 0;
  for (double p : phase)
    meanY += p / segments;
  for (int m = 0; m < segments; ++m)
  {
    sxy += (m - meanX) * (phase[static_cast<size_t>(m)] - meanY);
    sxx += (m - meanX) * (m - meanX);
  }
  const double slopePerSample = sxy / sxx / segment;
  return {expectedHz + slopePerSample * rate / kTwoPi, 2 * std::abs(total) / (segments * segment)};
}

/** Energy of y[start, start + length) that sinusoids at the given frequencies (cycles per sample), each with one
 *  amplitude and phase over the whole stretch, explain, against the energy they leave (least squares), in dB. */
double explainedOverResidualDb(const std::vector<float>& y, int start, int length, const std::vector<double>& cycles)
{
  const size_t dim = 2 * cycles.size();
  std::vector<std::vector<double>> basis(dim, std::vector<double>(static_cast<size_t>(length)));
  for (size_t k = 0; k < cycles.size(); ++k)
    for (int n = 0; n < length; ++n)
    {
      basis[2 * k][static_cast<size_t>(n)] = std::cos(kTwoPi * cycles[k] * n);
      basis[2 * k + 1][static_cast<size_t>(n)] = std::sin(kTwoPi * cycles[k] * n);
    }
  // Normal equations [G | b], solved by Gaussian elimination (G is small and well conditioned over many periods).
  std::vector<std::vector<double>> m(dim, std::vector<double>(dim + 1, 0.0));
  double energy = 0;
  for (int n = 0; n < length; ++n)
    energy += static_cast<double>(y[static_cast<size_t>(start + n)]) * y[static_cast<size_t>(start + n)];
  for (size_t a = 0; a < dim; ++a)
  {
    for (size_t b = 0; b < dim; ++b)
      for (int n = 0; n < length; ++n)
        m[a][b] += basis[a][static_cast<size_t>(n)] * basis[b][static_cast<size_t>(n)];
    for (int n = 0; n < length; ++n)
      m[a][dim] += basis[a][static_cast<size_t>(n)] * y[static_cast<size_t>(start + n)];
  }
  const std::vector<double> rhs = [&] {
    std::vector<double> r(dim);
    for (size_t a = 0; a < dim; ++a)
      r[a] = m[a][dim];
    return r;
  }();
  for (size_t i = 0; i < dim; ++i)
    for (size_t r = i + 1; r < dim; ++r)
    {
      const double f = m[r][i] / m[i][i];
      for (size_t k = i; k <= dim; ++k)
        m[r][k] -= f * m[i][k];
    }
  std::vector<double> c(dim);
  for (size_t i = dim; i-- > 0;)
  {
    double sum = m[i][dim];
    for (size_t k = i + 1; k < dim; ++k)
      sum -= m[i][k] * c[k];
    c[i] = sum / m[i][i];
  }
  double explained = 0;
  for (size_t a = 0; a < dim; ++a)
    explained += c[a] * rhs[a];
  return 10 * std::log10(explained / std::max(energy - explained, 1e-30));
}

double cents(double ratio) { return 1200 * std::log2(ratio); }

/** Energy above 4 kHz (fourth-order Butterworth high-pass) of each frame of y. */
std::vector<double> highBandFrameEnergy(const std::vector<float>& y, int frame)
{
  std::vector<double> filtered(y.begin(), y.end());
  for (double q : {0.5412, 1.3066})
  {
    const double w = kTwoPi * 4000 / kSampleRate, alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
    const double b0 = (1 + c) / 2 / a0, b1 = -(1 + c) / a0, a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : filtered)
    {
      const double out = b0 * v + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = v;
      y2 = y1;
      y1 = out;
      v = out;
    }
  }
  std::vector<double> energy(filtered.size() / static_cast<size_t>(frame), 0.0);
  for (size_t i = 0; i < energy.size() * static_cast<size_t>(frame); ++i)
    energy[i / static_cast<size_t>(frame)] += filtered[i] * filtered[i];
  return energy;
}

} // namespace

// ---- at transposition 0: the input, exactly one block later ----

struct DelayCase
{
  int block;
  int interval;
};

void PrintTo(const DelayCase& c, std::ostream* out) { *out << "block " << c.block << ", interval " << c.interval; }

class SignalsmithStretchDelay : public ::testing::TestWithParam<DelayCase>
{};

TEST_P(SignalsmithStretchDelay, UnshiftedOutputIsInputOneBlockLater)
{
  const DelayCase c = GetParam();
  Shifter shifter;
  shifter.configure(2, c.block, c.interval);
  shifter.setTransposeSemitones(0);
  EXPECT_EQ(shifter.blockSamples(), c.block);
  EXPECT_EQ(shifter.intervalSamples(), c.interval);
  EXPECT_EQ(shifter.inputLatency() + shifter.outputLatency(), c.block);

  const int length = 6 * c.block + 123;
  const Buffers input = {noise(length, 1), noise(length, 2)};
  const Buffers output = run(shifter, input, {c.block, 1, 37, 1000});
  double worst = 0;
  for (size_t ch = 0; ch < 2; ++ch)
    for (int t = 0; t < length; ++t)
    {
      const float expected = t >= c.block ? input[ch][static_cast<size_t>(t - c.block)] : 0.0f;
      worst = std::max(worst, static_cast<double>(std::fabs(output[ch][static_cast<size_t>(t)] - expected)));
    }
  EXPECT_LT(worst, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(AllBlocks, SignalsmithStretchDelay,
                         ::testing::Values(DelayCase{256, 64}, DelayCase{512, 128}, DelayCase{1024, 256},
                                           DelayCase{2048, 512}, DelayCase{4096, 1024}, DelayCase{512, 512},
                                           DelayCase{512, 32}),
                         [](const ::testing::TestParamInfo<DelayCase>& param) {
                           return "Block" + std::to_string(param.param.block) + "Interval" +
                                  std::to_string(param.param.interval);
                         });

// ---- pitch and level of steady sines ----

struct PitchCase
{
  double hz;
  double cents;
};

void PrintTo(const PitchCase& c, std::ostream* out) { *out << c.hz << " Hz, " << c.cents << " cents"; }

class SignalsmithStretchPitch : public ::testing::TestWithParam<PitchCase>
{};

TEST_P(SignalsmithStretchPitch, SineComesOutTransposedAtItsLevel)
{
  const PitchCase c = GetParam();
  const double amplitude = 0.5;
  const int length = static_cast<int>(1.5 * kSampleRate);
  const Buffers output = runConfigured({sine(c.hz, amplitude, length, 0.3)}, c.cents);
  const double expectedHz = c.hz * std::pow(2.0, c.cents / 1200);
  // One second, after the shifter has run for half a second.
  const SineFit fit =
    fitSine(output[0], static_cast<int>(0.5 * kSampleRate), static_cast<int>(kSampleRate), expectedHz);
  EXPECT_NEAR(cents(fit.hz / expectedHz), 0.0, 0.05);
  EXPECT_NEAR(20 * std::log10(fit.amplitude / amplitude), 0.0, 0.1);
}

std::vector<PitchCase> pitchCases()
{
  std::vector<PitchCase> cases;
  for (double hz : {200.0, 1000.0, 5000.0, 16000.0})
    for (double shift : {5.0, -5.0, 15.0, -15.0, 25.0, -25.0})
      cases.push_back({hz, shift});
  // Far outside the plug-in's range, but the interface allows it.
  cases.push_back({1000.0, 1200.0});
  cases.push_back({1000.0, -1200.0});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(SinesAndShifts, SignalsmithStretchPitch, ::testing::ValuesIn(pitchCases()),
                         [](const ::testing::TestParamInfo<PitchCase>& param) {
                           const int shift = static_cast<int>(param.param.cents);
                           return std::to_string(static_cast<int>(param.param.hz)) + "Hz" +
                                  (shift < 0 ? "Down" : "Up") + std::to_string(std::abs(shift)) + "Cents";
                         });

TEST(SignalsmithStretch, TopOctaveKeepsItsLevel)
{
  // A sine that comes out at 20 kHz, at the lowest rate a plug-in runs at and at 48 kHz, shifted either way.
  for (double rate : {44100.0, 48000.0})
    for (double shift : {25.0, -25.0})
    {
      const double outHz = 20000, hz = outHz * std::pow(2.0, -shift / 1200), amplitude = 0.5;
      const int length = static_cast<int>(2 * rate);
      std::vector<float> input(static_cast<size_t>(length));
      for (int i = 0; i < length; ++i)
        input[static_cast<size_t>(i)] = static_cast<float>(amplitude * std::sin(kTwoPi * hz * i / rate));
      Shifter shifter;
      shifter.configure(1, 512, 128);
      shifter.setTransposeSemitones(static_cast<float>(shift / 100));
      const std::vector<float> output = run(shifter, {input})[0];
      const SineFit fit = fitSine(output, static_cast<int>(0.5 * rate), static_cast<int>(rate), outHz, rate);
      EXPECT_NEAR(20 * std::log10(fit.amplitude / amplitude), 0.0, 0.1) << rate << " Hz, " << shift << " cents";
    }
}

// ---- low notes: the read position must move by whole periods longer than a block ----

struct BassCase
{
  double rate;
  int block; // as the plug-in chooses it for the rate
  int partials;
  double hz;
  double cents;
};

void PrintTo(const BassCase& c, std::ostream* out)
{
  *out << c.hz << " Hz, " << c.partials << " partials, " << c.cents << " cents at " << c.rate << " Hz";
}

class SignalsmithStretchBass : public ::testing::TestWithParam<BassCase>
{};

TEST_P(SignalsmithStretchBass, LowNoteComesOutAtTheRequestedPitch)
{
  const BassCase c = GetParam();
  const int length = static_cast<int>(7 * c.rate);
  std::vector<float> input(static_cast<size_t>(length), 0.0f);
  const double level = c.partials == 1 ? 0.5 : 0.3;
  for (int k = 1; k <= c.partials; ++k)
    for (int i = 0; i < length; ++i)
      input[static_cast<size_t>(i)] +=
        static_cast<float>(level / k * std::sin(0.7 * k * k + kTwoPi * c.hz * k * i / c.rate));
  Shifter shifter;
  shifter.configure(1, c.block, c.block / 4);
  shifter.setTransposeSemitones(static_cast<float>(c.cents / 100));
  const std::vector<float> output = run(shifter, {input}, {c.block})[0];

  // Five seconds after the first two; measured against the factor the shifter stores.
  const double ratio = static_cast<double>(shifter.transposeFactor());
  const int start = static_cast<int>(2 * c.rate), span = static_cast<int>(5 * c.rate);
  const SineFit fundamental = fitSine(output, start, span, c.hz * ratio, c.rate);
  EXPECT_NEAR(cents(fundamental.hz / (c.hz * ratio)), 0.0, 0.01);
  EXPECT_NEAR(20 * std::log10(fundamental.amplitude / level), 0.0, 0.1);
  // Every partial at the shifted frequency with one amplitude and phase over the five seconds: a move of the read
  // position that is not a whole period leaves a lasting phase step, which this fit does not absorb.
  std::vector<double> cycles;
  for (int k = 1; k <= c.partials; ++k)
    cycles.push_back(c.hz * k * ratio / c.rate);
  EXPECT_GT(explainedOverResidualDb(output, start, span, cycles), c.partials == 1 ? 60.0 : 40.0);
}

std::vector<BassCase> bassCases()
{
  std::vector<BassCase> cases;
  for (const auto& [rate, block] : {std::pair<double, int>{44100, 512}, {48000, 512}, {96000, 1024}})
    for (const auto& [partials, hz] : {std::pair<int, double>{1, 41.2}, {8, 31.0}})
      for (double shift : {15.0, -25.0})
        cases.push_back({rate, block, partials, hz, shift});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(RatesAndShifts, SignalsmithStretchBass, ::testing::ValuesIn(bassCases()),
                         [](const ::testing::TestParamInfo<BassCase>& param) {
                           const BassCase& c = param.param;
                           return (c.partials == 1 ? std::string("Sine41Hz") : std::string("Tone31Hz")) + "At" +
                                  std::to_string(static_cast<int>(c.rate)) + (c.cents < 0 ? "Down" : "Up") +
                                  std::to_string(static_cast<int>(std::fabs(c.cents))) + "Cents";
                         });

// ---- every partial of chords, inharmonic tones and in-phase tones at the requested pitch ----

struct ToneForm
{
  const char* name;
  std::vector<double> hz;    // partials
  std::vector<double> phase; // their starting phases
  std::vector<size_t> check; // the partials measured: far enough from every other for one to be fitted alone
};

std::vector<ToneForm> toneForms()
{
  std::vector<ToneForm> forms;
  ToneForm chord{"TriadA3CSharp4E4", {}, {}, {0, 8, 16}};
  for (double root : {220.0, 220 * std::pow(2.0, 4.0 / 12), 220 * std::pow(2.0, 7.0 / 12)})
    for (int k = 1; k <= 8; ++k)
    {
      chord.hz.push_back(root * k);
      chord.phase.push_back(0.7 * k * k + root);
    }
  forms.push_back(chord);
  ToneForm piano{"InharmonicPianoLike110Hz", {}, {}, {0, 1, 4}};
  for (int k = 1; k <= 20; ++k)
  {
    piano.hz.push_back(110.0 * k * std::sqrt(1 + 0.0004 * k * k));
    piano.phase.push_back(0.7 * k * k);
  }
  forms.push_back(piano);
  // Partials in phase: a sharp edge every period (a sawtooth's), which must not be taken for an onset each time.
  ToneForm saw{"InPhaseSawtooth55Hz", {}, {}, {0, 1, 2}};
  for (int k = 1; k <= 12; ++k)
  {
    saw.hz.push_back(55.0 * k);
    saw.phase.push_back(0);
  }
  forms.push_back(saw);
  return forms;
}

class SignalsmithStretchToneForm : public ::testing::TestWithParam<std::tuple<size_t, double>>
{};

TEST_P(SignalsmithStretchToneForm, EveryPartialComesOutAtTheRequestedPitch)
{
  const ToneForm form = toneForms()[std::get<0>(GetParam())];
  const double shift = std::get<1>(GetParam());
  const int length = static_cast<int>(3 * kSampleRate);
  std::vector<float> input(static_cast<size_t>(length), 0.0f);
  for (size_t k = 0; k < form.hz.size(); ++k)
  {
    const std::vector<float> partial =
      sine(form.hz[k], 0.3 / static_cast<double>(k % 8 + 1) / 3, length, form.phase[k]);
    for (size_t i = 0; i < input.size(); ++i)
      input[i] += partial[i];
  }
  Shifter shifter;
  shifter.configure(1, 512, 128);
  shifter.setTransposeSemitones(static_cast<float>(shift / 100));
  const std::vector<float> output = run(shifter, {input})[0];
  const double ratio = static_cast<double>(shifter.transposeFactor());
  // An unshifted partial reads the whole shift (5 cents or more) off; a shifted one a small fraction of a cent.
  for (size_t k : form.check)
  {
    const double expected = form.hz[k] * ratio;
    const SineFit fit = fitSine(output, static_cast<int>(kSampleRate), static_cast<int>(2 * kSampleRate), expected);
    EXPECT_NEAR(cents(fit.hz / expected), 0.0, 0.5) << form.name << ", partial at " << form.hz[k] << " Hz";
  }
}

INSTANTIATE_TEST_SUITE_P(FormsAndShifts, SignalsmithStretchToneForm,
                         ::testing::Combine(::testing::Values(size_t{0}, size_t{1}, size_t{2}),
                                            ::testing::Values(5.0, -25.0)),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, double>>& param) {
                           const double shift = std::get<1>(param.param);
                           return std::string(toneForms()[std::get<0>(param.param)].name) +
                                  (shift < 0 ? "Down" : "Up") + std::to_string(static_cast<int>(std::fabs(shift))) +
                                  "Cents";
                         });

// ---- timing of an onset ----

TEST(SignalsmithStretch, ClickLeavesExactlyOneBlockLaterWithoutPreEcho)
{
  for (double shift : {25.0, -25.0, 5.0})
  {
    // Earlier than half a millisecond before the arrival is pre-echo; within it, the reader's band-limiting kernel
    // rings (twenty taps a side).
    const int length = 48000, at = 20000, block = 512, guard = 24;
    Buffers input(1, std::vector<float>(static_cast<size_t>(length), 0.0f));
    input[0][static_cast<size_t>(at)] = 1.0f;
    const Buffers output = runConfigured(input, shift, block);
    size_t peak = 0;
    double total = 0, early = 0;
    for (size_t i = 0; i < output[0].size(); ++i)
    {
      const double e = static_cast<double>(output[0][i]) * output[0][i];
      total += e;
      if (static_cast<int>(i) < at + block - guard)
        early += e;
      if (std::fabs(output[0][i]) > std::fabs(output[0][peak]))
        peak = i;
    }
    EXPECT_EQ(static_cast<int>(peak), at + block) << shift << " cents";
    EXPECT_LT(early, 1e-6 * total) << shift << " cents";
  }
}

TEST(SignalsmithStretch, HitsOverASustainedToneKeepTheirTiming)
{
  // Short noise hits every 250 ms (at uneven offsets) over a sustained 110 Hz tone, whose period is far longer than
  // the allowed timing error: each hit must still come out one block late, within a millisecond.
  const int block = 512, length = static_cast<int>(6 * kSampleRate);
  std::vector<float> input(static_cast<size_t>(length), 0.0f);
  for (int k = 1; k <= 8; ++k)
  {
    const std::vector<float> partial = sine(110.0 * k, 0.3 / k, length, 0.7 * k * k);
    for (size_t i = 0; i < input.size(); ++i)
      input[i] += partial[i];
  }
  const std::vector<float> hiss = noise(length, 21);
  std::vector<int> hits;
  for (int at = 6000; at + 12000 < length; at += 12000 + 37 * static_cast<int>(hits.size() % 5))
  {
    hits.push_back(at);
    for (int n = 0; n < 2400; ++n)
      input[static_cast<size_t>(at + n)] +=
        static_cast<float>(0.5 * std::exp(-n / 300.0)) * hiss[static_cast<size_t>(at + n)];
  }
  // Arrival: the first sample whose first difference (which the tone hardly reaches) exceeds a third of the hit's.
  const auto arrival = [](const std::vector<float>& y, int from, int to) {
    float peak = 0;
    for (int i = from; i < to; ++i)
      peak = std::max(peak, std::fabs(y[static_cast<size_t>(i)] - y[static_cast<size_t>(i - 1)]));
    for (int i = from; i < to; ++i)
      if (std::fabs(y[static_cast<size_t>(i)] - y[static_cast<size_t>(i - 1)]) >= peak / 3)
        return i;
    return -1;
  };
  for (double shift : {25.0, -25.0, 15.0, -15.0})
  {
    const std::vector<float> output = runConfigured({input}, shift, block)[0];
    for (int at : hits)
    {
      const int in = arrival(input, at - 100, at + 1000);
      const int out = arrival(output, at + block - 600, at + block + 1600);
      EXPECT_NEAR(out - in, block, 0.001 * kSampleRate) << "hit at " << at << ", " << shift << " cents";
    }
  }
}

TEST(SignalsmithStretch, BassLineGetsNoHighFrequencyBursts)
{
  // Plucked bass notes between E1 and E2 with nothing above 1.5 kHz: every attack starts a move to real time, and the
  // next check (still inside the attack) often starts another before the first fade ends. However the moves overlap,
  // the output must not gain energy above 4 kHz that the input around the same time (one block earlier) lacks.
  const int block = 512, frame = 256, noteLength = static_cast<int>(0.3 * kSampleRate), notes = 24;
  const int length = (notes + 2) * noteLength;
  std::vector<float> input(static_cast<size_t>(length), 0.0f);
  std::mt19937 random(kelvo_test::Seed(5));
  for (int n = 0; n < notes; ++n)
  {
    const double hz = 41.2 * std::pow(2.0, static_cast<double>(random() % 13) / 12);
    const int start = noteLength / 2 + n * noteLength;
    for (int i = 0; i < noteLength; ++i)
    {
      const double t = i / kSampleRate;
      const double envelope = std::min({1.0, t / 0.001, (noteLength - i) / (0.003 * kSampleRate)});
      double v = 0;
      for (int k = 1; k * hz < 1500; ++k)
        v += 0.3 / k * std::exp(-t * k / 0.5) * std::sin(kTwoPi * k * hz * t);
      input[static_cast<size_t>(start + i)] = static_cast<float>(v * envelope);
    }
  }
  const std::vector<double> in = highBandFrameEnergy(input, frame);
  double floor = 0;
  for (float x : input)
    floor += 1e-6 * x * x / (length / frame); // 60 dB under the mean frame energy
  for (double shift : {15.0, -15.0, 25.0, -25.0})
  {
    const std::vector<double> out = highBandFrameEnergy(runConfigured({input}, shift, block)[0], frame);
    for (size_t f = 4; f + 4 < out.size(); ++f)
    {
      double around = floor;
      for (size_t g = f - 4; g <= f; ++g) // the input from one block before to one block after the aligned frame
        around = std::max(around, in[g]);
      EXPECT_LT(out[f], 4 * around) << "frame at " << f * frame << ", " << shift << " cents";
    }
  }
}

TEST(SignalsmithStretch, MovesOverNoiseKeepTheLevel)
{
  // White noise matches itself nowhere else, so the two reads a move cross-fades are unrelated: summed with gains
  // that add up to one they would dip by 3 dB in the middle of every fade. Compare the middle halves of the fades
  // (found by the lag jumping between calls) with the whole output.
  const int block = 512, call = 64, length = 40 * static_cast<int>(kSampleRate) / 10;
  const std::vector<float> input = noise(length, 31);
  Shifter shifter;
  shifter.configure(1, block, block / 4);
  shifter.setTransposeSemitones(12); // the lag runs out fast: a move every few blocks
  std::vector<float> output(static_cast<size_t>(length));
  std::vector<int> moves;
  double lag = shifter.wetLag(0);
  for (int done = 0; done < length; done += call)
  {
    const float* in = input.data() + done;
    float* out = output.data() + done;
    shifter.process(&in, call, &out, call);
    const double now = shifter.wetLag(0);
    if (std::fabs(now - (lag - call)) > 1 && done > 4 * block) // a factor of 2 lowers the lag by one per sample
      moves.push_back(done + call);
    lag = now;
  }
  record("input", {input});
  record("output", {output});
  ASSERT_GT(moves.size(), 20u);
  double middle = 0, total = 0;
  int middleCount = 0;
  for (int move : moves)
    for (int i = move + block / 8; i < move + 3 * block / 8 && i < length; ++i, ++middleCount)
      middle += static_cast<double>(output[static_cast<size_t>(i)]) * output[static_cast<size_t>(i)];
  for (int i = 4 * block; i < length; ++i)
    total += static_cast<double>(output[static_cast<size_t>(i)]) * output[static_cast<size_t>(i)];
  EXPECT_NEAR(10 * std::log10((middle / middleCount) / (total / (length - 4 * block))), 0.0, 0.75);
}

// ---- a change of transposition while a sine runs ----

TEST(SignalsmithStretch, TranspositionChangeLeavesNoClickOrDip)
{
  const double hz = 1000, amplitude = 0.5;
  const int block = 512, length = 64 * block;
  const std::vector<float> input = sine(hz, amplitude, length);
  Shifter shifter;
  shifter.configure(1, block, block / 4);
  std::vector<float> output(static_cast<size_t>(length));
  const double shifts[] = {25, -25, 5, -15, 15, -5};
  for (int b = 0; b < length / block; ++b)
  {
    if (b % 6 == 0)
      shifter.setTransposeSemitones(static_cast<float>(shifts[(b / 6) % 6] / 100));
    const float* in = input.data() + b * block;
    float* out = output.data() + b * block;
    shifter.process(&in, block, &out, block);
  }
  record("input", {input});
  record("output", {output});
  // A sine's sample-to-sample step is at most amplitude * 2 pi f / fs; a click or step would exceed it.
  const double maxStep = amplitude * kTwoPi * hz * std::pow(2.0, 25.0 / 1200) / kSampleRate;
  double worstStep = 0;
  for (int i = 2 * block + 1; i < length; ++i)
    worstStep = std::max(
      worstStep, static_cast<double>(std::fabs(output[static_cast<size_t>(i)] - output[static_cast<size_t>(i - 1)])));
  EXPECT_LT(worstStep, 1.01 * maxStep);
  // And no dip: the peak over every 2 ms stays at the input's level.
  const int window = 96;
  for (int start = 2 * block; start + window <= length; start += window)
  {
    float peak = 0;
    for (int i = start; i < start + window; ++i)
      peak = std::max(peak, std::fabs(output[static_cast<size_t>(i)]));
    EXPECT_NEAR(20 * std::log10(peak / amplitude), 0.0, 0.1) << "at sample " << start;
  }
}

TEST(SignalsmithStretch, NewTranspositionAppliesFromTheNextBlock)
{
  // A sine through blocks of 512 at 0 cents, then at +25 cents from one call on: the output of the very next call
  // (one block of latency after the sample it starts with) already runs at the new pitch, without a gap.
  const double hz = 1000, amplitude = 0.5;
  const int block = 512, change = 40, length = 60 * block;
  const std::vector<float> input = sine(hz, amplitude, length);
  Shifter shifter;
  shifter.configure(1, block, block / 4);
  shifter.setTransposeSemitones(0);
  std::vector<float> output(static_cast<size_t>(length));
  for (int b = 0; b < length / block; ++b)
  {
    if (b == change)
      shifter.setTransposeSemitones(0.25f);
    const float* in = input.data() + b * block;
    float* out = output.data() + b * block;
    shifter.process(&in, block, &out, block);
  }
  const double before = hz, after = hz * static_cast<double>(shifter.transposeFactor());
  // The block before the change: the input exactly one block later; the two blocks after it: the new pitch, at the
  // input's level. (A reset would leave a block of silence; a late factor, the old pitch.)
  for (int i = (change - 1) * block; i < change * block; ++i)
    ASSERT_NEAR(output[static_cast<size_t>(i)], input[static_cast<size_t>(i - block)], 1e-4f) << "sample " << i;
  const SineFit next = fitSine(output, change * block, 2 * block, after);
  EXPECT_NEAR(cents(next.hz / after), 0.0, 1.0);
  EXPECT_GT(std::fabs(cents(next.hz / before)), 20.0);
  EXPECT_NEAR(20 * std::log10(next.amplitude / amplitude), 0.0, 0.2);
}

// ---- non-finite input ----

TEST(SignalsmithStretch, NonFiniteInputIsSilenceAndTheOutputRecovers)
{
  const int length = 40000, burstAt = 10000, burstLength = 700;
  const std::vector<float> clean = sine(440, 0.5, length);
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()})
  {
    Buffers poisoned = {clean}, silenced = {clean};
    for (int i = burstAt; i < burstAt + burstLength; ++i)
    {
      poisoned[0][static_cast<size_t>(i)] = (i % 3) ? bad : 1e30f;
      silenced[0][static_cast<size_t>(i)] = (i % 3) ? 0.0f : 1e30f;
    }
    const Buffers output = runConfigured(poisoned, 15);
    const Buffers reference = runConfigured(silenced, 15);
    for (size_t i = 0; i < output[0].size(); ++i)
      ASSERT_TRUE(std::isfinite(output[0][i])) << "sample " << i;
    EXPECT_EQ(output[0], reference[0]);
    // Once the burst has passed through (one block, plus a cross-fade), a clean transposed sine again.
    const double expectedHz = 440 * std::pow(2.0, 15.0 / 1200);
    const SineFit fit = fitSine(output[0], burstAt + burstLength + 2048, 16000, expectedHz);
    EXPECT_NEAR(cents(fit.hz / expectedHz), 0.0, 0.05);
    EXPECT_NEAR(20 * std::log10(fit.amplitude / 0.5), 0.0, 0.1);
  }
}

// ---- independence of channels and of how the stream is cut ----

TEST(SignalsmithStretch, ChannelsAreIndependent)
{
  const int length = 30000;
  std::vector<float> tone = sine(300, 0.4, length);
  std::vector<float> other = noise(length, 5);
  for (int i = 0; i < 5000; ++i)
    other[static_cast<size_t>(i)] = 0; // different onsets in the two channels
  const Buffers both = runConfigured({tone, other}, -25);
  EXPECT_EQ(both[0], runConfigured({tone}, -25)[0]);
  EXPECT_EQ(both[1], runConfigured({other}, -25)[0]);
}

TEST(SignalsmithStretch, OutputDoesNotDependOnCallSizes)
{
  const int length = 40000;
  std::vector<float> signal = sine(220, 0.3, length);
  const std::vector<float> hiss = noise(length, 9);
  for (int i = 0; i < length; ++i)
    signal[static_cast<size_t>(i)] += (i / 7000) % 2 ? 0.2f * hiss[static_cast<size_t>(i)] : 0.0f;
  const Buffers whole = runConfigured({signal}, 25, 512, {512});
  EXPECT_EQ(runConfigured({signal}, 25, 512, {1})[0], whole[0]);
  EXPECT_EQ(runConfigured({signal}, 25, 512, {37, 1000, 3, 0, 129})[0], whole[0]);
}

TEST(SignalsmithStretch, MissingInputIsSilence)
{
  Shifter shifter;
  shifter.configure(1, 512, 128);
  shifter.setTransposeSemitones(0.15f);
  const std::vector<float> input = noise(2000, 4);
  std::vector<float> output(3000, 1.0f);
  const float* in = input.data();
  float* out = output.data();
  shifter.process(&in, 2000, &out, 3000); // 1000 samples short: they count as silence

  Shifter reference;
  reference.configure(1, 512, 128);
  reference.setTransposeSemitones(0.15f);
  std::vector<float> padded = input;
  padded.resize(3000, 0.0f);
  record("short-call output", {output});
  EXPECT_EQ(output, run(reference, {padded})[0]);
}

// ---- reset ----

TEST(SignalsmithStretch, ResetForgetsAllHistory)
{
  Shifter shifter;
  shifter.configure(2, 1024, 256);
  shifter.setTransposeSemitones(-0.25f);
  run(shifter, {noise(20000, 1), noise(20000, 2)});
  shifter.reset();
  const Buffers silence = run(shifter, {std::vector<float>(5000, 0.0f), std::vector<float>(5000, 0.0f)});
  for (const auto& channel : silence)
    for (float x : channel)
      ASSERT_EQ(x, 0.0f);
  // After a reset the shifter behaves like a new one.
  shifter.reset();
  const Buffers input = {sine(500, 0.5, 20000), noise(20000, 3)};
  Shifter fresh;
  fresh.configure(2, 1024, 256);
  fresh.setTransposeSemitones(-0.25f);
  EXPECT_EQ(run(shifter, input), run(fresh, input));
}

// ---- real-time safety ----

TEST(SignalsmithStretch, ProcessNeverAllocates)
{
  Shifter shifter;
  shifter.configure(2, 512, 128);
  const int block = 512;
  Buffers input = {noise(100 * block, 7), sine(150, 0.5, 100 * block)};
  for (int i = 0; i < 100 * block; i += 9000)
    input[1][static_cast<size_t>(i)] = std::numeric_limits<float>::quiet_NaN();
  Buffers output(2, std::vector<float>(static_cast<size_t>(block)));
  alloc_counter::Scope counter;
  for (int b = 0; b < 100; ++b)
  {
    shifter.setTransposeSemitones(static_cast<float>(((b / 10) % 2 ? 0.25 : -0.05) * (b % 3 ? 1 : 4)));
    const float* in[2] = {input[0].data() + b * block, input[1].data() + b * block};
    float* out[2] = {output[0].data(), output[1].data()};
    shifter.process(in, block, out, block);
  }
  EXPECT_EQ(counter.Count(), 0);
}

TEST(SignalsmithStretch, LargeTranspositionJumpKeepsReadingArrivedInput)
{
  // Loud noise, silence, then a quiet tone; shortly after the tone starts the factor jumps two octaves up. A reader
  // that ran ahead of the input would read the shifter's history from long ago (the noise, or the silence) instead.
  const int block = 512, length = 40 * block, toneStart = 8 * block;
  const float amplitude = 0.3f;
  std::vector<float> input = noise(length, 11);
  std::fill(input.begin() + 4 * block, input.end(), 0.0f);
  const std::vector<float> tone = sine(375, amplitude, length - toneStart);
  std::copy(tone.begin(), tone.end(), input.begin() + toneStart);
  Shifter shifter;
  shifter.configure(1, block, block / 4);
  std::vector<float> output(static_cast<size_t>(length));
  for (int b = 0; b < length / block; ++b)
  {
    if (b == 11)
      shifter.setTransposeSemitones(24);
    if (b == 25)
      shifter.setTransposeSemitones(-24);
    const float* in = input.data() + b * block;
    float* out = output.data() + b * block;
    shifter.process(&in, block, &out, block);
  }
  record("input", {input});
  record("output", {output});
  // From one block after the tone starts, every 5 ms holds a peak at the tone's level.
  const int window = 240;
  for (int start = toneStart + 2 * block; start + window <= length; start += window)
  {
    float peak = 0;
    for (int i = start; i < start + window; ++i)
      peak = std::max(peak, std::fabs(output[static_cast<size_t>(i)]));
    EXPECT_GT(peak, 0.7f * amplitude) << "at sample " << start;
    EXPECT_LT(peak, 1.1f * amplitude) << "at sample " << start;
  }
}
