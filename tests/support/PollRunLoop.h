// A single-threaded run loop on poll(): file descriptors with a handler each and periodic timers, run by
// the caller for a while or until a condition holds. It stands in for a Linux host's user-interface loop.
#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "ILinuxRunLoop.h"

namespace kelvo_test
{

class PollRunLoop : public iplug::igraphics::ILinuxRunLoop
{
public:
  bool RegisterEventHandler(EventHandler* pHandler, int fd) override;
  bool UnregisterEventHandler(EventHandler* pHandler) override;
  bool RegisterTimer(TimerHandler* pHandler, int milliseconds) override;
  bool UnregisterTimer(TimerHandler* pHandler) override;

  /** Runs until done() holds or timeoutMs have passed; returns done()'s last answer. */
  bool RunUntil(const std::function<bool()>& done, int timeoutMs = 5000);
  /** Runs for ms milliseconds. */
  void RunFor(int ms);

  int NumEventHandlers() const { return static_cast<int>(mHandlers.size()); }
  int NumTimers() const { return static_cast<int>(mTimers.size()); }
  /** The intervals of the registered timers, in registration order. */
  std::vector<int> TimerIntervals() const;

private:
  using Clock = std::chrono::steady_clock;
  struct Handler
  {
    EventHandler* handler;
    int fd;
  };
  struct Timer
  {
    TimerHandler* handler;
    int milliseconds;
    Clock::time_point due;
  };

  /** Waits at most until the deadline for a descriptor or a timer and serves what is ready. */
  void Iterate(Clock::time_point deadline);

  std::vector<Handler> mHandlers;
  std::vector<Timer> mTimers;
};

} // namespace kelvo_test
