// The WAV files that failed audio tests leave behind, read back by libsndfile as a listener's tools read them.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "SignalDump.h"

namespace {

// The header libsndfile reports and every sample as interleaved floats.
struct ReadBack
{
  SF_INFO info{};
  std::vector<float> interleaved;
};

// If the file cannot be opened, this records libsndfile's last error and returns no samples; it
// also checks that every frame was read.
ReadBack Read(const std::string& path)
{
  ReadBack r;
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &r.info);
  EXPECT_TRUE(f) << path << ": " << sf_strerror(nullptr);
  if (!f)
    return r;
  r.interleaved.resize(static_cast<size_t>(r.info.frames * r.info.channels));
  EXPECT_EQ(r.info.frames, sf_readf_float(f, r.interleaved.data(), r.info.frames));
  sf_close(f);
  return r;
}

std::string TempPath(const std::string& name)
{
  // The process id keeps concurrent test runs from sharing files.
  return (std::filesystem::temp_directory_path() / ("kelvo-signal-dump-" + std::to_string(getpid()) + "-" + name))
    .string();
}

TEST(SignalDump, WavHoldsTheSamplesExactlyWithShorterChannelsPaddedWithSilence)
{
  const std::string path = TempPath("exact.wav");
  const std::vector<std::vector<float>> channels = {{0.25f, -1.f, 1.5f, 3.0e-8f, -0.125f}, {0.5f, -0.75f}};
  ASSERT_TRUE(kelvo_test::WriteWav(path, channels, 96000.0));
  const ReadBack r = Read(path);
  std::remove(path.c_str());
  EXPECT_EQ(2, r.info.channels);
  EXPECT_EQ(96000, r.info.samplerate);
  EXPECT_EQ(SF_FORMAT_WAV | SF_FORMAT_FLOAT, r.info.format);
  // Frames are interleaved left then right. The shorter right channel continues as zeros after its
  // two samples, and 32-bit float keeps 1.5 and 3e-8 exact.
  const std::vector<float> expected = {0.25f, 0.5f, -1.f, -0.75f, 1.5f, 0.f, 3.0e-8f, 0.f, -0.125f, 0.f};
  EXPECT_EQ(expected, r.interleaved) << "values beyond full scale and tiny values stay as they were";
}

TEST(SignalDump, WavOfNoChannelsOrIntoAMissingFolderFails)
{
  // Three failures: no channels at all, a folder that does not exist, and a sample rate of 0,
  // covering both the float and double overloads.
  EXPECT_FALSE(kelvo_test::WriteWav(TempPath("none.wav"), std::vector<std::vector<float>>{}, 44100.0));
  EXPECT_FALSE(
    kelvo_test::WriteWav(TempPath("no-such-folder/x.wav"), std::vector<std::vector<double>>{{0.0}}, 44100.0));
  EXPECT_FALSE(kelvo_test::WriteWav(TempPath("rate.wav"), std::vector<std::vector<double>>{{0.0}}, 0.0));
}

TEST(SignalDump, APassingTestLeavesNoFiles)
{
  std::string folder;
  {
    kelvo_test::SignalDump dump(48000.0, "passing");
    dump.Add("output", std::vector<float>(64, 0.5f));
    folder = dump.Folder();
  }
  // The folder is named under test-artifacts after suite, test and tag, but a passing test never
  // creates it.
  EXPECT_NE(std::string::npos, folder.find("/test-artifacts/SignalDump.APassingTestLeavesNoFiles.passing")) << folder;
  EXPECT_FALSE(std::filesystem::exists(folder));
}

// The running test's dump is one per test, named after it, and starts empty again once the test's end has ended it.
TEST(SignalDump, TheRunningTestsDumpIsOnePerTest)
{
  kelvo_test::SignalDump& dump = kelvo_test::RunningTestDump(48000.0);
  // A second call returns the same object and ignores its new rate.
  EXPECT_EQ(&dump, &kelvo_test::RunningTestDump(44100.0));
  EXPECT_NE(std::string::npos, dump.Folder().find("/test-artifacts/SignalDump.TheRunningTestsDumpIsOnePerTest"))
    << dump.Folder();
  dump.Add("output", std::vector<float>(64, 0.5f));
  EXPECT_EQ(1u, kelvo_test::RunningTestDump(48000.0).Size());
  const std::string folder = dump.Folder();
  kelvo_test::EndRunningTestDump(); // as at the test's end: this test passes, so nothing is written
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_EQ(0u, kelvo_test::RunningTestDump(48000.0).Size());
}

} // namespace
