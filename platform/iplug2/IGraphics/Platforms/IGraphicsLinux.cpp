#include "IGraphicsLinux.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "IGEditorDelegate.h"
#include "IGraphicsCairo.h"

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

namespace {
// The menu the surface draws: rows of this height (points), text inset and a column for the check mark.
constexpr float kMenuRowHeight = 18.f;
constexpr float kMenuTextInset = 6.f;
constexpr float kMenuCheckColumn = 12.f;
constexpr float kMenuTextSize = 13.f;
const IColor kMenuBackground(255, 250, 250, 250);
const IColor kMenuHighlight(255, 190, 210, 240);
const IColor kMenuText(255, 0, 0, 0);
const IColor kMenuDisabledText(255, 150, 150, 150);
const IColor kFrameColor(255, 110, 110, 110);
const IColor kSelectionColor(255, 170, 200, 245);

// X errors arrive through one process-wide handler. Calls that may fail because the host destroyed a window
// behind the editor's back run inside a trap: errors of the editor's own connection are counted there, and
// those of any other connection (the host's) go on to the handler that was installed before.
Display* sTrapDisplay = nullptr;
XID sEarlierWindow = 0; // while set: earlier requests' errors about this window are the trap's too
int sTrappedErrors = 0;
XErrorHandler sPreviousErrorHandler = nullptr;

int TrapXError(Display* pDisplay, XErrorEvent* pError)
{
  if (pDisplay == sTrapDisplay && (sEarlierWindow == 0 || pError->resourceid == sEarlierWindow))
  {
    ++sTrappedErrors;
    return 0;
  }
  return sPreviousErrorHandler ? sPreviousErrorHandler(pDisplay, pError) : 0;
}

class ScopedXErrorTrap
{
public:
  /** Errors of requests made before the trap are not its own, except, with earlierWindow, those about that window:
   *  a drawing request already on its way when the host destroyed the window fails behind the editor's back. */
  explicit ScopedXErrorTrap(Display* pDisplay, XID earlierWindow = 0) : mDisplay(pDisplay)
  {
    sTrapDisplay = mDisplay;
    sTrappedErrors = 0;
    sPreviousErrorHandler = XSetErrorHandler(TrapXError);
    sEarlierWindow = earlierWindow;
    XSync(mDisplay, False);
    sEarlierWindow = 0;
    sTrappedErrors = 0;
  }
  ~ScopedXErrorTrap()
  {
    XSync(mDisplay, False);
    XSetErrorHandler(sPreviousErrorHandler);
    sPreviousErrorHandler = nullptr;
    sTrapDisplay = nullptr;
  }
  ScopedXErrorTrap(const ScopedXErrorTrap&) = delete;
  ScopedXErrorTrap& operator=(const ScopedXErrorTrap&) = delete;

  /** Waits for the server's answer to everything sent so far; true when none of it failed. */
  bool Succeeded()
  {
    XSync(mDisplay, False);
    return sTrappedErrors == 0;
  }

private:
  Display* mDisplay;
};

IMouseMod ModFromState(unsigned int state, bool left, bool right)
{
  return IMouseMod(left, right, (state & ShiftMask) != 0, (state & ControlMask) != 0, (state & Mod1Mask) != 0);
}

// Keys are taken only while a value entry or menu is open; otherwise they go on to the host's window.
constexpr long kEventMask =
  ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | LeaveWindowMask | StructureNotifyMask;

constexpr unsigned int kLeftButton = Button1;
constexpr unsigned int kRightButton = Button3;
constexpr unsigned int kWheelUpButton = Button4;
constexpr unsigned int kWheelDownButton = Button5;
} // namespace

// The connection, the window and the pointer's history; exists while the window is open.
struct IGraphicsLinux::XState
{
  Display* display = nullptr;
  Window window = 0;
  Window parent = 0;
  bool windowDestroyed = false; // the host destroyed its window (and so ours) first
  // The drawn image reaches the window by XPutImage when the window's pixels have the image's layout (24- or
  // 32-bit true colour, the usual case), else through a Cairo surface on the window.
  GC gc = nullptr;
  bool putImage = false;
  int depth = 0;
  cairo_surface_t* windowSurface = nullptr;
  Cursor blankCursor = 0;
  ILinuxRunLoop* runLoop = nullptr;
  std::unique_ptr<XEventHandler> eventHandler;
  std::unique_ptr<FrameTimer> frameTimer;
  std::unique_ptr<IdleTimer> idleTimer;

  std::vector<IRECT> overlayDirty; // points
  std::vector<XRectangle> exposed; // device pixels

  unsigned int pressedButton = 0; // the button held since its press, 0 for none
  float lastX = 0.f;              // pointer position of the last press or drag, in points
  float lastY = 0.f;
  Time lastLeftPressTime = 0;
  int lastLeftPressX = 0; // pixels
  int lastLeftPressY = 0;
  bool lastLeftPressValid = false;
};

class IGraphicsLinux::XEventHandler : public ILinuxRunLoop::EventHandler
{
public:
  explicit XEventHandler(IGraphicsLinux& g) : mGraphics(g) {}
  void OnFDIsSet(int /*fd*/) override
  {
    mGraphics.ProcessXEvents();
    if (mGraphics.mX && !mGraphics.mX->exposed.empty())
      mGraphics.Paint();
  }

private:
  IGraphicsLinux& mGraphics;
};

class IGraphicsLinux::FrameTimer : public ILinuxRunLoop::TimerHandler
{
public:
  explicit FrameTimer(IGraphicsLinux& g) : mGraphics(g) {}
  void OnTimer() override { mGraphics.OnFrame(); }

private:
  IGraphicsLinux& mGraphics;
};

class IGraphicsLinux::IdleTimer : public ILinuxRunLoop::TimerHandler
{
public:
  explicit IdleTimer(IGraphicsLinux& g) : mGraphics(g) {}
  void OnTimer() override { mGraphics.OnIdleTimer(); }

private:
  IGraphicsLinux& mGraphics;
};

IGraphicsLinux::IGraphicsLinux(IGEditorDelegate& dlg, int w, int h, int fps, float scale)
: IGraphics(dlg, w, h, fps, scale, std::unique_ptr<IGraphicsBackend>(new IGraphicsCairo()))
{}

IGraphicsLinux::~IGraphicsLinux() { ClosePlatformWindow(); }

unsigned long IGraphicsLinux::GetWindowID() const { return mX ? mX->window : 0; }

void* IGraphicsLinux::OpenPlatformWindow(void* pParent)
{
  const auto* pParentWindow = static_cast<const ParentWindow*>(pParent);
  if (mX || !pParentWindow || !pParentWindow->windowID || !pParentWindow->pRunLoop)
    return nullptr;

  // A connection of the editor's own: the host's toolkit keeps its connection to itself.
  Display* pDisplay = XOpenDisplay(nullptr);
  if (!pDisplay)
    return nullptr;

  std::unique_ptr<XState> x(new XState());
  x->display = pDisplay;
  x->parent = static_cast<Window>(pParentWindow->windowID);
  x->runLoop = pParentWindow->pRunLoop;

  // X11 gives no scale per window: the editor is drawn at the scale its host reports, or at its drawing scale alone.
  SetScreenScale(GetHostScreenScale() > 0.f ? GetHostScreenScale() : 1.f);
  int pixelW = 0, pixelH = 0;
  WindowPixelSize(pixelW, pixelH);
  const unsigned int w = static_cast<unsigned int>(pixelW);
  const unsigned int h = static_cast<unsigned int>(pixelH);

  XWindowAttributes parentAttributes;
  bool created = false;
  {
    ScopedXErrorTrap trap(pDisplay);
    if (XGetWindowAttributes(pDisplay, x->parent, &parentAttributes))
    {
      XSetWindowAttributes attributes;
      attributes.background_pixmap = None; // the surface paints every pixel, so no flash of a background
      attributes.event_mask = kEventMask;
      x->window = XCreateWindow(pDisplay, x->parent, 0, 0, w, h, 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWBackPixmap | CWEventMask, &attributes);
      created = trap.Succeeded();
    }
  }
  if (!created)
  {
    XCloseDisplay(pDisplay);
    return nullptr;
  }

  // The XEmbed information that embedding hosts look for: protocol version 0, mapped.
  const Atom xembedInfo = XInternAtom(pDisplay, "_XEMBED_INFO", False);
  const long info[2] = {0, 1};
  XChangeProperty(pDisplay, x->window, xembedInfo, xembedInfo, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(info), 2);
  XMapWindow(pDisplay, x->window);

  const Visual* pVisual = parentAttributes.visual;
  x->depth = parentAttributes.depth;
  x->putImage = (x->depth == 24 || x->depth == 32) && pVisual->c_class == TrueColor && pVisual->red_mask == 0xFF0000 &&
                pVisual->green_mask == 0xFF00 && pVisual->blue_mask == 0xFF;
  if (x->putImage)
    x->gc = XCreateGC(pDisplay, x->window, 0, nullptr);
  else
    x->windowSurface =
      cairo_xlib_surface_create(pDisplay, x->window, parentAttributes.visual, static_cast<int>(w), static_cast<int>(h));
  mX = std::move(x);
  PlatformResize();

  mX->eventHandler.reset(new XEventHandler(*this));
  mX->frameTimer.reset(new FrameTimer(*this));
  mX->idleTimer.reset(new IdleTimer(*this));
  const int frameMs = std::max(1, 1000 / FPS());
  const bool registered = mX->runLoop->RegisterEventHandler(mX->eventHandler.get(), ConnectionNumber(pDisplay)) &&
                          mX->runLoop->RegisterTimer(mX->frameTimer.get(), frameMs) &&
                          mX->runLoop->RegisterTimer(mX->idleTimer.get(), kIdleTimerMs);
  if (!registered || (mX->windowSurface && cairo_surface_status(mX->windowSurface) != CAIRO_STATUS_SUCCESS))
  {
    ClosePlatformWindow();
    return nullptr;
  }
  XFlush(pDisplay);
  return reinterpret_cast<void*>(static_cast<uintptr_t>(mX->window));
}

void IGraphicsLinux::ClosePlatformWindow()
{
  mTextEntry = IPlatformTextEntry();
  mMenu = nullptr;
  mMenuHover = -1;
  if (!mX)
    return;

  mX->runLoop->UnregisterEventHandler(mX->eventHandler.get());
  mX->runLoop->UnregisterTimer(mX->frameTimer.get());
  mX->runLoop->UnregisterTimer(mX->idleTimer.get());

  Display* pDisplay = mX->display;
  {
    ScopedXErrorTrap trap(pDisplay, mX->window);
    if (mX->windowSurface)
      cairo_surface_destroy(mX->windowSurface);
    if (mX->gc)
      XFreeGC(pDisplay, mX->gc);
    // Events still queued are for a window that is going: only a sign that it is gone already matters.
    while (XPending(pDisplay))
    {
      XEvent event;
      XNextEvent(pDisplay, &event);
      if (event.type == DestroyNotify && event.xdestroywindow.window == mX->window)
        mX->windowDestroyed = true;
    }
    if (!mX->windowDestroyed)
      XDestroyWindow(pDisplay, mX->window);
    if (mX->blankCursor)
      XFreeCursor(pDisplay, mX->blankCursor);
    trap.Succeeded();
  }
  XCloseDisplay(pDisplay);
  mX.reset();
}

void IGraphicsLinux::WindowPixelSize(int& w, int& h) const
{
  const float s = GetBackingPixelScale();
  w = std::max(1, static_cast<int>(std::ceil(static_cast<float>(Width()) * s)));
  h = std::max(1, static_cast<int>(std::ceil(static_cast<float>(Height()) * s)));
}

void IGraphicsLinux::PlatformResize()
{
  int w = 0, h = 0;
  WindowPixelSize(w, h);
  GetBackend().SetTargetSize(w, h);
  if (mX && !mX->windowDestroyed)
  {
    XResizeWindow(mX->display, mX->window, static_cast<unsigned int>(w), static_cast<unsigned int>(h));
    if (mX->windowSurface)
      cairo_xlib_surface_set_size(mX->windowSurface, w, h);
    XFlush(mX->display);
  }
}

// Events

void IGraphicsLinux::ProcessXEvents()
{
  while (mX && XPending(mX->display))
  {
    XEvent event;
    XNextEvent(mX->display, &event);
    HandleXEvent(&event);
  }
}

void IGraphicsLinux::HandleXEvent(void* pXEvent)
{
  XEvent& event = *static_cast<XEvent*>(pXEvent);
  if (event.xany.window != mX->window)
    return;
  switch (event.type)
  {
    case Expose:
      mX->exposed.push_back(XRectangle{static_cast<short>(event.xexpose.x), static_cast<short>(event.xexpose.y),
                                       static_cast<unsigned short>(event.xexpose.width),
                                       static_cast<unsigned short>(event.xexpose.height)});
      break;
    case ButtonPress:
      OnButtonPress(pXEvent);
      break;
    case ButtonRelease:
      OnButtonRelease(pXEvent);
      break;
    case MotionNotify:
      OnMotion(pXEvent);
      break;
    case LeaveNotify:
      if (!mX->pressedButton)
        OnMouseOut();
      break;
    case KeyPress:
      OnKeyPress(pXEvent);
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window == mX->window)
        mX->windowDestroyed = true;
      break;
    default:
      break;
  }
}

void IGraphicsLinux::OnButtonPress(void* pXEvent)
{
  const XButtonEvent& e = static_cast<XEvent*>(pXEvent)->xbutton;
  const float scale = GetBackingPixelScale();
  const float x = static_cast<float>(e.x) / scale;
  const float y = static_cast<float>(e.y) / scale;

  if (e.button == kWheelUpButton || e.button == kWheelDownButton)
  {
    if (!mMenu && !mTextEntry.open)
      OnMouseWheel(x, y, ModFromState(e.state, false, false), e.button == kWheelUpButton ? 1.f : -1.f);
    return;
  }
  if (e.button != kLeftButton && e.button != kRightButton)
    return;

  // The surface's own menu and value entry take the click first; a click off the entry commits it.
  if (mMenu)
  {
    CloseMenu(e.button == kLeftButton ? MenuRowAt(x, y) : -1);
    return;
  }
  if (mTextEntry.open)
  {
    if (mTextEntry.bounds.Contains(x, y))
      return;
    const std::string str = mTextEntry.str;
    SetControlValueAfterTextEdit(str.c_str());
  }

  const bool left = e.button == kLeftButton;
  const IMouseMod mod = ModFromState(e.state, left, !left);
  bool doubleClick = false;
  if (left)
  {
    doubleClick = mX->lastLeftPressValid && e.time - mX->lastLeftPressTime <= kDoubleClickMs &&
                  std::abs(e.x - mX->lastLeftPressX) <= kDoubleClickDistancePx &&
                  std::abs(e.y - mX->lastLeftPressY) <= kDoubleClickDistancePx;
    // A third press starts a new pair.
    mX->lastLeftPressValid = !doubleClick;
    mX->lastLeftPressTime = e.time;
    mX->lastLeftPressX = e.x;
    mX->lastLeftPressY = e.y;
  }
  mX->pressedButton = e.button;
  mX->lastX = x;
  mX->lastY = y;
  if (doubleClick)
    OnMouseDblClick(x, y, mod);
  else
    OnMouseDown(x, y, mod);
}

void IGraphicsLinux::OnButtonRelease(void* pXEvent)
{
  const XButtonEvent& e = static_cast<XEvent*>(pXEvent)->xbutton;
  if (e.button != mX->pressedButton)
    return;
  mX->pressedButton = 0;
  const float scale = GetBackingPixelScale();
  OnMouseUp(static_cast<float>(e.x) / scale, static_cast<float>(e.y) / scale,
            ModFromState(e.state, e.button == kLeftButton, e.button == kRightButton));
}

void IGraphicsLinux::OnMotion(void* pXEvent)
{
  // Only the latest position of a run of moves matters; anything queued after them keeps its order.
  XEvent& event = *static_cast<XEvent*>(pXEvent);
  while (XEventsQueued(mX->display, QueuedAlready) > 0)
  {
    XEvent next;
    XPeekEvent(mX->display, &next);
    if (next.type != MotionNotify || next.xmotion.window != mX->window)
      break;
    XNextEvent(mX->display, &event);
  }
  const XMotionEvent& e = event.xmotion;
  const float scale = GetBackingPixelScale();
  const float x = static_cast<float>(e.x) / scale;
  const float y = static_cast<float>(e.y) / scale;

  if (mMenu)
  {
    const int hover = MenuRowAt(x, y);
    if (hover != mMenuHover)
    {
      mMenuHover = hover;
      MarkOverlayDirty(mMenuBounds);
    }
    return;
  }
  if (mX->pressedButton)
  {
    const float dX = x - mX->lastX;
    const float dY = y - mX->lastY;
    mX->lastX = x;
    mX->lastY = y;
    OnMouseDrag(x, y, dX, dY, ModFromState(e.state, (e.state & Button1Mask) != 0, (e.state & Button3Mask) != 0));
  }
  else
    OnMouseOver(x, y, ModFromState(e.state, false, false));
}

void IGraphicsLinux::OnKeyPress(void* pXEvent)
{
  XKeyEvent& e = static_cast<XEvent*>(pXEvent)->xkey;
  char chars[16] = {};
  KeySym keysym = NoSymbol;
  const int n = XLookupString(&e, chars, sizeof(chars) - 1, &keysym, nullptr);
  switch (keysym)
  {
    case XK_BackSpace:
    case XK_Delete:
      OnTextEntryKey(ETextEntryKey::Backspace);
      break;
    case XK_Return:
    case XK_KP_Enter:
      OnTextEntryKey(ETextEntryKey::Return);
      break;
    case XK_Escape:
      OnTextEntryKey(ETextEntryKey::Escape);
      break;
    default:
      for (int i = 0; i < n; ++i)
        OnTextEntryKey(ETextEntryKey::Character, chars[i]);
      break;
  }
}

bool IGraphicsLinux::OnTextEntryKey(ETextEntryKey key, char c)
{
  if (mMenu)
  {
    if (key == ETextEntryKey::Escape)
      CloseMenu(-1);
    return true;
  }
  if (!mTextEntry.open)
    return false;
  switch (key)
  {
    case ETextEntryKey::Character:
    {
      const IParam* pParam =
        mTextEntry.paramIdx > kNoParameter ? GetDelegate()->GetParam(mTextEntry.paramIdx) : nullptr;
      mTextEntry.Type(std::string(1, c).c_str(), pParam);
      MarkOverlayDirty(mTextEntry.bounds);
      break;
    }
    case ETextEntryKey::Backspace:
      mTextEntry.Backspace();
      MarkOverlayDirty(mTextEntry.bounds);
      break;
    case ETextEntryKey::Return:
    {
      const std::string str = mTextEntry.str;
      SetControlValueAfterTextEdit(str.c_str());
      break;
    }
    case ETextEntryKey::Escape:
      DismissTextEntry();
      break;
  }
  return true;
}

void IGraphicsLinux::SetKeyboardInput(bool take)
{
  if (!mX || mX->windowDestroyed)
    return;
  XSelectInput(mX->display, mX->window, take ? (kEventMask | KeyPressMask) : kEventMask);
  if (take)
  {
    ScopedXErrorTrap trap(mX->display); // refused while the window is not shown
    XSetInputFocus(mX->display, mX->window, RevertToParent, CurrentTime);
  }
  else
  {
    // The host's keys (transport, shortcuts) work again only when the focus goes back to it; left alone it
    // would stay on this window, which no longer reads keys. Focus that has moved elsewhere meanwhile stays.
    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus(mX->display, &focus, &revertTo);
    if (focus == mX->window)
    {
      ScopedXErrorTrap trap(mX->display); // refused while the parent is not shown
      XSetInputFocus(mX->display, mX->parent, RevertToParent, CurrentTime);
    }
  }
  XFlush(mX->display);
}

void IGraphicsLinux::HideMouseCursor(bool hide, bool lock)
{
  IGraphics::HideMouseCursor(hide, lock);
  if (!mX || mX->windowDestroyed)
    return;
  if (hide)
  {
    if (!mX->blankCursor)
    {
      const char empty[1] = {0};
      const Pixmap pixmap = XCreateBitmapFromData(mX->display, mX->window, empty, 1, 1);
      XColor black = {};
      mX->blankCursor = XCreatePixmapCursor(mX->display, pixmap, pixmap, &black, &black, 0, 0);
      XFreePixmap(mX->display, pixmap);
    }
    XDefineCursor(mX->display, mX->window, mX->blankCursor);
  }
  else
    XUndefineCursor(mX->display, mX->window);
  XFlush(mX->display);
}

// Drawing

void IGraphicsLinux::OnFrame()
{
  if (!mX)
    return;
  ProcessXEvents(); // those that Xlib read while waiting for a reply, which wake no event handler
  if (!mX)
    return;
  GetDelegate()->ProcessParamChangesForUI();
  Paint();
}

void IGraphicsLinux::MarkOverlayDirty(const IRECT& bounds)
{
  if (mX)
    mX->overlayDirty.push_back(bounds);
}

void IGraphicsLinux::Paint()
{
  if (!mX || mX->windowDestroyed || !WindowIsOpen())
    return;
  IRECTList rects;
  IsDirty(rects);
  for (const IRECT& r : mX->overlayDirty)
    rects.push_back(r.GetPixelAlignedOut(GetBackingPixelScale()));
  mX->overlayDirty.clear();
  if (rects.empty() && mX->exposed.empty())
    return;
  if (!rects.empty())
  {
    Draw(rects);
    DrawOverlay();
  }

  // The regions to show, in whole device pixels.
  std::vector<XRectangle> regions;
  const double s = GetBackingPixelScale();
  for (const IRECT& r : rects)
  {
    const double l = std::floor(r.L * s), t = std::floor(r.T * s);
    regions.push_back(XRectangle{static_cast<short>(l), static_cast<short>(t),
                                 static_cast<unsigned short>(std::ceil(r.R * s) - l),
                                 static_cast<unsigned short>(std::ceil(r.B * s) - t)});
  }
  regions.insert(regions.end(), mX->exposed.begin(), mX->exposed.end());
  mX->exposed.clear();
  CopyToWindow(regions.data(), static_cast<int>(regions.size()));
}

void IGraphicsLinux::CopyToWindow(const void* pRegions, int nRegions)
{
  cairo_t* pImageContext = static_cast<IGraphicsCairo&>(GetBackend()).GetContext();
  if (!pImageContext)
    return;
  cairo_surface_t* pImage = cairo_get_target(pImageContext);
  cairo_surface_flush(pImage);
  const int imageW = cairo_image_surface_get_width(pImage);
  const int imageH = cairo_image_surface_get_height(pImage);
  const auto* regions = static_cast<const XRectangle*>(pRegions);

  if (mX->putImage)
  {
    // The image's 32-bit pixels in the machine's byte order; Xlib converts them if the server's order differs.
    XImage image = {};
    image.width = imageW;
    image.height = imageH;
    image.format = ZPixmap;
    image.data = reinterpret_cast<char*>(cairo_image_surface_get_data(pImage));
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    image.byte_order = LSBFirst;
    image.bitmap_bit_order = LSBFirst;
#else
    image.byte_order = MSBFirst;
    image.bitmap_bit_order = MSBFirst;
#endif
    image.bitmap_unit = 32;
    image.bitmap_pad = 32;
    image.depth = mX->depth;
    image.bytes_per_line = cairo_image_surface_get_stride(pImage);
    image.bits_per_pixel = 32;
    image.red_mask = 0xFF0000;
    image.green_mask = 0xFF00;
    image.blue_mask = 0xFF;
    if (!image.data || !XInitImage(&image))
      return;
    for (int i = 0; i < nRegions; ++i)
    {
      const int l = std::max(0, static_cast<int>(regions[i].x));
      const int t = std::max(0, static_cast<int>(regions[i].y));
      const int r = std::min(imageW, regions[i].x + static_cast<int>(regions[i].width));
      const int b = std::min(imageH, regions[i].y + static_cast<int>(regions[i].height));
      if (r > l && b > t)
        XPutImage(mX->display, mX->window, mX->gc, &image, l, t, l, t, static_cast<unsigned>(r - l),
                  static_cast<unsigned>(b - t));
    }
  }
  else
  {
    cairo_t* cr = cairo_create(mX->windowSurface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, pImage, 0, 0);
    for (int i = 0; i < nRegions; ++i)
      cairo_rectangle(cr, regions[i].x, regions[i].y, regions[i].width, regions[i].height);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(mX->windowSurface);
  }
  XFlush(mX->display);
}

void IGraphicsLinux::DrawOverlay()
{
  IGraphicsBackend& backend = GetBackend();
  if (mTextEntry.open)
  {
    const IRECT& b = mTextEntry.bounds;
    backend.PushClip(b);
    FillRect(kFrameColor, b);
    FillRect(mTextEntry.text.mTextEntryBGColor, b.GetPadded(-1.f));
    IText style = mTextEntry.text;
    style.mFGColor = mTextEntry.text.mTextEntryFGColor;
    IRECT textBounds = b;
    MeasureText(style, mTextEntry.str.c_str(), textBounds);
    if (mTextEntry.selected && !mTextEntry.str.empty())
      FillRect(kSelectionColor, IRECT(textBounds.L, b.T + 2.f, textBounds.R, b.B - 2.f));
    DrawText(style, mTextEntry.str.c_str(), b);
    if (!mTextEntry.selected) // the caret, after the last character
    {
      const float caretX = mTextEntry.str.empty() ? b.MW() : textBounds.R + 0.5f;
      FillRect(style.mFGColor, IRECT(caretX, b.T + 2.f, caretX + 1.f, b.B - 2.f));
    }
    backend.PopClip();
  }
  if (mMenu)
  {
    backend.PushClip(mMenuBounds);
    FillRect(kFrameColor, mMenuBounds);
    FillRect(kMenuBackground, mMenuBounds.GetPadded(-1.f));
    const IText text(kMenuTextSize, kMenuText, nullptr, EAlign::Near, EVAlign::Middle);
    for (int i = 0; i < mMenu->NItems(); ++i)
    {
      const IPopupMenu::Item* pItem = mMenu->GetItem(i);
      const IRECT row = MenuRowRect(i);
      if (i == mMenuHover && pItem->mEnabled)
        FillRect(kMenuHighlight, row);
      if (pItem->mChecked)
      {
        const float cy = row.MH();
        FillRect(kMenuText, IRECT(row.L + 3.f, cy - 2.5f, row.L + 8.f, cy + 2.5f));
      }
      IText itemText = text;
      itemText.mFGColor = pItem->mEnabled ? kMenuText : kMenuDisabledText;
      DrawText(itemText, pItem->mText.c_str(), IRECT(row.L + kMenuCheckColumn, row.T, row.R - kMenuTextInset, row.B));
    }
    backend.PopClip();
  }
}

// Value entry and menu

void IGraphicsLinux::CreatePlatformTextEntry(int paramIdx, const IText& text, const IRECT& bounds, int length,
                                             const char* str)
{
  mTextEntry.Open(paramIdx, text, bounds, length, str);
  MarkOverlayDirty(bounds);
  SetKeyboardInput(true);
}

void IGraphicsLinux::RemovePlatformTextEntry()
{
  if (!mTextEntry.open)
    return;
  MarkOverlayDirty(mTextEntry.bounds);
  mTextEntry = IPlatformTextEntry();
  SetKeyboardInput(false);
}

void IGraphicsLinux::CreatePlatformPopupMenu(IPopupMenu& menu, const IRECT& bounds)
{
  if (mMenu)
    CloseMenu(-1);
  if (menu.NItems() == 0)
  {
    menu.SetChosenItemIdx(-1);
    SetControlValueAfterPopupMenu(&menu);
    return;
  }
  // Below the control (or at the click), as wide as the longest item, kept inside the surface.
  const IText text(kMenuTextSize, kMenuText, nullptr, EAlign::Near, EVAlign::Middle);
  float width = 0.f;
  for (int i = 0; i < menu.NItems(); ++i)
  {
    IRECT measured;
    width = std::max(width, MeasureText(text, menu.GetItem(i)->mText.c_str(), measured));
  }
  width += kMenuCheckColumn + kMenuTextInset + 2.f;
  const float height = kMenuRowHeight * static_cast<float>(menu.NItems()) + 2.f;
  const IRECT surface = GetBounds();
  const float l = std::max(surface.L, std::min(bounds.L, surface.R - width));
  const float t = std::max(surface.T, std::min(bounds.B, surface.B - height));
  mMenuBounds = IRECT(l, t, l + width, t + height);
  mMenu = &menu;
  mMenuHover = -1;
  MarkOverlayDirty(mMenuBounds);
  SetKeyboardInput(true);
}

IRECT IGraphicsLinux::MenuRowRect(int idx) const
{
  const float t = mMenuBounds.T + 1.f + kMenuRowHeight * static_cast<float>(idx);
  return IRECT(mMenuBounds.L + 1.f, t, mMenuBounds.R - 1.f, t + kMenuRowHeight);
}

int IGraphicsLinux::MenuRowAt(float x, float y) const
{
  if (!mMenu)
    return -1;
  for (int i = 0; i < mMenu->NItems(); ++i)
  {
    if (MenuRowRect(i).Contains(x, y))
      return mMenu->GetItem(i)->mEnabled ? i : -1;
  }
  return -1;
}

void IGraphicsLinux::CloseMenu(int chosenIdx)
{
  IPopupMenu* pMenu = mMenu;
  if (!pMenu)
    return;
  mMenu = nullptr;
  mMenuHover = -1;
  MarkOverlayDirty(mMenuBounds);
  SetKeyboardInput(false);
  pMenu->SetChosenItemIdx(chosenIdx);
  SetControlValueAfterPopupMenu(pMenu);
}

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
