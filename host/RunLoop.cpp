/*
 * Keeps two lists of registrations, each keyed by a pointer the caller supplies: readers (a file
 * descriptor and a callback) and timers (an interval, the next due time and a callback). Iterate
 * sleeps in poll until the earliest of the caller's deadline and every timer's due time. It then
 * runs the readers whose descriptors reported input, hangup or error, followed by the timers that
 * are due. RunUntil and RunFor repeat Iterate until a predicate holds or a deadline passes.
 * Callbacks may change either list while Iterate is running.
 */
#include "RunLoop.h"

#include <poll.h>

#include <algorithm>

namespace kelvo::host {

namespace {
template <class Entries>
auto FindKey(Entries& entries, const void* key)
{
  // Linear search comparing key pointers; end() means absent, which serves both the duplicate
  // checks and the lookups.
  return std::find_if(entries.begin(), entries.end(), [key](const auto& e) { return e.key == key; });
}
} // namespace

bool RunLoop::AddReader(const void* key, int fd, std::function<void(int)> onReadable)
{
  // The same descriptor may still be registered under two different keys; only the key must be
  // unique.
  if (!key || fd < 0 || !onReadable || FindKey(mReaders, key) != mReaders.end())
    return false;
  mReaders.push_back(Reader{key, fd, std::move(onReadable)});
  return true;
}

bool RunLoop::RemoveReader(const void* key)
{
  const auto it = FindKey(mReaders, key);
  if (it == mReaders.end())
    return false;
  mReaders.erase(it);
  return true;
}

bool RunLoop::AddTimer(const void* key, int milliseconds, std::function<void()> onTimer)
{
  if (!key || milliseconds <= 0 || !onTimer || FindKey(mTimers, key) != mTimers.end())
    return false;
  // The first firing is one full interval after registration: added at time t with 50 ms, it is
  // first due at t+50.
  mTimers.push_back(
    Timer{key, milliseconds, Clock::now() + std::chrono::milliseconds(milliseconds), std::move(onTimer)});
  return true;
}

bool RunLoop::RemoveTimer(const void* key)
{
  const auto it = FindKey(mTimers, key);
  if (it == mTimers.end())
    return false;
  mTimers.erase(it);
  return true;
}

std::vector<int> RunLoop::TimerIntervals() const
{
  std::vector<int> intervals;
  for (const Timer& t : mTimers)
    intervals.push_back(t.milliseconds);
  return intervals;
}

void RunLoop::Iterate(Clock::time_point deadline)
{
  // The wait ends at the earliest of the deadline and every due time: with the deadline 100 ms
  // away and a timer due in 30 ms, poll waits 30 ms.
  Clock::time_point wake = deadline;
  for (const Timer& t : mTimers)
    wake = std::min(wake, t.due);
  // This is negative when a timer is already overdue; it is clamped to 0 below so poll returns at
  // once.
  const long long waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count();

  std::vector<pollfd> fds;
  // Kept parallel to fds, so that after poll each index maps back to the key it was polled for,
  // whatever the callbacks do to mReaders.
  std::vector<const void*> keys;
  for (const Reader& r : mReaders)
  {
    fds.push_back(pollfd{r.fd, POLLIN, 0});
    keys.push_back(r.key);
  }
  const int ready = poll(fds.data(), fds.size(), static_cast<int>(std::max(0LL, waitMs)));

  // Callbacks may add or remove entries (their own or others'): each is looked up again before it runs,
  // and runs from a copy of its function.
  if (ready > 0)
  {
    for (size_t i = 0; i < fds.size(); ++i)
    {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      const auto it = FindKey(mReaders, keys[i]);
      // An earlier callback may have removed this key and added it again with another descriptor;
      // that readiness then belongs to the old descriptor and is skipped.
      if (it == mReaders.end() || it->fd != fds[i].fd)
        continue;
      // Copied because the callback may remove its own entry, which would destroy the stored
      // function while it runs.
      const std::function<void(int)> onReadable = it->onReadable;
      onReadable(fds[i].fd);
    }
  }

  // Snapshot of the keys: a timer added by a callback is not fired in this pass, and a removed one
  // is skipped by the lookup below.
  std::vector<const void*> timerKeys;
  for (const Timer& t : mTimers)
    timerKeys.push_back(t.key);
  const Clock::time_point now = Clock::now();
  for (const void* key : timerKeys)
  {
    const auto it = FindKey(mTimers, key);
    if (it == mTimers.end() || it->due > now)
      continue;
    // Example with a 10 ms interval due at 100: at now 105 it becomes 110; at now 125, 110 is not
    // later than now, so it becomes 135 and fires once instead of catching up.
    it->due += std::chrono::milliseconds(it->milliseconds);
    if (it->due <= now)
      it->due = now + std::chrono::milliseconds(it->milliseconds);
    const std::function<void()> onTimer = it->onTimer;
    onTimer();
  }
}

bool RunLoop::RunUntil(const std::function<bool()>& done, int timeoutMs)
{
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done())
  {
    // A done() that is already true returns before any iteration; once the deadline passes, done()
    // is asked one last time.
    if (Clock::now() >= deadline)
      return done();
    Iterate(deadline);
  }
  return true;
}

void RunLoop::RunFor(int ms)
{
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  // A non-positive ms runs no iteration at all.
  while (Clock::now() < deadline)
    Iterate(deadline);
}

} // namespace kelvo::host
