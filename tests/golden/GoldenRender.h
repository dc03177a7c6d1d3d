// Golden renders: every factory preset at a few sample rates, a fixed test signal through the whole plug-in in
// each format, summarised into a small reference that is committed in the tree. The test (GoldenRenderTest.cpp)
// compares a fresh render with it; kelvo-golden (GoldenWrite.cpp, `make golden`) writes it anew.
//
// What a reference holds, per format, rate and preset:
// - a 64-bit hash of every output sample's bits: with the compiler and on the platform (architecture, the vector
//   instructions chosen at run time, C library) that wrote the reference, any change of any sample fails;
// - per window of kWindowSeconds and per channel, the RMS level and kProjections random +-1 projections of the
//   samples. A projection is linear, so the projection of (new - reference) is the difference of the stored and
//   the new projection; with random signs the square of that difference is an unbiased estimate of the energy of
//   (new - reference) in the window, whatever its spectrum or timing (a gain change, a one-sample shift, a new
//   filter corner, a change in a tail at -60 dB). This is what holds with other compilers and on other platforms,
//   within the tolerances below;
// - a short excerpt of the raw output where the dry signal and the generated voices both sound, compared
//   sample by sample within the same tolerance and written out with the difference when a test fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "PluginRender.h"

namespace kelvo_golden {
using kelvo_test::Signals;

enum class Format
{
  kVST3,
  kAAX
};

const char* FormatName(Format format);

constexpr Format kFormats[] = {Format::kVST3, Format::kAAX};
constexpr int kRates[] = {44100, 48000, 96000};
/** The host's block length, the same for every block (an AAX instance is reset before a block longer than any
 *  before, so the blocks never grow during a render). */
constexpr int kBlockSize = 512;
constexpr double kSignalSeconds = 3.0;
constexpr double kWindowSeconds = 0.2;
constexpr int kProjections = 2;
/** The excerpt: kExcerptFrames output frames from kExcerptSeconds, inside the chord and sweep, where the dry
 *  signal and the delayed, detuned voices both sound. */
constexpr double kExcerptSeconds = 2.05;
constexpr int kExcerptFrames = 32;

/** The tolerances of the comparison that holds without the bits: the RMS level of each window and channel within
 *  levelDB, and the difference from the reference (estimated from the projections, and exactly in the excerpt)
 *  at most differenceDB below the larger of the window's level and kFloorDB below the channel's level over the
 *  whole render (so that near-silent windows are held to an absolute bound). */
struct Tolerance
{
  double levelDB;
  double differenceDB;
};
constexpr double kFloorDB = -60.0;
/** Another compiler on the same platform: the engine's arithmetic is written out (no fused multiply-adds, no
 *  reassociation), so compilers agree to the last bit or close to it (Clang 14 and GCC 12 give the same bits). */
constexpr Tolerance kOtherCompiler = {0.001, -80.0};
/** Another platform: the pitch shifter's phase tracking carries the rounding differences of its transforms
 *  forward, so that AVX2 with FMA, SSE2 alone and scalar code differ by up to -60 dB re a window's level and
 *  0.001 dB in level. A gain change of 0.01 dB still fails. */
constexpr Tolerance kOtherPlatform = {0.003, -50.0};

/** The test signal at one rate: two different channels of kSignalSeconds, the same samples on every platform
 *  (integer phase accumulators, an integer noise generator, and every sample rounded to a 24-bit step). */
Signals<float> TestSignal(int sampleRate);

/** FNV-1a over the bits of every sample, channel after channel. */
uint64_t Hash(const Signals<float>& signals);

/** The compiler and its version. */
std::string Compiler();
/** The architecture with the vector instructions the code chooses at run time (the pitch shifter's transforms
 *  and the C library's mathematical functions take AVX2 and FMA code where the processor has them, and those
 *  round differently), and the C library. */
std::string Platform();

struct WindowSummary
{
  double rms[2] = {0.0, 0.0};
  double projections[2][kProjections] = {};
};

struct Summary
{
  std::string presetName;
  uint64_t hash = 0;
  std::vector<WindowSummary> windows;
  Signals<float> excerpt;
};

/** Summarises one render at the rate. */
Summary Summarise(const Signals<float>& output, int sampleRate);

/** First frame of the excerpt at the rate. */
std::size_t ExcerptStart(int sampleRate);
/** The frames of one window at the rate (a render holds as many whole windows as fit). */
std::size_t WindowFrames(int sampleRate);

/** The reference of one format and rate: the compiler and platform that wrote it, the hash of the test signal it
 *  was made with, and a summary per preset index. */
struct Reference
{
  std::string compiler;
  std::string platform;
  uint64_t inputHash = 0;
  std::map<int, Summary> presets;
};

/** tests/golden/references/<format>-<rate>.txt */
std::string ReferencePath(const std::string& folder, Format format, int sampleRate);
bool WriteReference(const std::string& path, Format format, int sampleRate, const Reference& reference);
/** False with the reason when the file is missing or malformed. */
bool ReadReference(const std::string& path, Reference& reference, std::string& error);

/** Renders the preset through the format's build: the preset chosen as the format's hosts choose a factory
 *  preset (VST3: the program-change parameter before set-up; AAX: the preset's chunk loaded into the set-up
 *  instance, as a preset file is), then the test signal in blocks of kBlockSize. False with the reason on
 *  failure. */
bool RenderPreset(Format format, int sampleRate, int presetIdx, const Signals<float>& input, Signals<float>& output,
                  std::string& presetName, std::string& error);

/** The number of factory presets. */
int NumPresets();
} // namespace kelvo_golden
