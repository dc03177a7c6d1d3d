/*
 * Builds a fixed stereo test signal, renders it through one factory preset of the VST3 or the AAX
 * build, and reduces each render to a summary. The summary holds a hash of every sample's bits,
 * the RMS and signed-sum projections of each window per channel, and a short excerpt per channel.
 * Summaries of all presets for one format and rate go to a line-based text file, labelled with
 * compiler and platform, and ReadReference parses that file back. The signal comes from splitmix64
 * generators with fixed seeds, exact integer phase arithmetic and 24-bit rounding, so it never
 * follows the test seed.
 */
#include "GoldenRender.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#if defined(__GLIBC__)
  #include <gnu/libc-version.h>
#endif

#include "AAXPluginDriver.h"
#include "IPlugAAX.h"
#include "KELVO.h"
#include "Vst3PluginDriver.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace kelvo_golden {
namespace {
/** splitmix64: a fixed, fully specified integer generator (the standard library's distributions are not the same
 *  in every implementation, and the golden signal must not follow KELVO_TEST_SEED). */
class Generator
{
public:
  explicit Generator(uint64_t seed) : mState(seed) {}

  uint64_t Next()
  {
    // The state advances by a fixed increment on each call, and two xor-shift-multiply rounds mix
    // it into the output, so seeds 1, 2 and 3 give unrelated streams.
    uint64_t z = (mState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  /** Uniform in -1 .. 1 - 2^-23, on a 2^-23 grid: exact in any arithmetic. */
  double Uniform() { return (static_cast<double>(Next() >> 40) - 8388608.0) / 8388608.0; }

  /** +1 or -1. */
  double Sign() { return (Next() >> 63) ? 1.0 : -1.0; }

private:
  uint64_t mState;
};

// 2π written to more digits than a double holds.
constexpr double kTwoPi = 6.283185307179586476925286766559;

/** The position in the cycle (0 .. 1) of a tone of a whole number of Hz at frame n: exact, with no drift. */
double Cycle(std::size_t n, int hz, int sampleRate)
{
  // The product is taken in 64-bit integers and reduced modulo the rate, so the phase never
  // accumulates error. For example, frame 100 of 55 Hz at 48000 gives 5500 % 48000 / 48000 ≈
  // 0.1146.
  return static_cast<double>((static_cast<uint64_t>(n) * static_cast<uint64_t>(hz)) %
                             static_cast<uint64_t>(sampleRate)) /
         sampleRate;
}

// Rises from -1 to just under 1 once per cycle.
double Saw(std::size_t n, int hz, int sampleRate) { return 2.0 * Cycle(n, hz, sampleRate) - 1.0; }

// +1 in the first half of each cycle and -1 in the second.
double Square(std::size_t n, int hz, int sampleRate) { return Cycle(n, hz, sampleRate) < 0.5 ? 1.0 : -1.0; }

double Sine(std::size_t n, int hz, int sampleRate) { return std::sin(kTwoPi * Cycle(n, hz, sampleRate)); }

std::size_t Frame(double seconds, int sampleRate)
{
  // Rounds to the nearest frame; at 44100 Hz, 1.65 s becomes frame 72765.
  return static_cast<std::size_t>(std::llround(seconds * sampleRate));
}

/** Rounds to a 24-bit step, so that a last-bit difference in a library's sin or exp never reaches the signal. */
float Quantise(double x) { return static_cast<float>(std::round(x * 8388608.0) / 8388608.0); }

std::string Hex(uint64_t value)
{
  char text[17];
  // Sixteen zero-padded hex digits plus the terminator fill the 17 characters, and ReadReference
  // accepts exactly 16 digits.
  std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(value));
  return text;
}

/** The seeds of the projections' signs, per channel and projection. */
uint64_t ProjectionSeed(int channel, int k)
{
  // Each channel has its own block of 0x100 seeds, with the projection index added: channel 1,
  // projection 0 gives 0x5FED.
  return uint64_t{0x5EED} + uint64_t{0x100} * static_cast<uint64_t>(channel) + static_cast<uint64_t>(k);
}

iplug::IPlugAAX* PlugOf(const AAXPluginDriver& driver)
{
  // Null when there is no instance, or when its effect is not an IPlugAAX.
  return driver.Instance() ? dynamic_cast<iplug::IPlugAAX*>(driver.Instance()->Effect()) : nullptr;
}

bool RenderVst3(int sampleRate, int presetIdx, const Signals<float>& input, Signals<float>& output,
                std::string& presetName, std::string& error)
{
  // The driver loads the bundle and unloads it when it goes, as a host does.
  Vst3PluginDriver driver(KELVO_VST3_BUNDLE);
  if (!driver.Instantiate())
  {
    error = driver.Error();
    return false;
  }
  kelvo::host::Vst3Plugin& plug = *driver.Plugin();
  const auto lists = plug.ProgramLists();
  const auto* pProgram = plug.FindFlagged(Steinberg::Vst::ParameterInfo::kIsProgramChange);
  // Only the first program list is used, and an index past its end fails before any set-up.
  if (lists.empty() || !pProgram || presetIdx >= static_cast<int>(lists.front().programs.size()))
  {
    error = "the VST3 build offers no program " + std::to_string(presetIdx);
    return false;
  }
  presetName = lists.front().programs[static_cast<std::size_t>(presetIdx)];
  // The program parameter maps preset i to i / stepCount in normalized form: with 3 steps, preset
  // 2 is about 0.667. A parameter with no steps sends 0.
  const int steps = pProgram->info.stepCount;
  // Chosen before set-up, as a host opens a project: the engine starts at the preset's values.
  if (!plug.SetNormalized(pProgram->info.id, steps > 0 ? static_cast<double>(presetIdx) / steps : 0.0) ||
      !driver.SetUp(sampleRate, 2, kBlockSize, SampleSize::k32))
  {
    error = "the VST3 build did not take the program or the set-up";
    return false;
  }
  // The input is rendered in blocks of kBlockSize frames.
  output = kelvo_test::Render<float>(driver, input, {kBlockSize});
  return true;
}

bool RenderAAX(int sampleRate, int presetIdx, const Signals<float>& input, Signals<float>& output,
               std::string& presetName, std::string& error)
{
  // A factory preset reaches an AAX host as a preset file, which holds the plug-in's chunk: here the preset's
  // parameter block in a chunk record, loaded into the set-up instance.
  AAXPluginDriver driver;
  // The plug is looked up only after a successful set-up, so a null pointer here covers both a
  // failed set-up and a missing plug.
  iplug::IPlugAAX* pPlug = driver.SetUp(sampleRate, 2, kBlockSize) ? PlugOf(driver) : nullptr;
  const iplug::IByteChunk* pPreset = pPlug ? pPlug->GetPresetChunk(presetIdx) : nullptr;
  // A preset that has a chunk but was never initialized counts as missing.
  if (!pPreset || !pPlug->GetPresetInitialized(presetIdx))
  {
    error = "the AAX build did not set up or has no preset " + std::to_string(presetIdx);
    return false;
  }
  presetName = pPlug->GetPresetName(presetIdx);
  const std::vector<uint8_t> block(pPreset->GetData(), pPreset->GetData() + pPreset->Size());
  // The chunk record is tagged with the plug-in's unique ID before the driver restores it.
  if (!driver.RestoreState(aaxsim::MakeChunkRecord(static_cast<AAX_CTypeID>(pPlug->GetUniqueID()), block)))
  {
    error = "the AAX build did not load the chunk of preset " + std::to_string(presetIdx);
    return false;
  }
  output = kelvo_test::Render<float>(driver, input, {kBlockSize});
  return true;
}

// Reads count whitespace-separated numbers and fails on the first one that is missing or cannot be
// parsed; any tokens after them are ignored.
bool ReadNumbers(std::istringstream& line, double* values, int count)
{
  for (int i = 0; i < count; ++i)
  {
    if (!(line >> values[i]))
      return false;
  }
  return true;
}
} // namespace

const char* FormatName(Format format) { return format == Format::kVST3 ? "VST3" : "AAX"; }

int NumPresets() { return kNumPresets; }

Signals<float> TestSignal(int sampleRate)
{
  // The signal is n frames long, and every frame that no segment below writes stays zero, which
  // gives the tails.
  const std::size_t n = Frame(kSignalSeconds, sampleRate);
  Signals<double> x(2, std::vector<double>(n, 0.0));
  std::vector<double>& left = x[0];
  std::vector<double>& right = x[1];
  const auto at = [sampleRate](double seconds) { return Frame(seconds, sampleRate); };

  // Tones: a bass sawtooth (every partial in phase, a sharp edge every period) with a high sine on the left; a
  // square, a sub-bass sine and a high sine on the right. They stop abruptly at 1 s.
  for (std::size_t i = 0; i < at(1.0); ++i)
  {
    left[i] = 0.35 * Saw(i, 55, sampleRate) + 0.05 * Sine(i, 3520, sampleRate);
    right[i] = 0.25 * Square(i, 220, sampleRate) + 0.2 * Sine(i, 41, sampleRate) + 0.08 * Sine(i, 8000, sampleRate);
  }
  // Noise, different on each side, over a low sine on the right.
  Generator noiseLeft(1), noiseRight(2), burst(3);
  for (std::size_t i = at(1.0); i < at(1.6); ++i)
  {
    left[i] = 0.3 * noiseLeft.Uniform();
    right[i] = 0.2 * noiseRight.Uniform() + 0.3 * Sine(i, 40, sampleRate);
  }
  // Transients in silence: a one-sample click on the left, a 2 ms decaying noise burst on the right.
  left[at(1.65)] = 0.9;
  // The burst decays with a 2 ms time constant, which is 96 frames at 48 kHz, and is cut off at
  // 1.8 s.
  for (std::size_t i = at(1.75); i < at(1.8); ++i)
    right[i] = 0.8 * std::exp(-static_cast<double>(i - at(1.75)) / (0.002 * sampleRate)) * burst.Uniform();
  // A chord of sawtooths on the left; an exponential sweep from 30 Hz to 16 kHz on the right.
  const double sweepSeconds = 0.7, f0 = 30.0, f1 = 16000.0;
  // With rate = ln(f1 / f0) / T, the frequency f0·e^(rate·t) reaches f1 exactly at t = T.
  const double rate = std::log(f1 / f0) / sweepSeconds;
  for (std::size_t i = at(1.9); i < at(2.6); ++i)
  {
    const double t = static_cast<double>(i - at(1.9)) / sampleRate;
    left[i] = 0.15 * (Saw(i, 131, sampleRate) + Saw(i, 165, sampleRate) + Saw(i, 196, sampleRate));
    // The phase is the integral of that frequency, so the sweep runs without a jump in phase.
    right[i] = 0.3 * std::sin(kTwoPi * f0 * (std::exp(rate * t) - 1.0) / rate);
  }
  // Then silence: the tails.

  Signals<float> signal(2, std::vector<float>(n));
  for (int c = 0; c < 2; ++c)
  {
    for (std::size_t i = 0; i < n; ++i)
      signal[static_cast<std::size_t>(c)][i] = Quantise(x[static_cast<std::size_t>(c)][i]);
  }
  return signal;
}

uint64_t Hash(const Signals<float>& signals)
{
  // Each float's four bytes, lowest first, are xored in and then multiplied, channel after
  // channel. The hash therefore depends on the order of the samples and of the channels.
  uint64_t hash = 0xCBF29CE484222325ull;
  for (const auto& channel : signals)
  {
    for (const float sample : channel)
    {
      uint32_t bits = 0;
      std::memcpy(&bits, &sample, sizeof(bits));
      for (int b = 0; b < 4; ++b)
      {
        hash ^= (bits >> (8 * b)) & 0xFFu;
        hash *= 0x100000001B3ull;
      }
    }
  }
  return hash;
}

std::string Compiler()
{
#if defined(__clang__)
  std::string text = "Clang " __clang_version__;
  // Any trailing spaces from the version macro are removed before the text is returned.
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
#elif defined(__GNUC__)
  return "GNU " __VERSION__;
#else
  return "unknown compiler";
#endif
}

std::string Platform()
{
#if defined(__x86_64__)
  // The check runs on the CPU that executes the test, not at build time.
  std::string text =
    __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? "x86_64 with AVX2 and FMA" : "x86_64";
#elif defined(__aarch64__)
  std::string text = "arm64";
#else
  std::string text = "unknown architecture";
#endif
#if defined(__GLIBC__)
  text += std::string(", glibc ") + gnu_get_libc_version();
#endif
  return text;
}

std::size_t WindowFrames(int sampleRate) { return Frame(kWindowSeconds, sampleRate); }

std::size_t ExcerptStart(int sampleRate) { return Frame(kExcerptSeconds, sampleRate); }

Summary Summarise(const Signals<float>& output, int sampleRate)
{
  Summary summary;
  summary.hash = Hash(output);
  const std::size_t frames = WindowFrames(sampleRate);
  // Only whole windows are summarised; leftover frames shorter than a window count toward the hash
  // alone.
  const std::size_t nWindows = output.at(0).size() / frames;
  summary.windows.resize(nWindows);
  for (int c = 0; c < 2; ++c)
  {
    const std::vector<float>& channel = output.at(static_cast<std::size_t>(c));
    // Each channel's sign generators start again from fixed seeds, so a given window always gets
    // the same ±1 signs at a given rate.
    Generator signs[kProjections] = {Generator(ProjectionSeed(c, 0)), Generator(ProjectionSeed(c, 1))};
    for (std::size_t w = 0; w < nWindows; ++w)
    {
      WindowSummary& window = summary.windows[w];
      double energy = 0.0;
      for (std::size_t i = w * frames; i < (w + 1) * frames; ++i)
      {
        const double x = channel[i];
        energy += x * x;
        for (int k = 0; k < kProjections; ++k)
          window.projections[c][k] += signs[k].Sign() * x;
      }
      window.rms[c] = std::sqrt(energy / static_cast<double>(frames));
    }
    const auto start = static_cast<std::ptrdiff_t>(ExcerptStart(sampleRate));
    // kExcerptFrames samples starting at ExcerptStart; the output has to reach past that point.
    summary.excerpt.emplace_back(channel.begin() + start, channel.begin() + start + kExcerptFrames);
  }
  return summary;
}

std::string ReferencePath(const std::string& folder, Format format, int sampleRate)
{
  // Gives names such as "folder/VST3-48000.txt".
  return folder + "/" + FormatName(format) + "-" + std::to_string(sampleRate) + ".txt";
}

bool WriteReference(const std::string& path, Format format, int sampleRate, const Reference& reference)
{
  // Binary mode keeps "\n" line endings on every platform.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file)
    return false;
  char number[32];
  const auto put = [&](double value) {
    // Seven significant digits, each with a leading space that separates the values.
    std::snprintf(number, sizeof(number), " %.7g", value);
    file << number;
  };
  file << "# Golden renders of every factory preset, written by `make golden` (tests/golden/GoldenRender.h says\n"
          "# what each line holds). A commit that changes them says in its body why the sound changed.\n";
  file << "format " << FormatName(format) << "\nrate " << sampleRate << "\ncompiler " << reference.compiler
       << "\nplatform " << reference.platform << "\ninput " << Hex(reference.inputHash) << "\n";
  for (const auto& [index, summary] : reference.presets)
  {
    file << "preset " << index << " " << summary.presetName << "\nhash " << Hex(summary.hash) << "\n";
    for (const WindowSummary& window : summary.windows)
    {
      file << "w";
      for (int c = 0; c < 2; ++c)
      {
        put(window.rms[c]);
        for (int k = 0; k < kProjections; ++k)
          put(window.projections[c][k]);
      }
      file << "\n";
    }
    for (const auto& channel : summary.excerpt)
    {
      file << "x";
      for (const float sample : channel)
        put(sample);
      file << "\n";
    }
  }
  // The result of the flush reports whether any write failed.
  return static_cast<bool>(file.flush());
}

bool ReadReference(const std::string& path, Reference& reference, std::string& error)
{
  std::ifstream file(path);
  if (!file)
  {
    error = "cannot open " + path;
    return false;
  }
  // Cleared first, so nothing from an earlier reference mixes into this one.
  reference = Reference();
  Summary* pCurrent = nullptr;
  std::string text;
  int lineNumber = 0;
  while (std::getline(file, text))
  {
    ++lineNumber;
    std::istringstream line(text);
    std::string key;
    // Blank lines and lines that start with "#" are skipped.
    if (!(line >> key) || key[0] == '#')
      continue;
    bool ok = true;
    if (key == "compiler" || key == "platform")
    {
      // The rest of the line after the leading whitespace is taken, so names that contain spaces
      // survive.
      std::getline(line >> std::ws, key == "compiler" ? reference.compiler : reference.platform);
    }
    else if (key == "input" || key == "hash")
    {
      std::string hex;
      // A "hash" line is valid only after a "preset" line, while an "input" line may come
      // anywhere.
      ok = static_cast<bool>(line >> hex) && (key == "input" || pCurrent);
      char* end = nullptr;
      const unsigned long long value = ok ? std::strtoull(hex.c_str(), &end, 16) : 0;
      // The value must have exactly 16 digits, all of them hexadecimal, or the line is rejected.
      ok = ok && hex.size() == 16 && *end == '\0';
      if (ok)
        (key == "input" ? reference.inputHash : pCurrent->hash) = value;
    }
    else if (key == "preset")
    {
      int index = -1;
      ok = static_cast<bool>(line >> index);
      if (ok)
      {
        // A repeated preset index reuses the same summary, so later lines add to it.
        pCurrent = &reference.presets[index];
        std::getline(line >> std::ws, pCurrent->presetName);
      }
    }
    else if (key == "w")
    {
      double values[2 * (1 + kProjections)];
      // A "w" line holds, for each channel, its RMS followed by kProjections projections, which is
      // 2·(1 + kProjections) numbers in all.
      ok = pCurrent && ReadNumbers(line, values, 2 * (1 + kProjections));
      if (ok)
      {
        WindowSummary window;
        for (int c = 0; c < 2; ++c)
        {
          window.rms[c] = values[c * (1 + kProjections)];
          for (int k = 0; k < kProjections; ++k)
            window.projections[c][k] = values[c * (1 + kProjections) + 1 + k];
        }
        pCurrent->windows.push_back(window);
      }
    }
    else if (key == "x")
    {
      double values[kExcerptFrames];
      ok = pCurrent && ReadNumbers(line, values, kExcerptFrames);
      if (ok)
        pCurrent->excerpt.emplace_back(values, values + kExcerptFrames);
    }
    // "format" and "rate" only label the file.
    if (!ok)
    {
      // The error names the file and the 1-based number of the line that failed.
      error = path + ":" + std::to_string(lineNumber) + ": cannot read \"" + text + "\"";
      return false;
    }
  }
  return true;
}

bool RenderPreset(Format format, int sampleRate, int presetIdx, const Signals<float>& input, Signals<float>& output,
                  std::string& presetName, std::string& error)
{
  // Any format other than kVST3 renders through the AAX build.
  return format == Format::kVST3 ? RenderVst3(sampleRate, presetIdx, input, output, presetName, error)
                                 : RenderAAX(sampleRate, presetIdx, input, output, presetName, error);
}
} // namespace kelvo_golden
