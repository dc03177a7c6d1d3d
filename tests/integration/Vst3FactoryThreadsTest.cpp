// GetPluginFactory called from many threads at once: hosts that scan or create instances in parallel.
// Every caller must get the one factory of the module with a reference of its own, also while other
// threads give the last reference back and the factory is made again.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Vst3TestSupport.h"
#include "pluginterfaces/vst/ivstcomponent.h"

using namespace Steinberg;
using namespace kelvo::test;

namespace {
constexpr int kThreads = 8;

// Lets a group of threads start together, as often as needed.
class StartLine
{
public:
  explicit StartLine(int n) : mCount(n) {}
  void Wait()
  {
    std::unique_lock<std::mutex> lock(mMutex);
    const int round = mRound;
    if (++mWaiting == mCount)
    {
      mWaiting = 0;
      ++mRound;
      mCv.notify_all();
      return;
    }
    mCv.wait(lock, [&] { return mRound != round; });
  }

private:
  std::mutex mMutex;
  std::condition_variable mCv;
  const int mCount;
  int mWaiting = 0;
  int mRound = 0;
};
} // namespace

// With no factory in the module (as right after loading), eight threads ask at once: all get the same
// factory, which lists its one class once; after all references are back the next round makes a new one.
TEST(Vst3FactoryThreads, FirstCallsFromManyThreadsShareOneFactory)
{
  auto module = LoadBundle();
  ASSERT_TRUE(module);
  auto getFactory = reinterpret_cast<GetFactoryProc>(module->Symbol("GetPluginFactory"));
  ASSERT_TRUE(getFactory);
  module->DropFactory();

  StartLine start(kThreads);
  constexpr int kRounds = 100;
  std::vector<IPluginFactory*> got(kThreads * kRounds, nullptr);
  std::vector<int32> classes(kThreads * kRounds, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
  {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r)
      {
        start.Wait();
        IPluginFactory* f = getFactory();
        got[static_cast<size_t>(r * kThreads + t)] = f;
        classes[static_cast<size_t>(r * kThreads + t)] = f ? f->countClasses() : -1;
        start.Wait(); // everyone holds a reference before anyone gives one back
        if (f)
          f->release();
      }
    });
  }
  for (auto& th : threads)
    th.join();

  for (int r = 0; r < kRounds; ++r)
  {
    for (int t = 0; t < kThreads; ++t)
    {
      const size_t i = static_cast<size_t>(r * kThreads + t);
      ASSERT_TRUE(got[i]) << "round " << r << " thread " << t;
      EXPECT_EQ(got[static_cast<size_t>(r * kThreads)], got[i]) << "round " << r << ": one factory for all";
      EXPECT_EQ(1, classes[i]) << "round " << r << ": the class is registered once";
    }
  }

  // The module is usable afterwards: a fresh factory with one reference creates instances.
  IPluginFactory* f = getFactory();
  ASSERT_TRUE(f);
  f->addRef();
  EXPECT_EQ(1u, f->release());
  void* obj = nullptr;
  ASSERT_EQ(kResultOk, f->createInstance(module->Classes().front().info.cid, Vst::IComponent::iid, &obj));
  EXPECT_EQ(0u, static_cast<FUnknown*>(obj)->release());
  f->release();
}

// Threads take and give back references and create instances without pause, so the last reference often
// goes while another thread asks for the factory: no caller may get a factory that is being destroyed.
TEST(Vst3FactoryThreads, TakingAndGivingBackRacesCleanly)
{
  auto module = LoadBundle();
  ASSERT_TRUE(module);
  auto getFactory = reinterpret_cast<GetFactoryProc>(module->Symbol("GetPluginFactory"));
  ASSERT_TRUE(getFactory);
  module->DropFactory();
  const TUID& cid = module->Classes().front().info.cid;

  StartLine start(kThreads);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
  {
    threads.emplace_back([&, t] {
      start.Wait();
      for (int i = 0; i < 400; ++i)
      {
        IPluginFactory* f = getFactory();
        if (!f || f->countClasses() != 1)
        {
          failures.fetch_add(1);
          if (f)
            f->release();
          continue;
        }
        if ((i + t) % 50 == 0)
        {
          void* obj = nullptr;
          if (f->createInstance(cid, Vst::IComponent::iid, &obj) != kResultOk || !obj)
            failures.fetch_add(1);
          else
            static_cast<FUnknown*>(obj)->release();
        }
        f->release();
      }
    });
  }
  for (auto& th : threads)
    th.join();
  EXPECT_EQ(0, failures.load());
}
