// What a failed audio test leaves behind: the signals it compared, as WAV files under the build tree.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace kelvo_test {
/** Writes the channels (padded with silence to the longest) as a 32-bit float WAV file; false on failure. */
bool WriteWav(const std::string& path, const std::vector<std::vector<float>>& channels, double sampleRate);
bool WriteWav(const std::string& path, const std::vector<std::vector<double>>& channels, double sampleRate);

/** The folder a failed test's signals go to: <build>/test-artifacts/<Suite>.<Test>[.<tag>], with the '/' of
 *  parameterised names replaced. */
std::string ArtifactFolder(const std::string& tag = "");

/** Keeps the signals a test compares. Every failure in its lifetime names the folder; if the test fails while it
 *  lives, it writes each signal there as <name>.wav when it goes out of scope. The tag tells apart the dumps of one
 *  test (a row of a table, a sample rate). */
class SignalDump
{
public:
  explicit SignalDump(double sampleRate, const std::string& tag = "");
  ~SignalDump();
  SignalDump(const SignalDump&) = delete;
  SignalDump& operator=(const SignalDump&) = delete;

  void Add(const std::string& name, const std::vector<std::vector<float>>& channels);
  void Add(const std::string& name, const std::vector<std::vector<double>>& channels);
  void Add(const std::string& name, const std::vector<float>& channel)
  {
    Add(name, std::vector<std::vector<float>>{channel});
  }
  void Add(const std::string& name, const std::vector<double>& channel)
  {
    Add(name, std::vector<std::vector<double>>{channel});
  }

  const std::string& Folder() const { return mFolder; }
  std::size_t Size() const { return mSignals.size(); }

private:
  double mSampleRate;
  std::string mFolder;
  int mFirstResultPart;
  ::testing::ScopedTrace mTrace;
  std::vector<std::pair<std::string, std::vector<std::vector<double>>>> mSignals;
};

/** The dump of the running test, made at the first call in the test (at that sample rate) and written, if the test
 *  failed, when the test ends: for helpers that run signals on a test's behalf and cannot hold a dump of their own.
 *  Needs the test program's main from kelvo_test_main, which ends it; elsewhere the call fails the test. */
SignalDump& RunningTestDump(double sampleRate);
/** Writes (on failure) and drops the running test's dump; kelvo_test_main calls it at the end of every test. */
void EndRunningTestDump();
/** Set by kelvo_test_main's main before the tests run. */
void EnableRunningTestDump();
} // namespace kelvo_test
