// kelvo-render as a user runs it: renders, lists, and refuses bad input clearly without leaving files.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "KELVOState.h"

namespace {

// Holds what one run left behind: the exit code, or -1 when the process did not exit normally, and
// everything it wrote to stdout and stderr.
struct Result
{
  int exitCode;
  std::string out;
  std::string err;
};

// Each test gets its own new folder under /tmp, and every file a test writes or expects goes
// there; TearDown deletes the folder with all its contents.
class RenderCli : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // mkdtemp overwrites the six X's in place, so the template has to be a writable array and not
    // a string literal.
    char tmpl[] = "/tmp/kelvo-render-test-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

  // Runs kelvo-render through the shell. The arguments are used as shell text, so callers must
  // quote their paths. Output is redirected to files and read back after the exit, and stdin comes
  // from /dev/null so the program can never wait for input.
  Result Run(const std::string& args)
  {
    const std::string outFile = dir + "/stdout.txt", errFile = dir + "/stderr.txt";
    const std::string cmd =
      std::string("'") + KELVO_RENDER_EXE + "' " + args + " >'" + outFile + "' 2>'" + errFile + "' </dev/null";
    const int status = std::system(cmd.c_str());
    // std::system returns a wait status: WEXITSTATUS gives the program's own exit code, and a run
    // ended by a signal gives -1, which the error tests also count as non-zero.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(outFile), Slurp(errFile)};
  }

  static std::string Slurp(const std::string& path)
  {
    std::ifstream f(path);
    // The extra parentheses stop the line from being read as a function declaration. A file that
    // cannot be opened gives an empty string.
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }

  bool Exists(const std::string& path) const
  {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
  }

  // Writes a 16-bit PCM WAV in which channel c is a sine of amplitude 0.5 advancing 0.05 * (c + 1)
  // radians per frame, so the channels differ. If the file cannot be opened, ASSERT_TRUE returns
  // from this helper only, not from the test.
  void WriteWav(const std::string& path, int channels, int rate, int frames)
  {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_TRUE(f);
    std::vector<float> data(static_cast<size_t>(frames * channels));
    for (int i = 0; i < frames; ++i)
      for (int c = 0; c < channels; ++c)
        data[static_cast<size_t>(i * channels + c)] =
          0.5f * std::sin(0.05f * static_cast<float>(i) * static_cast<float>(c + 1));
    sf_writef_float(f, data.data(), frames);
    sf_close(f);
  }

  /** Frames, channels, rate and peak of an audio file. */
  struct Audio
  {
    sf_count_t frames = 0;
    int channels = 0;
    int rate = 0;
    float peakL = 0.f, peakR = 0.f;
  };
  // If the file cannot be opened, this records a failure and returns all zeros. Peaks are measured
  // only for stereo files; any other channel count leaves both peaks at 0.
  Audio ReadAudio(const std::string& path)
  {
    Audio a;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_TRUE(f) << path;
    if (!f)
      return a;
    a.frames = info.frames;
    a.channels = info.channels;
    a.rate = info.samplerate;
    std::vector<float> data(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(f, data.data(), info.frames);
    sf_close(f);
    for (sf_count_t i = 0; i < info.frames && info.channels == 2; ++i)
    {
      a.peakL = std::max(a.peakL, std::fabs(data[static_cast<size_t>(2 * i)]));
      a.peakR = std::max(a.peakR, std::fabs(data[static_cast<size_t>(2 * i + 1)]));
    }
    return a;
  }

  std::string dir;
};

// Given only an output path, the tool renders its demo, which is 6 s of stereo at 48 kHz, and
// reports a latency of 1024 samples.
TEST_F(RenderCli, RendersTheBuiltInDemo)
{
  const std::string out = dir + "/demo.wav";
  const Result r = Run("'" + out + "'");
  ASSERT_EQ(0, r.exitCode) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("latency: 1024")) << r.out;
  const Audio a = ReadAudio(out);
  EXPECT_EQ(2, a.channels);
  EXPECT_EQ(48000, a.rate);
  EXPECT_EQ(6 * 48000, a.frames);
  EXPECT_GT(a.peakL, 0.05f);
  EXPECT_GT(a.peakR, 0.05f);
}

TEST_F(RenderCli, RendersAFileWithPresetAndParametersAtItsRate)
{
  const std::string in = dir + "/in.wav", out = dir + "/out.flac", state = dir + "/state.bin";
  WriteWav(in, 1, 44100, 22050);
  // Uses a preset, a list value given by name, a value with a unit and a name containing a space
  // (so the argument is quoted), together with a block size that is not a power of two.
  const Result r =
    Run("--preset MaleVox2 Mix=40 Pitch=20 Spread=Equal 'Output Trim=-1.5dB' --block-size 333 --precision 64 "
        "--state-out '" +
        state + "' '" + in + "' '" + out + "'");
  ASSERT_EQ(0, r.exitCode) << r.err;
  const Audio a = ReadAudio(out);
  EXPECT_EQ(2, a.channels);
  EXPECT_EQ(44100, a.rate);
  // Output as long as the input shows the latency was removed rather than added as a tail.
  EXPECT_EQ(22050, a.frames) << "latency compensated: as long as the input";
  EXPECT_GT(a.peakL, 0.1f);
  EXPECT_GT(a.peakR, 0.1f);

  std::ifstream s(state, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
  // The state is a fixed-size block holding one 8-byte double per parameter at offset 8 * index.
  // Spread starts at 1 so that reading 0 proves Equal was stored as list index 0.
  ASSERT_EQ(kelvo_test::kVst3StateBytes, bytes.size());
  double mix = 0., spread = 1.;
  std::memcpy(&mix, bytes.data() + 8 * kMix, 8);
  std::memcpy(&spread, bytes.data() + 8 * kSpread, 8);
  EXPECT_DOUBLE_EQ(40., mix);
  EXPECT_EQ(0., spread);

  // The saved state brings the same settings back.
  const std::string again = dir + "/again.wav";
  // Only the exit code is checked here: the file saved by --state-out must be accepted by
  // --state-in.
  ASSERT_EQ(0, Run("--state-in '" + state + "' '" + in + "' '" + again + "'").exitCode);
}

TEST_F(RenderCli, ListsParametersAndPresets)
{
  const Result r = Run("--list");
  ASSERT_EQ(0, r.exitCode) << r.err;
  for (const char* text :
       {"Gen LowCut", "20 .. 2000", "Equal|Spread", "65536", "65537", "Factory Presets", "BassGuitar2"})
    EXPECT_NE(std::string::npos, r.out.find(text)) << text;
}

// One command line that must be refused: label names the generated test, message must appear in
// stderr.
struct BadCase
{
  const char* label;
  const char* args; // {in} is a readable WAV, {out} the output path
  const char* message;
};

void PrintTo(const BadCase& row, std::ostream* os) { *os << row.label; }

class RenderCliErrors : public RenderCli, public ::testing::WithParamInterface<BadCase>
{};

TEST_P(RenderCliErrors, FailWithAClearMessageAndNoOutput)
{
  const std::string in = dir + "/in.wav", out = dir + "/out.wav", junk = dir + "/junk.wav";
  WriteWav(in, 2, 48000, 4800);
  std::ofstream(junk) << "not audio";
  std::string args = GetParam().args;
  // Each placeholder becomes a quoted path, and every occurrence is replaced. The inserted text
  // contains no braces, so the search always ends.
  for (const auto& [key, value] :
       {std::pair<std::string, std::string>{"{in}", in}, {"{out}", out}, {"{junk}", junk}, {"{dir}", dir}})
  {
    for (size_t pos; (pos = args.find(key)) != std::string::npos;)
      args.replace(pos, key.size(), "'" + value + "'");
  }
  const Result r = Run(args);
  EXPECT_NE(0, r.exitCode);
  EXPECT_NE(std::string::npos, r.err.find(GetParam().message)) << r.err;
  // A refused run must leave neither the output nor its .partial working file.
  EXPECT_FALSE(Exists(out));
  EXPECT_FALSE(Exists(out + ".partial"));
}

INSTANTIATE_TEST_SUITE_P(
  AllCases, RenderCliErrors,
  ::testing::Values(BadCase{"MissingInput", "{dir}/missing.wav {out}", "cannot read"},
                    BadCase{"UnreadableInput", "{junk} {out}", "cannot read"},
                    BadCase{"UnknownPreset", "--preset Shimmer {in} {out}", "unknown preset 'Shimmer'"},
                    BadCase{"PresetIndexOutOfRange", "--preset 13 {in} {out}", "unknown preset '13'"},
                    BadCase{"UnknownParameter", "Width=3 {in} {out}", "unknown parameter 'Width'"},
                    BadCase{"ValueNotANumber", "Mix=lots {in} {out}", "Mix: 'lots' is not a number"},
                    BadCase{"ValueOutOfRange", "Pitch=40 {in} {out}", "outside its range 5 to 25"},
                    BadCase{"UnknownListValue", "Spread=Wide {in} {out}", "not one of Equal, Spread"},
                    BadCase{"BadBlockSize", "--block-size 0 {in} {out}", "--block-size"},
                    BadCase{"UnknownOutputFormat", "{in} {dir}/out.xyz", "output format"},
                    BadCase{"MissingPlugin", "--plugin {dir}/None.vst3 {in} {out}", "cannot load"},
                    BadCase{"NoFiles", "", "expected [INPUT] OUTPUT"}),
  [](const auto& testInfo) { return std::string(testInfo.param.label); });

} // namespace
