/*
 * Writes signals as 32-bit float WAV files and holds them until a test ends. SignalDump records
 * how many gtest result parts existed when it was made and keeps its signals widened to double.
 * Its destructor writes them only if a failed part has been recorded since then. RunningTestDump
 * lazily makes one global dump per test, and EndRunningTestDump drops it at the end of each test,
 * which writes the files on failure.
 */
#include "SignalDump.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace kelvo_test {
namespace {
void PutLE(std::vector<uint8_t>& bytes, uint32_t value, int size)
{
  // Least significant byte first. With size 2, only the low 16 bits are written.
  for (int i = 0; i < size; ++i)
    bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

int CurrentResultParts()
{
  // The dump counts the parts when it is made, so failures recorded before that do not trigger
  // writing.
  const ::testing::TestInfo* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
  return pInfo ? pInfo->result()->total_part_count() : 0;
}

std::vector<std::vector<double>> Widen(const std::vector<std::vector<float>>& channels)
{
  std::vector<std::vector<double>> wide;
  for (const auto& channel : channels)
    wide.emplace_back(channel.begin(), channel.end());
  return wide;
}

bool FailedSince(int firstPart)
{
  const ::testing::TestInfo* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!pInfo)
    return false;
  const ::testing::TestResult& result = *pInfo->result();
  for (int i = firstPart; i < result.total_part_count(); ++i)
  {
    if (result.GetTestPartResult(i).failed())
      return true;
  }
  return false;
}
} // namespace

bool WriteWav(const std::string& path, const std::vector<std::vector<double>>& channels, double sampleRate)
{
  size_t frames = 0;
  for (const auto& channel : channels)
    frames = std::max(frames, channel.size());
  const auto nChannels = static_cast<uint32_t>(channels.size());
  const uint64_t dataBytes = uint64_t{frames} * nChannels * 4u;
  // The RIFF size field is 32 bits and must hold 50 plus the data, the channel count field is 16
  // bits, and the rounded rate must fit a uint32. The negated form also rejects a NaN rate.
  if (nChannels == 0 || nChannels > 0xFFFFu || dataBytes > 0xFFFFFF00u || !(sampleRate > 0.0 && sampleRate < 4.0e9))
    return false;
  std::vector<uint8_t> bytes;
  // The header is 58 bytes: 12 for RIFF/WAVE, 26 for the fmt chunk with its 18-byte body, 12 for
  // fact and 8 for the data chunk header.
  bytes.reserve(static_cast<size_t>(dataBytes) + 58u);
  const auto rate = static_cast<uint32_t>(sampleRate + 0.5);
  const char* riff = "RIFF";
  bytes.insert(bytes.end(), riff, riff + 4);
  // The RIFF size counts everything after its first 8 bytes, so it is 58 - 8 + dataBytes.
  PutLE(bytes, static_cast<uint32_t>(50u + dataBytes), 4);
  const char* wave = "WAVEfmt ";
  bytes.insert(bytes.end(), wave, wave + 8);
  PutLE(bytes, 18u, 4); // format chunk with its (empty) extension size
  PutLE(bytes, 3u, 2);  // IEEE float
  PutLE(bytes, nChannels, 2);
  PutLE(bytes, rate, 4);
  // Byte rate: at 48000 Hz with 2 channels this is 48000 * 2 * 4 = 384000.
  PutLE(bytes, rate * nChannels * 4u, 4);
  PutLE(bytes, nChannels * 4u, 2);
  PutLE(bytes, 32u, 2);
  PutLE(bytes, 0u, 2);
  const char* fact = "fact";
  // The fact chunk carries the frame count, which the WAV format expects for non-PCM data such as
  // float.
  bytes.insert(bytes.end(), fact, fact + 4);
  PutLE(bytes, 4u, 4);
  PutLE(bytes, static_cast<uint32_t>(frames), 4);
  const char* data = "data";
  bytes.insert(bytes.end(), data, data + 4);
  PutLE(bytes, static_cast<uint32_t>(dataBytes), 4);
  for (size_t i = 0; i < frames; ++i)
  {
    for (const auto& channel : channels)
    {
      // Frames are interleaved, and a channel shorter than the longest is padded with zeros.
      const float x = i < channel.size() ? static_cast<float>(channel[i]) : 0.f;
      uint32_t bits = 0;
      // Copying the float's bits into an integer lets PutLE write them little-endian whatever the
      // machine's byte order.
      std::memcpy(&bits, &x, sizeof(bits));
      PutLE(bytes, bits, 4);
    }
  }
  FILE* pFile = std::fopen(path.c_str(), "wb");
  if (!pFile)
    return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
  // The result of fclose is checked as well, since buffered write errors can surface only when the
  // file is closed.
  return std::fclose(pFile) == 0 && written;
}

bool WriteWav(const std::string& path, const std::vector<std::vector<float>>& channels, double sampleRate)
{
  return WriteWav(path, Widen(channels), sampleRate);
}

std::string ArtifactFolder(const std::string& tag)
{
  std::string name = "unnamed";
  if (const ::testing::TestInfo* pInfo = ::testing::UnitTest::GetInstance()->current_test_info())
    name = std::string(pInfo->test_suite_name()) + "." + pInfo->name();
  if (!tag.empty())
    name += "." + tag;
  for (char& c : name)
  {
    // Any other character becomes '_', so a parameterised name such as Suite/Test becomes
    // Suite_Test.
    const bool plain =
      (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    if (!plain)
      c = '_';
  }
  return std::string(KELVO_TEST_ARTIFACTS_DIR) + "/" + name;
}

// mTrace is declared after mFolder, so the folder is already built when the trace message uses it.
SignalDump::SignalDump(double sampleRate, const std::string& tag)
: mSampleRate(sampleRate), mFolder(ArtifactFolder(tag)), mFirstResultPart(CurrentResultParts()),
  mTrace(__FILE__, __LINE__, "on failure the compared signals are written to " + mFolder + "/")
{}

SignalDump::~SignalDump()
{
  // Nothing is written when the test has passed since the dump was made or when no signal was
  // added.
  if (!FailedSince(mFirstResultPart) || mSignals.empty())
    return;
  std::error_code error;
  std::filesystem::create_directories(mFolder, error);
  for (const auto& signal : mSignals)
  {
    const std::string path = mFolder + "/" + signal.first + ".wav";
    // If the folder could not be created, every signal is reported as not written.
    if (error || !WriteWav(path, signal.second, mSampleRate))
      std::printf("[  SIGNAL  ] could not write %s\n", path.c_str());
    else
      std::printf("[  SIGNAL  ] %s\n", path.c_str());
  }
}

void SignalDump::Add(const std::string& name, const std::vector<std::vector<double>>& channels)
{
  mSignals.emplace_back(name, channels);
}

void SignalDump::Add(const std::string& name, const std::vector<std::vector<float>>& channels)
{
  mSignals.emplace_back(name, Widen(channels));
}

namespace {
std::unique_ptr<SignalDump> gRunningTestDump;
bool gRunningTestDumpEnabled = false;
} // namespace

SignalDump& RunningTestDump(double sampleRate)
{
  // The dump is still made and returned after this failure, so the calling helper can carry on.
  if (!gRunningTestDumpEnabled)
    ADD_FAILURE() << "the running test's dump needs the main of kelvo_test_main";
  // The sample rate counts only at the first call in a test; later calls get the dump at that
  // first rate.
  if (!gRunningTestDump)
    gRunningTestDump = std::make_unique<SignalDump>(sampleRate);
  return *gRunningTestDump;
}

// Resetting destroys the dump, and its destructor does the writing.
void EndRunningTestDump() { gRunningTestDump.reset(); }

void EnableRunningTestDump() { gRunningTestDumpEnabled = true; }
} // namespace kelvo_test
