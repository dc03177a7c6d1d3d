// The editor's surface on Windows, drawn by the GDI+ back-end. Opened inside the host's window it is a child window
// that shows the back-end's image, redrawn by a timer at the surface's frame rate, with a native edit field as value
// entry and native menus. Opened without a parent window it draws off-screen into the same image, for checks and
// snapshots. Everything runs on the user-interface thread (the thread that opens it).
#pragma once

#include <string>

#include "IGraphics.h"

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

class IGraphicsGDIPlus;

class IGraphicsWin : public IGraphics
{
public:
  IGraphicsWin(IGEditorDelegate& dlg, int w, int h, int fps = DEFAULT_FPS, float scale = 1.f);
  ~IGraphicsWin() override;

  /** The screen scale of a surface opened off-screen (a window takes its screen's). Applies at once when open. */
  void SetOffscreenScreenScale(float scale);

  /** Draws everything into the image now, as when the window is exposed; false while closed. */
  bool RenderAll();
  /** A device pixel of the image, not premultiplied. */
  IColor GetPixel(int x, int y) const { return GetBackend().GetPixel(x, y); }
  bool WritePNG(const char* path) const { return GetBackend().WritePNG(path); }

  /** The window (an HWND, usually the host's) that takes the keyboard focus back when a value entry closes while it
   *  has the focus; null (the default) leaves the focus where the system puts it. */
  void SetFocusReturnWindow(void* hWnd) { mFocusReturnWindow = hWnd; }

  /** The child window (an HWND), or null while closed or off-screen. */
  void* GetWindowHandle() const { return mHWND; }

  /** The value entry being shown: what it edits, where, in which style, and the height of its font in pixels (the
   *  style's size times the drawing scale and the screen scale, truncated). */
  struct TextEntry
  {
    bool open = false;
    int paramIdx = kNoParameter;
    IRECT bounds;
    IText text;
    int maxLength = 0;
    int fontHeightPixels = 0;
    std::string str;
  };
  const TextEntry& GetTextEntry() const { return mTextEntry; }
  /** Return in the entry: the text (the edit field's, or `str` off-screen when given) is read as the new value. */
  void CommitTextEntry(const char* str = nullptr);
  /** Escape in the entry: it closes without a change. */
  void EscapeTextEntry() { DismissTextEntry(); }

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
  struct Native; // the window, the edit field and their system objects

  IGraphicsGDIPlus& GetGDIPlus() const;
  /** Copies the image to a device context (an HDC) at its top-left corner. */
  void Present(void* pDC) const;
  void PixelSize(int& w, int& h) const;

  void* mHWND = nullptr;
  void* mFocusReturnWindow = nullptr;
  Native* mNative = nullptr;
  float mOffscreenScreenScale = 1.f;
  TextEntry mTextEntry;
  bool mCursorHiddenBySystem = false;
};

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
