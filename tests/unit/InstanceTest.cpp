// Instance creation: identity, configuration, channel names, initial engine state, and the creation lock.
#include <atomic>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "KELVOTestAccess.h"

namespace {
// Builds an instance through the plugin factory with default instance info and takes ownership of
// it. The cast assumes the factory returns the plugin class used throughout this file.
std::unique_ptr<KELVO> NewPlug()
{
  return std::unique_ptr<KELVO>(static_cast<KELVO*>(iplug::MakePlug(iplug::InstanceInfo())));
}
} // namespace

TEST(Instance, CarriesTheIdentityAndConfiguration)
{
  auto plug = NewPlug();
  EXPECT_EQ(plug->NParams(), kNumParams);
  EXPECT_EQ(plug->NPresets(), kNumPresets);
  EXPECT_STREQ(plug->GetPluginName(), "KELVO");
  EXPECT_STREQ(plug->GetProductName(), "KELVO");
  EXPECT_STREQ(plug->GetMfrName(), "Corvane");
  EXPECT_EQ(plug->GetPluginVersion(false), 0x00010000);
  WDL_String version;
  plug->GetPluginVersionStr(version);
  EXPECT_STREQ(version.Get(), "v1.0.0");
  EXPECT_EQ(plug->GetUniqueID(), iplug::FourCC("KlVo"));
  EXPECT_EQ(plug->GetMfrID(), iplug::FourCC("Crvn"));
  EXPECT_EQ(plug->GetLatency(), 0);
  EXPECT_FALSE(plug->DoesStateChunks());
  EXPECT_FALSE(plug->IsInstrument());
  EXPECT_TRUE(plug->HasUI());
  EXPECT_FALSE(plug->GetHostResizeEnabled());
  // The editor is 450 x 310 points. Its limits are half and double that size: 225..900 wide and
  // 155..620 high.
  EXPECT_EQ(plug->GetEditorWidth(), 450);
  EXPECT_EQ(plug->GetEditorHeight(), 310);
  EXPECT_EQ(plug->GetMinWidth(), 225);
  EXPECT_EQ(plug->GetMaxWidth(), 900);
  EXPECT_EQ(plug->GetMinHeight(), 155);
  EXPECT_EQ(plug->GetMaxHeight(), 620);
  // The neutral build stands for the bundle deliverable.
  EXPECT_STREQ(plug->GetBundleID(), "com.Corvane.vst3.KELVO");
}

TEST(Instance, ChannelConfigurationsAndNames)
{
  auto plug = NewPlug();
  // Two I/O configurations: one input channel to two outputs, and two inputs to two outputs.
  ASSERT_EQ(plug->NIOConfigs(), 2);
  EXPECT_EQ(plug->GetIOConfig(0)->NChansOnBusSAFE(iplug::kInput, 0), 1);
  EXPECT_EQ(plug->GetIOConfig(0)->NChansOnBusSAFE(iplug::kOutput, 0), 2);
  EXPECT_EQ(plug->GetIOConfig(1)->NChansOnBusSAFE(iplug::kInput, 0), 2);
  EXPECT_EQ(plug->GetIOConfig(1)->NChansOnBusSAFE(iplug::kOutput, 0), 2);
  EXPECT_STREQ(plug->GetChannelLabel(iplug::kInput, 0), "Input-L");
  EXPECT_STREQ(plug->GetChannelLabel(iplug::kInput, 1), "Input-R");
  EXPECT_STREQ(plug->GetChannelLabel(iplug::kOutput, 0), "Output-L");
  EXPECT_STREQ(plug->GetChannelLabel(iplug::kOutput, 1), "Output-R");
  // Connecting input channel 1 leaves its label unchanged.
  plug->SetChannelConnections(iplug::kInput, 1, 1, false);
  EXPECT_STREQ(plug->GetChannelLabel(iplug::kInput, 1), "Input-R");
}

TEST(Instance, FreshInstanceHoldsTheInitialEngineState)
{
  auto plug = NewPlug();
  KELVOTestAccess a(*plug);
  EXPECT_EQ(a.Fs(), 44100.f);
  EXPECT_EQ(a.BlockSize(), 512);
  EXPECT_EQ(a.DelayLength(), 1323);
  EXPECT_EQ(a.BlockPos(), 0);
  EXPECT_EQ(a.DelayComp().GetLength(), 10);
  EXPECT_EQ(a.DelayComp().GetIndex(), 0);
  EXPECT_EQ(a.Highpass().GetB0(), 0.f);
  EXPECT_EQ(a.Lowpass().GetA1(), 0.f);
  EXPECT_FALSE(a.UIBuilt());
  EXPECT_TRUE(a.Spread());
  EXPECT_FALSE(a.Solo());
  // Both buffers start empty.
  EXPECT_EQ(a.InputBlockSize(), 0u);
  EXPECT_EQ(a.DelayLineSize(), 0u);
}

TEST(Instance, ConcurrentCreationsGiveIndependentInstances)
{
  constexpr int kThreads = 8;
  std::vector<std::unique_ptr<KELVO>> plugs(kThreads);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      // Every thread waits on go, so the constructions run as close together as possible.
      while (!go)
        std::this_thread::yield();
      plugs[static_cast<size_t>(i)] = NewPlug();
    });
  go = true;
  for (auto& t : threads)
    t.join();

  // Changing Mix on the first instance must leave every other instance at the default of 30.
  plugs[0]->GetParam(kMix)->Set(77.0);
  plugs[0]->OnParamChange(kMix);
  for (int i = 1; i < kThreads; ++i)
  {
    ASSERT_NE(plugs[static_cast<size_t>(i)], nullptr);
    EXPECT_EQ(plugs[static_cast<size_t>(i)]->GetParam(kMix)->Value(), 30.0);
    EXPECT_EQ(plugs[static_cast<size_t>(i)]->NPresets(), kNumPresets);
  }
}

// Makes every allocation of the construction fail in turn: each failure must leave no object and no
// lock behind, so that a creation on another thread then succeeds.
TEST(Instance, FailedConstructionLeavesNoLockBehind)
{
  int failures = 0;
  for (long n = 1; n < 100000; ++n)
  {
    // Fails the nth allocation, for n = 1, 2 and so on, until a construction finishes with no
    // failure raised. Each failed attempt must produce no instance, whether a null pointer or a
    // bad_alloc.
    alloc_counter::FailNthAllocation(n);
    iplug::Plugin* pPlug = nullptr;
    try
    {
      pPlug = iplug::MakePlug(iplug::InstanceInfo());
    }
    catch (const std::bad_alloc&)
    {}
    const bool raised = alloc_counter::FailureRaised();
    // Failure injection is switched off before the assertions, so the test's own allocations
    // succeed.
    alloc_counter::FailNthAllocation(0);
    if (!raised)
    {
      ASSERT_NE(pPlug, nullptr);
      delete pPlug;
      break;
    }
    ASSERT_EQ(pPlug, nullptr);
    ++failures;

    std::unique_ptr<KELVO> other;
    // After every failed attempt, a construction on a fresh thread must succeed.
    std::thread t([&] { other = NewPlug(); });
    t.join();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->NPresets(), kNumPresets);
  }
  // More than 20 injected failures must have occurred before a construction succeeded.
  EXPECT_GT(failures, 20); // the construction allocates at every stage, and every stage was hit
}
