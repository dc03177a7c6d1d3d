/*
 * Implements the Windows surface. OpenPlatformWindow either sizes the GDI+ image off-screen, or
 * registers a shared window class and creates a child window whose user data points back at the
 * surface, so the static WindowProc can route timer, paint, mouse, wheel and DPI messages to the
 * IGraphics handlers. A frame timer calls OnFrameTimer and invalidates the window, and WM_PAINT
 * copies the back-end's pixels with Present. Value entry is a subclassed EDIT control: Return
 * commits, Escape dismisses, and losing the focus posts a commit back to the parent window. Native
 * holds the module, the edit field, its font and brush, and the drag state; ClosePlatformWindow
 * releases them and the class registration.
 */
#include "IGraphicsWin.h"
#include "IPlugWinUTF8.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#ifndef NOMINMAX
  #define NOMINMAX
#endif
#include <windows.h>
#include <windowsx.h>
// The system headers rename these to their ANSI variants, which would rename the surface's own methods.
#undef DrawText
#undef LoadBitmap

#include "IGEditorDelegate.h"
#include "IGraphicsGDIPlus.h"

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

namespace {
constexpr wchar_t kWindowClass[] = L"IGraphicsWinView";
constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT kCommitEntryMessage = WM_APP + 1; // the edit field lost the focus: commit once it is gone
constexpr float kDefaultDpi = 96.f;              // the DPI of a screen of scale 1

// The module that holds this code: the window procedure belongs to it, whatever module handle the surface was given.
HINSTANCE CodeModule()
{
  HMODULE module = nullptr;
  // UNCHANGED_REFCOUNT finds the module from this function's own address without adding a
  // reference, so nothing has to free it; on failure the handle stays null.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&CodeModule), &module);
  return module;
}

// The scale of the screen a window is on: its DPI over 96. GetDpiForWindow exists from Windows 10 on.
float ScreenScaleOf(HWND hWnd)
{
  using GetDpiForWindowProc = UINT(WINAPI*)(HWND);
  // Looked up at run time so the code still loads where user32 lacks the export; the static keeps
  // the pointer, or null, for every later call.
  static const auto pGetDpiForWindow = reinterpret_cast<GetDpiForWindowProc>(
    reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  // A zero from GetDpiForWindow, or no such function, falls back to the horizontal DPI of the
  // window's device context.
  UINT dpi = pGetDpiForWindow ? pGetDpiForWindow(hWnd) : 0;
  if (dpi == 0)
  {
    HDC dc = GetDC(hWnd);
    dpi = static_cast<UINT>(GetDeviceCaps(dc, LOGPIXELSX));
    ReleaseDC(hWnd, dc);
  }
  // Example: 144 DPI gives 1.5; if both sources give 0 the scale is 1 rather than 0.
  return dpi > 0 ? static_cast<float>(dpi) / kDefaultDpi : 1.f;
}

COLORREF ColorRef(const IColor& color)
{
  // Each channel is clipped to 0..255 before packing, so out-of-range components saturate instead
  // of wrapping when narrowed to a byte.
  return RGB(Clip(color.R, 0, 255), Clip(color.G, 0, 255), Clip(color.B, 0, 255));
}

// The window class is registered once per module while windows of it exist.
std::mutex gClassMutex;
// Counts the windows open across all surfaces, guarded by gClassMutex: the first open registers
// the class and the last close unregisters it.
int gClassUsers = 0;
} // namespace

// Windows-only state of an open window: the module the class is registered with, the subclassed
// edit field and the procedure it replaced, the font, brush and colours that paint the field, the
// last mouse position for drag deltas, and whether a leave notification is armed.
struct IGraphicsWin::Native
{
  static LRESULT CALLBACK WindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK EditProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

  HINSTANCE module = nullptr;
  HWND edit = nullptr;
  // The edit class's own procedure, returned when CreatePlatformTextEntry subclasses the field;
  // EditProc forwards to it every message it does not swallow.
  WNDPROC editDefaultProc = nullptr;
  HFONT editFont = nullptr;
  HBRUSH editBackground = nullptr;
  COLORREF editText = 0;
  COLORREF editBack = 0;
  // In device pixels, set on button down and on each drag move, so each OnMouseDrag gets the delta
  // since the previous message.
  int lastX = 0;
  int lastY = 0;
  // True between a successful TrackMouseEvent and the WM_MOUSELEAVE it arms, so the request is not
  // repeated on every move.
  bool trackingLeave = false;
};

// The surface always draws through a GDI+ back-end of its own; GetGDIPlus depends on this for its
// downcast.
IGraphicsWin::IGraphicsWin(IGEditorDelegate& dlg, int w, int h, int fps, float scale)
: IGraphics(dlg, w, h, fps, scale, std::unique_ptr<IGraphicsBackend>(new IGraphicsGDIPlus()))
{}

// Closes any window still open before the object goes, since that window's user data points at
// this object.
IGraphicsWin::~IGraphicsWin() { CloseWindow(); }

// The static_cast is valid only because the constructor installs an IGraphicsGDIPlus back-end.
IGraphicsGDIPlus& IGraphicsWin::GetGDIPlus() const { return static_cast<IGraphicsGDIPlus&>(GetBackend()); }

void IGraphicsWin::PixelSize(int& w, int& h) const
{
  const float s = GetBackingPixelScale();
  // Device size rounded up with a small tolerance: 300 wide at 1.5 gives exactly 450, and a float
  // product such as 450.0004 still gives 450, not 451.
  w = static_cast<int>(std::ceil(static_cast<float>(Width()) * s - 1e-3f));
  h = static_cast<int>(std::ceil(static_cast<float>(Height()) * s - 1e-3f));
}

void IGraphicsWin::SetOffscreenScreenScale(float scale)
{
  // Non-positive scales are ignored, so the stored scale stays usable.
  if (scale <= 0.f)
    return;
  mOffscreenScreenScale = scale;
  // Applied at once only to a surface that is open off-screen; a real window keeps the scale of
  // its screen.
  if (WindowIsOpen() && !mHWND)
    SetScreenScale(scale);
}

void* IGraphicsWin::OpenPlatformWindow(void* pParent)
{
  // Without a parent the surface is off-screen: only the image is sized, at the stored off-screen
  // scale, and no window, class or timer exists.
  if (!pParent)
  {
    SetScreenScale(mOffscreenScreenScale);
    PlatformResize();
    return nullptr;
  }

  mNative = new Native();
  // A module handle given to the surface is preferred; otherwise the module that holds this code.
  mNative->module = GetWinModuleHandle() ? static_cast<HINSTANCE>(GetWinModuleHandle()) : CodeModule();
  {
    std::lock_guard<std::mutex> lock(gClassMutex);
    // Only the first user registers the class; the post-increment counts this surface either way.
    if (gClassUsers++ == 0)
    {
      WNDCLASSW wc = {};
      wc.style = CS_DBLCLKS; // double-clicks open the value entry
      wc.lpfnWndProc = Native::WindowProc;
      wc.hInstance = mNative->module;
      wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
      wc.lpszClassName = kWindowClass;
      RegisterClassW(&wc);
    }
  }

  HWND parent = static_cast<HWND>(pParent);
  // A positive scale reported by the host wins over the parent window's DPI.
  SetScreenScale(GetHostScreenScale() > 0.f ? GetHostScreenScale() : ScreenScaleOf(parent));
  int w = 0, h = 0;
  PixelSize(w, h);
  // this is the creation parameter, which WindowProc stores in GWLP_USERDATA on WM_NCCREATE,
  // before any later message needs it.
  mHWND = CreateWindowExW(0, kWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, w, h, parent, nullptr,
                          mNative->module, this);
  // Runs even when creation failed, so the back-end target is always sized to the current pixel
  // size.
  PlatformResize();
  if (mHWND)
    SetTimer(static_cast<HWND>(mHWND), kFrameTimer, static_cast<UINT>(std::max(1, 1000 / std::max(FPS(), 1))), nullptr);
  return mHWND;
}

void IGraphicsWin::ClosePlatformWindow()
{
  // The edit field is a child of this window, so it and its GDI objects go first.
  RemovePlatformTextEntry();
  // Shows a cursor this surface hid through ShowCursor, keeping the system's display count
  // balanced.
  HideMouseCursor(false, false);
  if (mHWND)
  {
    KillTimer(static_cast<HWND>(mHWND), kFrameTimer);
    // With the user data cleared, messages sent during DestroyWindow fall through WindowProc to
    // DefWindowProcW instead of reaching a half-closed surface.
    SetWindowLongPtrW(static_cast<HWND>(mHWND), GWLP_USERDATA, 0);
    DestroyWindow(static_cast<HWND>(mHWND));
    mHWND = nullptr;
  }
  if (mNative)
  {
    std::lock_guard<std::mutex> lock(gClassMutex);
    // The last surface to close unregisters the class, using its own module handle.
    if (--gClassUsers == 0)
      UnregisterClassW(kWindowClass, mNative->module);
    delete mNative;
    mNative = nullptr;
  }
}

void IGraphicsWin::PlatformResize()
{
  int w = 0, h = 0;
  PixelSize(w, h);
  // The back-end target is resized even off-screen, so drawing and Present always use the current
  // pixel size.
  GetBackend().SetTargetSize(w, h);
  if (mHWND)
  {
    SetWindowPos(static_cast<HWND>(mHWND), nullptr, 0, 0, w, h, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    // FALSE: no erase, since WM_PAINT repaints the whole image.
    InvalidateRect(static_cast<HWND>(mHWND), nullptr, FALSE);
  }
}

bool IGraphicsWin::RenderAll()
{
  if (!WindowIsOpen())
    return false;
  // Pending parameter changes reach the controls first; the dirty list is taken and discarded, and
  // the full bounds are drawn regardless, so the image is complete.
  GetDelegate()->ProcessParamChangesForUI();
  IRECTList rects;
  IsDirty(rects);
  Draw(IRECTList{GetBounds()});
  if (mHWND)
    InvalidateRect(static_cast<HWND>(mHWND), nullptr, FALSE);
  return true;
}

void IGraphicsWin::HideMouseCursor(bool hide, bool lock)
{
  IGraphics::HideMouseCursor(hide, lock);
  // mCursorHiddenBySystem pairs the ShowCursor calls: only a change of state calls it, hiding
  // needs a window, and showing is always allowed so a close can undo an earlier hide.
  if (hide != mCursorHiddenBySystem && (mHWND || !hide))
  {
    ShowCursor(hide ? FALSE : TRUE);
    mCursorHiddenBySystem = hide;
  }
}

void IGraphicsWin::CreatePlatformTextEntry(int paramIdx, const IText& text, const IRECT& bounds, int length,
                                           const char* str)
{
  RemovePlatformTextEntry();
  mTextEntry.open = true;
  mTextEntry.paramIdx = paramIdx;
  mTextEntry.bounds = bounds;
  mTextEntry.text = text;
  mTextEntry.maxLength = length;
  // A null string is kept as empty, giving the off-screen CommitTextEntry a value to fall back on.
  mTextEntry.str = str ? str : "";
  // The native field's font is sized in pixels: the style's size at the drawing and screen scales, truncated.
  mTextEntry.fontHeightPixels = static_cast<int>(text.mSize * GetDrawScale() * GetScreenScale());
  // Example for the height above: size 14 at draw scale 1 and screen scale 1.5 gives 21.
  // Off-screen the entry exists only as this recorded state.
  if (!mHWND || !mNative)
    return;

  const float s = GetBackingPixelScale();
  // Centre alignment is the default; Near maps to left and Far to right.
  DWORD align = ES_CENTER;
  if (text.mAlign == EAlign::Near)
    align = ES_LEFT;
  else if (text.mAlign == EAlign::Far)
    align = ES_RIGHT;
  // The field's rectangle is the bounds times the backing scale, truncated to whole device pixels;
  // the UTF-8 text is converted to UTF-16.
  HWND edit =
    CreateWindowExW(0, L"EDIT", UTF8ToUTF16(str).c_str(), WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | align,
                    static_cast<int>(bounds.L * s), static_cast<int>(bounds.T * s), static_cast<int>(bounds.W() * s),
                    static_cast<int>(bounds.H() * s), static_cast<HWND>(mHWND), nullptr, mNative->module, nullptr);
  if (!edit)
    return;
  // A family name resolved by the GDI+ back-end is preferred; when it comes back empty, the
  // style's font name is used as given.
  const std::wstring family = GetGDIPlus().GetFontFamilyName(text.mFont);
  mNative->editFont = CreateFontW(mTextEntry.fontHeightPixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH,
                                  family.empty() ? UTF8ToUTF16(text.mFont).c_str() : family.c_str());
  mNative->editText = ColorRef(text.mTextEntryFGColor);
  mNative->editBack = ColorRef(text.mTextEntryBGColor);
  // The brush is kept for WM_CTLCOLOREDIT, which returns it to paint the field's background;
  // RemovePlatformTextEntry deletes it.
  mNative->editBackground = CreateSolidBrush(mNative->editBack);
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(mNative->editFont), FALSE);
  // A negative length becomes 0, which EM_LIMITTEXT treats as the system's maximum rather than as
  // no text.
  SendMessageW(edit, EM_LIMITTEXT, static_cast<WPARAM>(std::max(length, 0)), 0);
  SendMessageW(edit, EM_SETSEL, 0, -1); // the text starts selected: the first key typed replaces it
  // The user data is set before subclassing, so EditProc finds the surface from the first message
  // it receives.
  SetWindowLongPtrW(edit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  mNative->editDefaultProc =
    reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Native::EditProc)));
  // Stored only now: WM_CTLCOLOREDIT and the WM_KILLFOCUS check in EditProc compare against this
  // handle.
  mNative->edit = edit;
  SetFocus(edit);
}

void IGraphicsWin::RemovePlatformTextEntry()
{
  // The recorded state is cleared even off-screen, so GetTextEntry reports no entry afterwards.
  mTextEntry = TextEntry();
  if (!mNative)
    return;
  if (mNative->edit)
  {
    HWND edit = mNative->edit;
    mNative->edit = nullptr; // first, so that the focus loss while it goes commits nothing
    // Read before DestroyWindow, during which the field loses the focus.
    const bool hadFocus = GetFocus() == edit;
    DestroyWindow(edit);
    // Closed by its own keys (Return, Escape), the entry hands the keyboard back rather than leave it nowhere.
    HWND focusReturn = static_cast<HWND>(mFocusReturnWindow);
    if (hadFocus && focusReturn && IsWindow(focusReturn))
      SetFocus(focusReturn);
  }
  // The font and brush are deleted only after the field that used them is gone.
  if (mNative->editFont)
    DeleteObject(mNative->editFont);
  if (mNative->editBackground)
    DeleteObject(mNative->editBackground);
  mNative->editFont = nullptr;
  mNative->editBackground = nullptr;
}

void IGraphicsWin::CommitTextEntry(const char* str)
{
  // An entry never opened, or already removed (RemovePlatformTextEntry resets mTextEntry), commits
  // nothing; this absorbs a focus-loss commit posted after the entry closed.
  if (!mTextEntry.open)
    return;
  // Order of precedence: the live field's text, else the given str, else the text the entry opened
  // with.
  std::string text = str ? str : mTextEntry.str;
  if (mNative && mNative->edit)
  {
    // The buffer has one extra slot for the terminator GetWindowTextW writes, then is trimmed back
    // to n characters.
    const int n = GetWindowTextLengthW(mNative->edit);
    std::wstring wide(static_cast<size_t>(n) + 1, L'\0');
    GetWindowTextW(mNative->edit, &wide[0], n + 1);
    wide.resize(static_cast<size_t>(n));
    text = UTF16ToUTF8(wide.c_str());
  }
  SetControlValueAfterTextEdit(text.c_str());
}

void IGraphicsWin::CreatePlatformPopupMenu(IPopupMenu& menu, const IRECT& bounds)
{
  int chosen = -1;
  if (mHWND && menu.NItems() > 0)
  {
    HMENU hMenu = ::CreatePopupMenu();
    for (int i = 0; i < menu.NItems(); ++i)
    {
      const IPopupMenu::Item* pItem = menu.GetItem(i);
      UINT flags = MF_STRING;
      if (pItem->mChecked)
        flags |= MF_CHECKED;
      if (!pItem->mEnabled)
        flags |= MF_GRAYED;
      // Item ids start at 1 because TrackPopupMenu with TPM_RETURNCMD returns 0 for a dismissed
      // menu.
      AppendMenuW(hMenu, flags, static_cast<UINT_PTR>(i + 1), UTF8ToUTF16(pItem->mText.c_str()).c_str());
    }
    const float s = GetBackingPixelScale();
    // Anchored at the bounds' bottom-left in device pixels, then converted to screen coordinates
    // for TrackPopupMenu.
    POINT at = {static_cast<LONG>(bounds.L * s), static_cast<LONG>(bounds.B * s)};
    ClientToScreen(static_cast<HWND>(mHWND), &at);
    // TPM_RETURNCMD makes the call return the chosen id instead of posting WM_COMMAND;
    // TPM_NONOTIFY keeps menu notifications away from the window.
    const int id = static_cast<int>(TrackPopupMenu(hMenu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN,
                                                   at.x, at.y, 0, static_cast<HWND>(mHWND), nullptr));
    DestroyMenu(hMenu);
    // Undoes the offset: a dismissal (0) becomes -1 and id i+1 becomes item i.
    chosen = id - 1;
  }
  // Off-screen there is no menu to show: it is dismissed at once.
  menu.SetChosenItemIdx(chosen);
  SetControlValueAfterPopupMenu(&menu);
}

void IGraphicsWin::Present(void* pDC) const
{
  const IGraphicsBackend& backend = GetBackend();
  // Nothing is drawn while the back-end has no image or no device context is given.
  const uint32_t* pPixels = GetGDIPlus().GetTargetPixels();
  if (!pPixels || !pDC)
    return;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = backend.GetTargetWidth();
  info.bmiHeader.biHeight = -backend.GetTargetHeight(); // top row first
  info.bmiHeader.biPlanes = 1;
  // Rows of 32-bit BI_RGB pixels need no padding, so the buffer is read as width times height
  // contiguous pixels.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(static_cast<HDC>(pDC), 0, 0, static_cast<DWORD>(backend.GetTargetWidth()),
                    static_cast<DWORD>(backend.GetTargetHeight()), 0, 0, 0,
                    static_cast<UINT>(backend.GetTargetHeight()), pPixels, &info, DIB_RGB_COLORS);
}

LRESULT CALLBACK IGraphicsWin::Native::WindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  // WM_NCCREATE is among the first messages a window gets; storing the surface here makes it
  // available for WM_CREATE and everything after.
  if (msg == WM_NCCREATE)
  {
    const auto* pCreate = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pCreate->lpCreateParams));
    return DefWindowProcW(hWnd, msg, wParam, lParam);
  }
  auto* pGraphics = reinterpret_cast<IGraphicsWin*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
  // Messages before creation, or after ClosePlatformWindow cleared the user data, get default
  // handling.
  if (!pGraphics || !pGraphics->mNative)
    return DefWindowProcW(hWnd, msg, wParam, lParam);
  Native& native = *pGraphics->mNative;

  // Client coordinates come in device pixels and are divided by the backing scale: at 1.5, a click
  // at pixel (150, 75) reaches the handlers as (100, 50).
  const float s = pGraphics->GetBackingPixelScale();
  auto modifiers = [wParam](bool left, bool right) {
    // Shift and Control come from the message's key flags; Alt is not among them, so it is read
    // from the keyboard state, where negative means down.
    return IMouseMod(left, right, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0, GetKeyState(VK_MENU) < 0);
  };
  // Decoded for every message but meaningful only for mouse messages; the wheel case reads them as
  // screen coordinates.
  const int px = GET_X_LPARAM(lParam);
  const int py = GET_Y_LPARAM(lParam);
  const float x = static_cast<float>(px) / s;
  const float y = static_cast<float>(py) / s;

  switch (msg)
  {
    case WM_TIMER:
      // Invalidated only when OnFrameTimer returns true; other timer ids are swallowed as well.
      if (wParam == kFrameTimer && pGraphics->OnFrameTimer())
        InvalidateRect(hWnd, nullptr, FALSE);
      return 0;

    case WM_ERASEBKGND:
      return 1; // the image covers the whole window

    case WM_PAINT:
    {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hWnd, &ps);
      pGraphics->Present(dc);
      EndPaint(hWnd, &ps);
      return 0;
    }

    case WM_PRINTCLIENT: // a copy of the view for whoever asks (PrintWindow, screenshots)
      pGraphics->Present(reinterpret_cast<HDC>(wParam));
      return 0;

    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // Taking the focus gives the view keyboard input; capture keeps drag messages coming when
      // the pointer leaves the window.
      SetFocus(hWnd);
      SetCapture(hWnd);
      // The press position seeds the first drag delta.
      native.lastX = px;
      native.lastY = py;
      pGraphics->OnMouseDown(x, y, modifiers(msg == WM_LBUTTONDOWN, msg == WM_RBUTTONDOWN));
      return 0;

    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      // Released only when held; the release sends WM_CAPTURECHANGED, which calls
      // ReleaseMouseCapture.
      if (GetCapture() == hWnd)
        ReleaseCapture();
      pGraphics->OnMouseUp(x, y, modifiers(msg == WM_LBUTTONUP, msg == WM_RBUTTONUP));
      return 0;

    case WM_LBUTTONDBLCLK:
      pGraphics->OnMouseDblClick(x, y, modifiers(true, false));
      return 0;

    case WM_MOUSEMOVE:
      // A move counts as a drag only while captured with a button down; anything else is hover.
      if (GetCapture() == hWnd && (wParam & (MK_LBUTTON | MK_RBUTTON)))
      {
        // Example at scale 2: a move from pixel 100 to 110 gives dX = 5.
        const float dX = static_cast<float>(px - native.lastX) / s;
        const float dY = static_cast<float>(py - native.lastY) / s;
        native.lastX = px;
        native.lastY = py;
        pGraphics->OnMouseDrag(x, y, dX, dY, modifiers((wParam & MK_LBUTTON) != 0, (wParam & MK_RBUTTON) != 0));
      }
      else
      {
        if (!native.trackingLeave)
        {
          TRACKMOUSEEVENT track = {sizeof(TRACKMOUSEEVENT), TME_LEAVE, hWnd, 0};
          // If TrackMouseEvent fails the flag stays false and the next hover move tries again.
          native.trackingLeave = TrackMouseEvent(&track) != FALSE;
        }
        pGraphics->OnMouseOver(x, y, modifiers(false, false));
      }
      return 0;

    case WM_MOUSELEAVE:
      // Leave tracking ends with this message, so the next hover move arms it again.
      native.trackingLeave = false;
      pGraphics->OnMouseOut();
      return 0;

    case WM_MOUSEWHEEL:
    {
      POINT at = {px, py}; // screen coordinates for this message
      ScreenToClient(hWnd, &at);
      // One notch (WHEEL_DELTA, 120) gives 1; finer wheels give fractions, e.g. a delta of 60
      // gives 0.5.
      const float d = static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam)) / static_cast<float>(WHEEL_DELTA);
      pGraphics->OnMouseWheel(static_cast<float>(at.x) / s, static_cast<float>(at.y) / s, modifiers(false, false), d);
      return 0;
    }

    case WM_CAPTURECHANGED:
      // Any loss of capture, including the system taking it, ends the surface's capture state.
      pGraphics->ReleaseMouseCapture();
      return 0;

    case WM_DPICHANGED:
      // A host that reports the scale itself reports its changes too.
      if (pGraphics->GetHostScreenScale() <= 0.f)
        pGraphics->SetScreenScale(static_cast<float>(HIWORD(wParam)) / kDefaultDpi);
      return 0;

    case WM_CTLCOLOREDIT:
      // Colours only this surface's own field, and only while its brush exists; any other edit
      // child gets default colours.
      if (reinterpret_cast<HWND>(lParam) == native.edit && native.editBackground)
      {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, native.editText);
        SetBkColor(dc, native.editBack);
        // Returning the brush paints the field's background; the DC's colours apply to its text.
        return reinterpret_cast<LRESULT>(native.editBackground);
      }
      break;

    case kCommitEntryMessage:
      // Runs after the focus change that EditProc saw has finished.
      pGraphics->CommitTextEntry();
      return 0;

    default:
      break;
  }
  return DefWindowProcW(hWnd, msg, wParam, lParam);
}

LRESULT CALLBACK IGraphicsWin::Native::EditProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  // The field's user data holds the surface, set before it was subclassed.
  auto* pGraphics = reinterpret_cast<IGraphicsWin*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
  if (!pGraphics || !pGraphics->mNative)
    return DefWindowProcW(hWnd, msg, wParam, lParam);
  // Every message not swallowed below is forwarded to this, the procedure the subclassing
  // replaced.
  const WNDPROC defaultProc = pGraphics->mNative->editDefaultProc;

  switch (msg)
  {
    case WM_KEYDOWN:
      if (wParam == VK_RETURN)
      {
        // Return and Escape are consumed here and never reach the edit class.
        pGraphics->CommitTextEntry();
        return 0;
      }
      if (wParam == VK_ESCAPE)
      {
        pGraphics->EscapeTextEntry();
        return 0;
      }
      break;

    case WM_CHAR:
    {
      if (wParam == VK_RETURN || wParam == VK_ESCAPE)
        return 0; // handled on key down; no beep
      // Printable characters the parameter does not take are refused.
      const IControl* pControl = pGraphics->GetControlInTextEntry();
      const int paramIdx = pGraphics->mTextEntry.paramIdx;
      const IParam* pParam =
        (pControl && paramIdx > kNoParameter) ? pGraphics->GetDelegate()->GetParam(paramIdx) : nullptr;
      // Control characters below 0x20, such as backspace, always pass to the edit class; any
      // character above 0x7F is refused; printable ASCII passes only if TextEntryAcceptsChar takes
      // it.
      if (wParam >= 0x20 && (wParam > 0x7F || !TextEntryAcceptsChar(pParam, static_cast<char>(wParam))))
        return 0;
      break;
    }

    case WM_KILLFOCUS:
      // Leaving the entry commits it, once the focus change is over.
      if (pGraphics->mNative->edit == hWnd)
        PostMessageW(static_cast<HWND>(pGraphics->mHWND), kCommitEntryMessage, 0, 0);
      break;

    default:
      break;
  }
  return CallWindowProcW(defaultProc, hWnd, msg, wParam, lParam);
}

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
