/*
 * Opens a plug-in's editor view in a Win32 top-level window and serves the view's IPlugFrame.
 * Create gets the view and its size, registers the window class once, creates the window, sets its
 * client area to the view's size, shows it, then sets the frame and attaches the view with the
 * HWND. The frame's resizeView reaches ResizeView, which resizes the client area and confirms the
 * size with onSize. Close removes the view before destroying the window. PumpUntil dispatches the
 * thread's messages, checks a predicate between batches and waits briefly for new input.
 */
#include "Vst3EditorWindowWin.h"

#ifndef NOMINMAX
  #define NOMINMAX
#endif
#include <windows.h>

#include <atomic>

#include "HostObjects.h"

using namespace Steinberg;

namespace kelvo::host {

namespace {
constexpr wchar_t kWindowClass[] = L"KELVOHostEditorWindow";
// The same style is used at creation and in AdjustWindowRectEx, so the client-size arithmetic
// matches the real frame; WS_CLIPCHILDREN keeps the host window's painting off its child windows.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

HWND AsWindow(void* p) { return static_cast<HWND>(p); }

// The host window's class, registered once for the program. The window itself does what any top-level window does;
// closing it is the host's business (Close), not the user's.
bool RegisterWindowClass()
{
  // A function-local static is initialised only once, so a failed registration is remembered and
  // never retried.
  static const bool registered = [] {
    WNDCLASSW wc = {};
    // A lambda with no captures converts to a window procedure; WM_CLOSE is swallowed because
    // DefWindowProcW would destroy the window.
    wc.lpfnWndProc = [](HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (msg == WM_CLOSE)
        return 0;
      return DefWindowProcW(hWnd, msg, wParam, lParam);
    };
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kWindowClass;
    // RegisterClassW returns 0 on failure.
    return RegisterClassW(&wc) != 0;
  }();
  return registered;
}
} // namespace

// The IPlugFrame the host gives the view. Owned by the window; reference counting is honoured but never deletes it.
class Vst3EditorWindowWin::Frame : public IPlugFrame
{
public:
  explicit Frame(Vst3EditorWindowWin& window) : mWindow(window) {}

  tresult PLUGIN_API queryInterface(const TUID _iid, void** obj) override
  {
    if (!obj)
      return kInvalidArgument;
    // Only FUnknown and IPlugFrame are offered; this frame has no run loop to lend.
    if (FUnknownPrivate::iidEqual(_iid, FUnknown::iid) || FUnknownPrivate::iidEqual(_iid, IPlugFrame::iid))
    {
      *obj = static_cast<IPlugFrame*>(this);
      addRef();
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return ++mRefCount; }
  uint32 PLUGIN_API release() override { return --mRefCount; }

  tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override
  {
    return mWindow.ResizeView(view, newSize);
  }

private:
  Vst3EditorWindowWin& mWindow;
  std::atomic<uint32> mRefCount{1};
};

Vst3EditorWindowWin::Vst3EditorWindowWin() : mFrame(new Frame(*this)) {}

Vst3EditorWindowWin::~Vst3EditorWindowWin() { Close(); }

std::unique_ptr<Vst3EditorWindowWin> Vst3EditorWindowWin::Open(Vst::IEditController* controller, std::string& error,
                                                               float contentScale)
{
  std::unique_ptr<Vst3EditorWindowWin> window(new Vst3EditorWindowWin());
  if (!window->Create(controller, contentScale, error))
    return nullptr;
  return window;
}

bool Vst3EditorWindowWin::Create(Vst::IEditController* controller, float contentScale, std::string& error)
{
  ViewRect size{};
  mView = CreateEditorView(controller, kPlatformTypeHWND, contentScale, size, error);
  if (!mView)
    return false;
  if (!RegisterWindowClass())
  {
    error = "cannot register the window class";
    Close();
    return false;
  }
  // The 100x100 size is replaced by SetClientSize before the window is shown.
  mWindow = CreateWindowExW(0, kWindowClass, L"Plug-in editor", kWindowStyle, 0, 0, 100, 100, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  if (!mWindow)
  {
    error = "cannot create a window (no desktop?)";
    Close();
    return false;
  }
  // Sizing before ShowWindow means the window first appears at the view's size.
  SetClientSize(size.getWidth(), size.getHeight());
  ShowWindow(AsWindow(mWindow), SW_SHOWNORMAL);
  UpdateWindow(AsWindow(mWindow));

  // The frame is set before attached so that the view can call resizeView while it attaches.
  mView->setFrame(mFrame.get());
  if (mView->attached(mWindow, kPlatformTypeHWND) != kResultOk)
  {
    error = "the view did not attach to the window";
    Close();
    return false;
  }
  mAttached = true;
  return true;
}

void Vst3EditorWindowWin::Close()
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
  if (mWindow)
  {
    // Destroying the host window also destroys its child windows, so the view is removed before
    // this.
    DestroyWindow(AsWindow(mWindow));
    mWindow = nullptr;
  }
}

// GW_CHILD returns the first child in Z order; this is null when the window has no child.
void* Vst3EditorWindowWin::EditorHandle() const { return mWindow ? GetWindow(AsWindow(mWindow), GW_CHILD) : nullptr; }

bool Vst3EditorWindowWin::ClientSize(int& width, int& height) const
{
  RECT client;
  if (!mWindow || !GetClientRect(AsWindow(mWindow), &client))
    return false;
  // A client rectangle's left and top are 0, so the differences are the width and height.
  width = client.right - client.left;
  height = client.bottom - client.top;
  return true;
}

bool Vst3EditorWindowWin::SetContentScale(float contentScale) { return SetViewContentScale(mView, contentScale); }

void Vst3EditorWindowWin::SetClientSize(int width, int height)
{
  RECT rect = {0, 0, width, height};
  // Grows the rectangle from the client area to the outer size, adding caption and borders; FALSE
  // (no menu) and extended style 0 match CreateWindowExW.
  AdjustWindowRectEx(&rect, kWindowStyle, FALSE, 0);
  // Only the size changes; SWP_NOMOVE keeps the position.
  SetWindowPos(AsWindow(mWindow), nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

tresult Vst3EditorWindowWin::ResizeView(IPlugView* view, ViewRect* newSize)
{
  if (!view || view != mView || !newSize || newSize->getWidth() <= 0 || newSize->getHeight() <= 0)
    return kInvalidArgument;
  mResizeRequests.push_back(*newSize);
  SetClientSize(newSize->getWidth(), newSize->getHeight());
  view->onSize(newSize);
  return kResultOk;
}

void Vst3EditorWindowWin::PumpMessages(int milliseconds)
{
  PumpUntil([] { return false; }, milliseconds);
}

bool Vst3EditorWindowWin::PumpUntil(const std::function<bool()>& done, int timeoutMilliseconds)
{
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeoutMilliseconds);
  for (;;)
  {
    MSG msg;
    // All queued messages are dispatched before done() is asked, so it sees their effects.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // A done() that is already true still lets one batch of messages be dispatched first.
    if (done())
      return true;
    if (GetTickCount64() >= end)
      return false;
    // Waits up to 5 ms, or until any input reaches the queue, so the loop does not spin.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

} // namespace kelvo::host
