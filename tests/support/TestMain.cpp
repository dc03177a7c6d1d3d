// The main of the test programs that draw test signals: gtest's, plus a listener that prints the base seed of the
// signals with every failed test that drew one, so that the run can be repeated with KELVO_TEST_SEED, and ends the
// running test's dump (SignalDump.h) with every test.
#include <gtest/gtest.h>

#include <cstdio>

#include "SignalDump.h"
#include "TestSignals.h"

namespace {
class SeedReporter : public ::testing::EmptyTestEventListener
{
  void OnTestStart(const ::testing::TestInfo&) override { kelvo_test::gSignalDrawn.store(false); }

  void OnTestEnd(const ::testing::TestInfo& info) override
  {
    kelvo_test::EndRunningTestDump();
    if (info.result()->Failed() && kelvo_test::gSignalDrawn.load())
      std::printf("[   SEED   ] %s.%s drew its signals with base seed %u; run again with %s=%u\n",
                  info.test_suite_name(), info.name(), kelvo_test::BaseSeed(), kelvo_test::kSeedVariable,
                  kelvo_test::BaseSeed());
  }
};
} // namespace

int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  unsigned seed = 0;
  if (!kelvo_test::ReadSeedVariable(seed))
  {
    std::fprintf(stderr, "%s must be a whole number from 0 to 4294967295\n", kelvo_test::kSeedVariable);
    return 2;
  }
  if (kelvo_test::BaseSeed() != 0)
    std::printf("Test signals drawn with base seed %u (%s)\n", kelvo_test::BaseSeed(), kelvo_test::kSeedVariable);
  ::testing::UnitTest::GetInstance()->listeners().Append(new SeedReporter);
  kelvo_test::EnableRunningTestDump();
  return RUN_ALL_TESTS();
}
