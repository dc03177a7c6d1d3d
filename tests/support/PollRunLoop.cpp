/*
 * Adapts the graphics layer's run-loop registration to the host library's RunLoop, with the
 * handler pointer as the key and a lambda that forwards each callback. A null handler is refused
 * with false before it reaches the loop.
 */
#include "PollRunLoop.h"

namespace kelvo_test {

bool PollRunLoop::RegisterEventHandler(EventHandler* pHandler, int fd)
{
  return pHandler && mLoop.AddReader(pHandler, fd, [pHandler](int readyFd) { pHandler->OnFDIsSet(readyFd); });
}

bool PollRunLoop::UnregisterEventHandler(EventHandler* pHandler) { return mLoop.RemoveReader(pHandler); }

bool PollRunLoop::RegisterTimer(TimerHandler* pHandler, int milliseconds)
{
  return pHandler && mLoop.AddTimer(pHandler, milliseconds, [pHandler] { pHandler->OnTimer(); });
}

bool PollRunLoop::UnregisterTimer(TimerHandler* pHandler) { return mLoop.RemoveTimer(pHandler); }

} // namespace kelvo_test
