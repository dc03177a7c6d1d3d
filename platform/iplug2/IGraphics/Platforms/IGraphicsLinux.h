// The editor's surface in an X11 window on Linux. The window is a child of the host's window; the surface
// draws with the Cairo back-end into an image and copies the regions that changed into the window. Mouse
// and key events of the window become the surface's events. Everything runs on the host's user-interface
// thread, driven by the host's run loop: an event handler on the X connection, a timer per frame and the
// framework's 20 ms idle timer. The surface starts no thread of its own.
//
// The value entry and menus are drawn inside the window by the surface itself, above the controls.
#pragma once

#include <memory>

#include "IGraphics.h"
#include "ILinuxRunLoop.h"
#include "IPlatformTextEntry.h"

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

class IGraphicsLinux : public IGraphics
{
public:
  /** What OpenWindow takes on Linux: the host's X11 window to open in and the host's run loop, which must
   *  stay valid until the window is closed. OpenWindow returns null when either is missing, the display
   *  cannot be reached or the window is not there. */
  struct ParentWindow
  {
    unsigned long windowID = 0; // an X11 Window
    ILinuxRunLoop* pRunLoop = nullptr;
  };

  /** Two presses of the left button count as a double-click when the second follows within this time
   *  and this distance of the first (X11 reports single presses only). */
  static constexpr unsigned long kDoubleClickMs = 400;
  static constexpr int kDoubleClickDistancePx = 4;
  static constexpr int kIdleTimerMs = 20;

  IGraphicsLinux(IGEditorDelegate& dlg, int w, int h, int fps = DEFAULT_FPS, float scale = 1.f);
  ~IGraphicsLinux() override;

  /** The editor's own X11 window; 0 while closed. */
  unsigned long GetWindowID() const;

  /** Keys for the value entry or a menu, as a host forwards them (a VST3 view's onKeyDown) when it keeps the
   *  keyboard focus itself. */
  enum class ETextEntryKey
  {
    Character,
    Backspace,
    Return,
    Escape
  };
  /** Returns true when an open value entry or menu took the key. */
  bool OnTextEntryKey(ETextEntryKey key, char c = 0);

  /** The value entry on screen (open is false when there is none). */
  const IPlatformTextEntry& GetTextEntry() const { return mTextEntry; }
  /** The menu on screen, or null. */
  const IPopupMenu* GetOpenPopupMenu() const { return mMenu; }

  void HideMouseCursor(bool hide = true, bool lock = true) override;

protected:
  void* OpenPlatformWindow(void* pParent) override;
  void ClosePlatformWindow() override;
  void PlatformResize() override;
  void CreatePlatformTextEntry(int paramIdx, const IText& text, const IRECT& bounds, int length,
                               const char* str) override;
  void RemovePlatformTextEntry() override;
  void CreatePlatformPopupMenu(IPopupMenu& menu, const IRECT& bounds) override;

private:
  struct XState;
  class XEventHandler;
  class FrameTimer;
  class IdleTimer;

  /** The window's size in pixels: the size in points at the drawing scale times the screen scale, rounded up. */
  void WindowPixelSize(int& w, int& h) const;
  /** Handles the events the X connection holds. */
  void ProcessXEvents();
  void HandleXEvent(void* pXEvent);
  void OnButtonPress(void* pXEvent);
  void OnButtonRelease(void* pXEvent);
  void OnMotion(void* pXEvent);
  void OnKeyPress(void* pXEvent);
  /** One frame: parameter changes from other threads, then the dirty regions are drawn and shown. */
  void OnFrame();
  /** Draws what is dirty and copies it, and any exposed part of the window, to the window. */
  void Paint();
  /** Copies regions (XRectangle, device pixels) of the drawn image to the window. */
  void CopyToWindow(const void* pRegions, int nRegions);
  void DrawOverlay();
  void MarkOverlayDirty(const IRECT& bounds);
  /** Takes the keyboard focus and key events while a value entry or menu is open; afterwards gives the focus
   *  back to the parent (the host's window), when this window still has it. */
  void SetKeyboardInput(bool take);

  // The menu drawn by the surface.
  IRECT MenuRowRect(int idx) const;
  int MenuRowAt(float x, float y) const;
  void CloseMenu(int chosenIdx);

  std::unique_ptr<XState> mX;
  IPlatformTextEntry mTextEntry;
  IPopupMenu* mMenu = nullptr;
  IRECT mMenuBounds;
  int mMenuHover = -1;
};

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
