// The graphics layer's run-loop interface over the host library's loop, standing in for a Linux host's
// user-interface loop in tests of the X11 platform.
#pragma once

#include <vector>

#include "ILinuxRunLoop.h"
#include "RunLoop.h"

namespace kelvo_test {

class PollRunLoop : public iplug::igraphics::ILinuxRunLoop
{
public:
  bool RegisterEventHandler(EventHandler* pHandler, int fd) override;
  bool UnregisterEventHandler(EventHandler* pHandler) override;
  bool RegisterTimer(TimerHandler* pHandler, int milliseconds) override;
  bool UnregisterTimer(TimerHandler* pHandler) override;

  bool RunUntil(const std::function<bool()>& done, int timeoutMs = 5000) { return mLoop.RunUntil(done, timeoutMs); }
  void RunFor(int ms) { mLoop.RunFor(ms); }

  int NumEventHandlers() const { return mLoop.NumReaders(); }
  int NumTimers() const { return mLoop.NumTimers(); }
  std::vector<int> TimerIntervals() const { return mLoop.TimerIntervals(); }

private:
  kelvo::host::RunLoop mLoop;
};

} // namespace kelvo_test
