// A plug-in's editor in an X11 window of the host's own, opened as Linux hosts open it: the host makes a
// top-level window the size the view asks for, gives the view a frame (IPlugFrame) that also lends the
// host's run loop (Linux::IRunLoop), attaches the view to the window ("X11EmbedWindowID") and follows the
// view's resize requests. Everything runs on the thread that runs the loop.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "RunLoop.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace kelvo::host {

class Vst3EditorWindow
{
public:
  /** Creates the controller's "editor" view and opens it in a new window on the X display of $DISPLAY,
   *  served by loop (which must outlive the window). A contentScale above 0 is the screen's scale, told to the
   *  view (IPlugViewContentScaleSupport) before it reports its size, as hosts on high-density screens do.
   *  Null with a message on failure. */
  static std::unique_ptr<Vst3EditorWindow> Open(Steinberg::Vst::IEditController* controller, RunLoop& loop,
                                                std::string& error, float contentScale = 0.f);
  ~Vst3EditorWindow();
  Vst3EditorWindow(const Vst3EditorWindow&) = delete;
  Vst3EditorWindow& operator=(const Vst3EditorWindow&) = delete;

  /** Removes the view, lets go of it and destroys the window, as a host does when the user closes it.
   *  Whatever the plug-in left registered on the run loop is taken off and counted. */
  void Close();
  bool IsOpen() const { return mView != nullptr; }

  Steinberg::IPlugView* View() const { return mView; }
  /** Tells the open view a new content scale, as when the window moves to another screen. False when the view
   *  does not take it. */
  bool SetContentScale(float contentScale);
  /** The host's window (an X11 Window). */
  unsigned long WindowID() const { return mWindow; }
  /** The sizes the view asked for through IPlugFrame::resizeView, in order. */
  const std::vector<Steinberg::ViewRect>& ResizeRequests() const { return mResizeRequests; }
  /** What the plug-in has registered on the run loop now: descriptors watched and timer intervals (ms). */
  int PluginEventHandlers() const { return static_cast<int>(mEventHandlers.size()); }
  std::vector<int> PluginTimerIntervals() const;
  /** Registrations that the plug-in had not taken back when the view was removed (see Close). */
  int LeftoverRegistrations() const { return mLeftovers; }

private:
  class Frame;

  Vst3EditorWindow(RunLoop& loop);
  bool Create(Steinberg::Vst::IEditController* controller, float contentScale, std::string& error);
  void DrainEvents();

  // The frame's side of the run loop.
  Steinberg::tresult RegisterEventHandler(Steinberg::Linux::IEventHandler* handler, int fd);
  Steinberg::tresult UnregisterEventHandler(Steinberg::Linux::IEventHandler* handler);
  Steinberg::tresult RegisterTimer(Steinberg::Linux::ITimerHandler* handler, Steinberg::uint64 milliseconds);
  Steinberg::tresult UnregisterTimer(Steinberg::Linux::ITimerHandler* handler);
  Steinberg::tresult ResizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize);

  RunLoop& mLoop;
  std::unique_ptr<Frame> mFrame;
  void* mDisplay = nullptr; // Display*
  unsigned long mWindow = 0;
  Steinberg::IPlugView* mView = nullptr;
  bool mAttached = false;
  std::vector<Steinberg::ViewRect> mResizeRequests;
  std::vector<Steinberg::Linux::IEventHandler*> mEventHandlers;
  std::vector<std::pair<Steinberg::Linux::ITimerHandler*, int>> mTimers;
  int mLeftovers = 0;
};

} // namespace kelvo::host
