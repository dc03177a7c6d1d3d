// The host's event loop as a Linux editor sees it. A Linux plug-in runs its window on the host's
// user-interface thread and starts no thread of its own, so the host's loop watches the plug-in's file
// descriptors and fires its timers. The VST3 layer adapts the run loop that Linux hosts hand out through
// the editor's frame; tests drive a loop of their own.
#pragma once

#include "IGraphicsConstants.h"

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

class ILinuxRunLoop
{
public:
  /** Called on the loop's thread when the descriptor it was registered for can be read. */
  class EventHandler
  {
  public:
    virtual ~EventHandler() = default;
    virtual void OnFDIsSet(int fd) = 0;
  };

  /** Called on the loop's thread every interval it was registered with. */
  class TimerHandler
  {
  public:
    virtual ~TimerHandler() = default;
    virtual void OnTimer() = 0;
  };

  virtual ~ILinuxRunLoop() = default;

  // A handler stays registered until unregistered; every call returns false when the loop refuses it.
  virtual bool RegisterEventHandler(EventHandler* pHandler, int fd) = 0;
  virtual bool UnregisterEventHandler(EventHandler* pHandler) = 0;
  virtual bool RegisterTimer(TimerHandler* pHandler, int milliseconds) = 0;
  virtual bool UnregisterTimer(TimerHandler* pHandler) = 0;
};

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
