/*
 * Opens a plug-in's editor view in an X11 top-level window and serves the view's IPlugFrame and
 * Linux::IRunLoop calls. Create gets the view and its size, opens the display, creates and maps
 * the window, waits until it is shown, watches the X connection on the RunLoop, then sets the
 * frame and attaches the view. Frame forwards every call to the window, which holds a reference to
 * each event and timer handler the plug-in registers and enters it on the RunLoop keyed by the
 * handler pointer. Close works backwards: the view first, then any handlers still registered, then
 * the reader, the window and the display.
 */
#include "Vst3EditorWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "HostObjects.h"

using namespace Steinberg;

namespace kelvo::host {

namespace {
Display* AsDisplay(void* p) { return static_cast<Display*>(p); }
} // namespace

// IPlugFrame and Linux::IRunLoop in one object, as Linux hosts hand them out: the view queries the frame for
// the run loop. Owned by the window; reference counting is honoured but never deletes it.
class Vst3EditorWindow::Frame final : public IPlugFrame, public Linux::IRunLoop
{
public:
  explicit Frame(Vst3EditorWindow& window) : mWindow(window) {}

  tresult PLUGIN_API queryInterface(const TUID _iid, void** obj) override
  {
    if (!obj)
      return kInvalidArgument;
    // FUnknown and IPlugFrame both give the IPlugFrame base; IRunLoop gives its own base, because
    // the object carries two interface tables.
    if (FUnknownPrivate::iidEqual(_iid, FUnknown::iid) || FUnknownPrivate::iidEqual(_iid, IPlugFrame::iid))
      *obj = static_cast<IPlugFrame*>(this);
    else if (FUnknownPrivate::iidEqual(_iid, Linux::IRunLoop::iid))
      *obj = static_cast<Linux::IRunLoop*>(this);
    else
    {
      *obj = nullptr;
      return kNoInterface;
    }
    // Each successful query adds a reference, as the caller will release it.
    addRef();
    return kResultOk;
  }
  uint32 PLUGIN_API addRef() override { return ++mRefCount; }
  // The count may reach zero without deleting anything; the object lives exactly as long as
  // mFrame.
  uint32 PLUGIN_API release() override { return --mRefCount; }

  tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override
  {
    return mWindow.ResizeView(view, newSize);
  }

  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
  {
    return mWindow.RegisterEventHandler(handler, fd);
  }
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
  {
    return mWindow.UnregisterEventHandler(handler);
  }
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
  {
    return mWindow.RegisterTimer(handler, milliseconds);
  }
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
  {
    return mWindow.UnregisterTimer(handler);
  }

private:
  Vst3EditorWindow& mWindow;
  // Starts at 1 for the window's own reference.
  std::atomic<uint32> mRefCount{1};
};

Vst3EditorWindow::Vst3EditorWindow(RunLoop& loop) : mLoop(loop), mFrame(new Frame(*this)) {}

Vst3EditorWindow::~Vst3EditorWindow() { Close(); }

std::unique_ptr<Vst3EditorWindow> Vst3EditorWindow::Open(Vst::IEditController* controller, RunLoop& loop,
                                                         std::string& error, float contentScale)
{
  std::unique_ptr<Vst3EditorWindow> window(new Vst3EditorWindow(loop));
  if (!window->Create(controller, contentScale, error))
    return nullptr;
  return window;
}

bool Vst3EditorWindow::Create(Vst::IEditController* controller, float contentScale, std::string& error)
{
  ViewRect size{};
  // The view's size is written into size and becomes the window's initial size.
  mView = CreateEditorView(controller, kPlatformTypeX11EmbedWindowID, contentScale, size, error);
  if (!mView)
    return false;

  Display* pDisplay = XOpenDisplay(nullptr);
  if (!pDisplay)
  {
    error = "cannot open the X display";
    // Close releases the view; the display branch is skipped because mDisplay is still null.
    Close();
    return false;
  }
  mDisplay = pDisplay;
  mWindow =
    XCreateSimpleWindow(pDisplay, DefaultRootWindow(pDisplay), 0, 0, static_cast<unsigned>(size.getWidth()),
                        static_cast<unsigned>(size.getHeight()), 0, 0, BlackPixel(pDisplay, DefaultScreen(pDisplay)));
  XStoreName(pDisplay, mWindow, "Plug-in editor");
  // Only structure notifications are requested, so the wait below can see MapNotify.
  XSelectInput(pDisplay, mWindow, StructureNotifyMask);
  XMapWindow(pDisplay, mWindow);
  // XWindowEvent blocks until a matching event arrives, so the view is attached only to a window
  // that is already mapped.
  for (;;) // the view is attached to a window that is shown
  {
    XEvent event;
    XWindowEvent(pDisplay, mWindow, StructureNotifyMask, &event);
    if (event.type == MapNotify)
      break;
  }
  // DrainEvents reads and discards every queued event, so the connection's descriptor stops
  // reporting readable and poll does not wake again at once.
  mLoop.AddReader(this, ConnectionNumber(pDisplay), [this](int) { DrainEvents(); });

  // The frame is set before attached so that the view can reach the run loop while it attaches.
  mView->setFrame(mFrame.get());
  if (mView->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(mWindow)), kPlatformTypeX11EmbedWindowID) !=
      kResultOk)
  {
    error = "the view did not attach to the window";
    Close();
    return false;
  }
  mAttached = true;
  return true;
}

bool Vst3EditorWindow::SetContentScale(float contentScale) { return SetViewContentScale(mView, contentScale); }

void Vst3EditorWindow::DrainEvents()
{
  while (mDisplay && XPending(AsDisplay(mDisplay)))
  {
    XEvent event;
    XNextEvent(AsDisplay(mDisplay), &event);
  }
}

void Vst3EditorWindow::Close()
{
  if (mView)
  {
    if (mAttached)
      mView->removed();
    mAttached = false;
    mView->setFrame(nullptr);
    mView->release();
    mView = nullptr;
  }
  // A plug-in that forgot to unregister: its handlers are taken off and given back.
  mLeftovers = static_cast<int>(mEventHandlers.size() + mTimers.size());
  // Each call erases back(), so both loops end.
  while (!mEventHandlers.empty())
    UnregisterEventHandler(mEventHandlers.back());
  while (!mTimers.empty())
    UnregisterTimer(mTimers.back().first);

  if (mDisplay)
  {
    // The reader is removed before the display closes, so the loop never polls the connection's
    // descriptor after that.
    mLoop.RemoveReader(this);
    XDestroyWindow(AsDisplay(mDisplay), mWindow);
    XCloseDisplay(AsDisplay(mDisplay));
    mDisplay = nullptr;
    mWindow = 0;
  }
}

std::vector<int> Vst3EditorWindow::PluginTimerIntervals() const
{
  std::vector<int> intervals;
  for (const auto& timer : mTimers)
    intervals.push_back(timer.second);
  return intervals;
}

tresult Vst3EditorWindow::RegisterEventHandler(Linux::IEventHandler* handler, int fd)
{
  // A refusal from AddReader, such as for a negative descriptor, is also reported as
  // kInvalidArgument.
  if (!handler || std::find(mEventHandlers.begin(), mEventHandlers.end(), handler) != mEventHandlers.end())
    return kInvalidArgument;
  // The handler is held for the call, so that it may unregister itself from inside it.
  if (!mLoop.AddReader(handler, fd, [handler](int readyFd) {
        handler->addRef();
        handler->onFDIsSet(readyFd);
        handler->release();
      }))
    return kInvalidArgument;
  // One reference is held for as long as the handler is registered; UnregisterEventHandler gives
  // it back.
  handler->addRef();
  mEventHandlers.push_back(handler);
  return kResultOk;
}

tresult Vst3EditorWindow::UnregisterEventHandler(Linux::IEventHandler* handler)
{
  const auto it = std::find(mEventHandlers.begin(), mEventHandlers.end(), handler);
  if (it == mEventHandlers.end())
    return kInvalidArgument;
  mEventHandlers.erase(it);
  mLoop.RemoveReader(handler);
  // Released last: the handler's callback is already off the loop, and release may destroy the
  // handler.
  handler->release();
  return kResultOk;
}

tresult Vst3EditorWindow::RegisterTimer(Linux::ITimerHandler* handler, uint64 milliseconds)
{
  const bool known =
    std::any_of(mTimers.begin(), mTimers.end(), [handler](const auto& t) { return t.first == handler; });
  // Accepted intervals are 1 to 60000 ms, which keeps the cast to int exact: 16 passes, while 0
  // and 120000 are refused.
  if (!handler || known || milliseconds == 0 || milliseconds > 60000)
    return kInvalidArgument;
  if (!mLoop.AddTimer(handler, static_cast<int>(milliseconds), [handler] {
        handler->addRef();
        handler->onTimer();
        handler->release();
      }))
    return kInvalidArgument;
  handler->addRef();
  // The interval is kept beside the handler for PluginTimerIntervals.
  mTimers.emplace_back(handler, static_cast<int>(milliseconds));
  return kResultOk;
}

tresult Vst3EditorWindow::UnregisterTimer(Linux::ITimerHandler* handler)
{
  const auto it = std::find_if(mTimers.begin(), mTimers.end(), [handler](const auto& t) { return t.first == handler; });
  if (it == mTimers.end())
    return kInvalidArgument;
  mTimers.erase(it);
  mLoop.RemoveTimer(handler);
  handler->release();
  return kResultOk;
}

tresult Vst3EditorWindow::ResizeView(IPlugView* view, ViewRect* newSize)
{
  // Only the view this window holds may resize it, and only to positive sizes.
  if (!view || view != mView || !newSize || newSize->getWidth() <= 0 || newSize->getHeight() <= 0)
    return kInvalidArgument;
  mResizeRequests.push_back(*newSize);
  XResizeWindow(AsDisplay(mDisplay), mWindow, static_cast<unsigned>(newSize->getWidth()),
                static_cast<unsigned>(newSize->getHeight()));
  // Sends the resize request to the server now rather than at the next call that flushes.
  XFlush(AsDisplay(mDisplay));
  // onSize confirms the new size to the view once the window has been asked to match it.
  view->onSize(newSize);
  return kResultOk;
}

} // namespace kelvo::host
