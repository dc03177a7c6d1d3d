#include "PollRunLoop.h"

#include <poll.h>

#include <algorithm>

namespace kelvo_test
{

bool PollRunLoop::RegisterEventHandler(EventHandler* pHandler, int fd)
{
  if (!pHandler || fd < 0)
    return false;
  mHandlers.push_back(Handler{pHandler, fd});
  return true;
}

bool PollRunLoop::UnregisterEventHandler(EventHandler* pHandler)
{
  const auto end = std::remove_if(mHandlers.begin(), mHandlers.end(), [pHandler](const Handler& h) { return h.handler == pHandler; });
  const bool found = end != mHandlers.end();
  mHandlers.erase(end, mHandlers.end());
  return found;
}

bool PollRunLoop::RegisterTimer(TimerHandler* pHandler, int milliseconds)
{
  if (!pHandler || milliseconds <= 0)
    return false;
  mTimers.push_back(Timer{pHandler, milliseconds, Clock::now() + std::chrono::milliseconds(milliseconds)});
  return true;
}

bool PollRunLoop::UnregisterTimer(TimerHandler* pHandler)
{
  const auto end = std::remove_if(mTimers.begin(), mTimers.end(), [pHandler](const Timer& t) { return t.handler == pHandler; });
  const bool found = end != mTimers.end();
  mTimers.erase(end, mTimers.end());
  return found;
}

std::vector<int> PollRunLoop::TimerIntervals() const
{
  std::vector<int> intervals;
  for (const Timer& t : mTimers)
    intervals.push_back(t.milliseconds);
  return intervals;
}

void PollRunLoop::Iterate(Clock::time_point deadline)
{
  Clock::time_point wake = deadline;
  for (const Timer& t : mTimers)
    wake = std::min(wake, t.due);
  const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count();

  std::vector<pollfd> fds;
  for (const Handler& h : mHandlers)
    fds.push_back(pollfd{h.fd, POLLIN, 0});
  const int ready = poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(0, waitMs)));

  // Handlers may unregister themselves or others while being served: each is looked up again first.
  if (ready > 0)
  {
    for (const pollfd& p : fds)
    {
      if (!(p.revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      for (const Handler& h : std::vector<Handler>(mHandlers))
      {
        const bool stillRegistered =
          std::any_of(mHandlers.begin(), mHandlers.end(), [&](const Handler& r) { return r.handler == h.handler && r.fd == h.fd; });
        if (h.fd == p.fd && stillRegistered)
          h.handler->OnFDIsSet(p.fd);
      }
    }
  }

  const Clock::time_point now = Clock::now();
  for (const Timer& t : std::vector<Timer>(mTimers))
  {
    auto it = std::find_if(mTimers.begin(), mTimers.end(), [&](const Timer& r) { return r.handler == t.handler; });
    if (it == mTimers.end() || it->due > now)
      continue;
    // A timer that fell behind fires once and starts afresh, as host loops do.
    it->due += std::chrono::milliseconds(it->milliseconds);
    if (it->due <= now)
      it->due = now + std::chrono::milliseconds(it->milliseconds);
    t.handler->OnTimer();
  }
}

bool PollRunLoop::RunUntil(const std::function<bool()>& done, int timeoutMs)
{
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done())
  {
    if (Clock::now() >= deadline)
      return done();
    Iterate(deadline);
  }
  return true;
}

void PollRunLoop::RunFor(int ms)
{
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < deadline)
    Iterate(deadline);
}

} // namespace kelvo_test
