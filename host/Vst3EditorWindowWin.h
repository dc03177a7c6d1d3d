// A plug-in's editor in a window of the host's own on Windows, opened as Windows hosts open it: the host makes a
// top-level window whose client area has the size the view asks for (after telling the view the screen's content
// scale, when it has one to tell), gives the view a frame (IPlugFrame), attaches it to the window ("HWND") and
// follows the view's resize requests. The editor runs on the thread's message loop: whoever waits for it
// dispatches the thread's messages (PumpMessages). Everything runs on the thread that opened the window.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace kelvo::host {

class Vst3EditorWindowWin
{
public:
  /** Creates the controller's "editor" view and opens it in a new top-level window of the desktop. A contentScale
   *  above 0 is told to the view (IPlugViewContentScaleSupport) before it reports its size. Null with a message
   *  on failure. */
  static std::unique_ptr<Vst3EditorWindowWin> Open(Steinberg::Vst::IEditController* controller, std::string& error,
                                                   float contentScale = 0.f);
  ~Vst3EditorWindowWin();
  Vst3EditorWindowWin(const Vst3EditorWindowWin&) = delete;
  Vst3EditorWindowWin& operator=(const Vst3EditorWindowWin&) = delete;

  /** Removes the view, lets go of it and destroys the window, as a host does when the user closes it. */
  void Close();
  bool IsOpen() const { return mView != nullptr; }

  Steinberg::IPlugView* View() const { return mView; }
  /** The host's window (an HWND). */
  void* WindowHandle() const { return mWindow; }
  /** The plug-in's window inside the host's (an HWND), or null. */
  void* EditorHandle() const;
  /** The size of the host window's client area in pixels. */
  bool ClientSize(int& width, int& height) const;
  /** Tells the open view a new content scale, as when the window moves to another screen. False when the view does
   *  not take it. */
  bool SetContentScale(float contentScale);
  /** The sizes the view asked for through IPlugFrame::resizeView, in order. */
  const std::vector<Steinberg::ViewRect>& ResizeRequests() const { return mResizeRequests; }

  /** Dispatches the thread's window messages for the given time. */
  static void PumpMessages(int milliseconds);
  /** Dispatches the thread's window messages until done() holds or the time is over; returns done(). */
  static bool PumpUntil(const std::function<bool()>& done, int timeoutMilliseconds = 5000);

private:
  class Frame;

  Vst3EditorWindowWin();
  bool Create(Steinberg::Vst::IEditController* controller, float contentScale, std::string& error);
  Steinberg::tresult ResizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize);
  /** Sets the window's client area to width x height pixels. */
  void SetClientSize(int width, int height);

  std::unique_ptr<Frame> mFrame;
  void* mWindow = nullptr; // HWND
  Steinberg::IPlugView* mView = nullptr;
  bool mAttached = false;
  std::vector<Steinberg::ViewRect> mResizeRequests;
};

} // namespace kelvo::host
