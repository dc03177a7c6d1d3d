// Runs independent measurement jobs on a few threads. Each job makes its own shifter, so nothing is shared but
// the results, each written to its own slot.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace kelvo {
namespace quality {

/** Threads for the measurements: KELVO_BENCH_THREADS if set, otherwise every hardware thread. */
inline int benchThreads()
{
  if (const char* text = std::getenv("KELVO_BENCH_THREADS"))
    return std::max(1, std::atoi(text));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

/** Calls job(i) for every i below count, spread over benchThreads() threads; returns when all are done. */
inline void runParallel(size_t count, const std::function<void(size_t)>& job)
{
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  const int threads = static_cast<int>(std::min<size_t>(count, static_cast<size_t>(benchThreads())));
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (size_t i; (i = next.fetch_add(1)) < count;)
        job(i);
    });
  for (std::thread& thread : pool)
    thread.join();
}

}
} // namespace kelvo::quality
