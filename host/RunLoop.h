// The host's user-interface loop on Linux, reduced to what plug-ins ask of it: watch file descriptors and
// fire periodic timers, all on the thread that runs the loop. The caller runs it for a while or until a
// condition holds. Entries are identified by a key of the caller's (the handler object).
#pragma once

#include <chrono>
#include <functional>
#include <vector>

namespace kelvo::host {

class RunLoop
{
public:
  /** onReadable runs whenever fd can be read (or is closed). False for a key already watching or fd < 0. */
  bool AddReader(const void* key, int fd, std::function<void(int)> onReadable);
  bool RemoveReader(const void* key);
  /** onTimer runs every `milliseconds`; a timer that fell behind fires once and starts afresh. */
  bool AddTimer(const void* key, int milliseconds, std::function<void()> onTimer);
  bool RemoveTimer(const void* key);

  /** Runs until done() holds or timeoutMs have passed; returns done()'s last answer. */
  bool RunUntil(const std::function<bool()>& done, int timeoutMs = 5000);
  void RunFor(int ms);

  int NumReaders() const { return static_cast<int>(mReaders.size()); }
  int NumTimers() const { return static_cast<int>(mTimers.size()); }
  /** Intervals of the timers, in the order they were added. */
  std::vector<int> TimerIntervals() const;

private:
  using Clock = std::chrono::steady_clock;
  struct Reader
  {
    const void* key;
    int fd;
    std::function<void(int)> onReadable;
  };
  struct Timer
  {
    const void* key;
    int milliseconds;
    Clock::time_point due;
    std::function<void()> onTimer;
  };

  /** Waits at most until the deadline for a descriptor or a timer and serves what is ready. */
  void Iterate(Clock::time_point deadline);

  std::vector<Reader> mReaders;
  std::vector<Timer> mTimers;
};

} // namespace kelvo::host
