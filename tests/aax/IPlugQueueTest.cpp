// The bounded lock-free queue that carries host updates to the editor.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "IPlugQueue.h"
#include "IPlugStructs.h"

using iplug::IPlugQueue;
using iplug::ParamTuple;

// A requested capacity of 3 becomes 4. Push returns false rather than overwrite once all four
// cells hold items.
TEST(IPlugQueue, FirstInFirstOutUntilFullThenRefuses)
{
  IPlugQueue<ParamTuple> queue(3); // rounded up to 4
  EXPECT_EQ(queue.Capacity(), 4u);
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(queue.Push(ParamTuple{i, i * 0.5}));
  EXPECT_FALSE(queue.Push(ParamTuple{9, 9.0}));

  ParamTuple item;
  ASSERT_TRUE(queue.Pop(item));
  EXPECT_EQ(item.idx, 0);
  // After one Pop frees the oldest cell, a fifth item fits, so the queue holds 1, 2, 3 and 4, each
  // carrying idx * 0.5 (idx 4 carries 2.0).
  EXPECT_TRUE(queue.Push(ParamTuple{4, 2.0})); // a freed cell is used again
  for (int expected = 1; expected <= 4; ++expected)
  {
    ASSERT_TRUE(queue.Pop(item));
    EXPECT_EQ(item.idx, expected);
    EXPECT_EQ(item.value, expected * 0.5);
  }
  // Once the queue is drained, Pop returns false.
  EXPECT_FALSE(queue.Pop(item));
}

// Four threads each push 20000 tagged items through 64 cells while this thread is the only
// consumer. Each producer's values must arrive as 0, 1, 2, … with no gap.
TEST(IPlugQueue, ManyProducersLoseNothingAndKeepEachProducersOrder)
{
  constexpr int kProducers = 4;
  constexpr int kItemsEach = 20000;
  IPlugQueue<ParamTuple> queue(64);
  std::atomic<bool> stop{false};

  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p)
  {
    producers.emplace_back([&queue, &stop, p] {
      // The stop flag lets producers give up when the consumer quits early on a fault, so the
      // joins cannot hang.
      for (int i = 0; i < kItemsEach && !stop.load(); ++i)
      {
        while (!queue.Push(ParamTuple{p, static_cast<double>(i)}) && !stop.load())
          std::this_thread::yield();
      }
    });
  }

  std::vector<int> next(kProducers, 0);
  int received = 0;
  std::string fault;
  ParamTuple item;
  while (received < kProducers * kItemsEach && fault.empty())
  {
    if (!queue.Pop(item))
    {
      std::this_thread::yield();
      continue;
    }
    if (item.idx < 0 || item.idx >= kProducers)
      fault = "unknown producer " + std::to_string(item.idx);
    else if (item.value != static_cast<double>(next[static_cast<size_t>(item.idx)]++))
      fault = "producer " + std::to_string(item.idx) + " out of order at " + std::to_string(item.value);
    ++received;
  }
  stop.store(true);
  for (auto& producer : producers)
    producer.join();
  EXPECT_EQ(fault, "");
  EXPECT_EQ(received, kProducers * kItemsEach);
  // After all 80000 items, nothing is left over.
  EXPECT_FALSE(queue.Pop(item));
}
