// A surface without a window: it draws into an image (Cairo) that can be read pixel by pixel or written as
// a PNG. Its value entry and menus stand in for the native ones and are driven by calls, so tests and tools
// can use the editor exactly as a user would, without a display.
#pragma once

#include <string>
#include <vector>

#include "IGraphics.h"
#include "IPlatformTextEntry.h"

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

class IGraphicsOffscreen : public IGraphics
{
public:
  IGraphicsOffscreen(IGEditorDelegate& dlg, int w, int h, int fps = DEFAULT_FPS, float scale = 1.f);

  /** The display's scale that the next opening reads (and that an open surface changes to at once). */
  void SetPlatformScreenScale(float scale);

  /** Redraws everything now (as a window that is exposed); returns false while no window is open. */
  bool RenderAll();
  /** A device pixel of the image, not premultiplied. */
  IColor GetPixel(int x, int y) const { return GetBackend().GetPixel(x, y); }
  bool WritePNG(const char* path) const { return GetBackend().WritePNG(path); }

  // The value entry, as a native text field would behave (see IPlatformTextEntry).
  using TextEntry = IPlatformTextEntry;
  const TextEntry& GetTextEntry() const { return mTextEntry; }
  /** Types characters into the open entry; returns how many were accepted. */
  int TypeIntoTextEntry(const char* chars);
  void BackspaceTextEntry();
  /** Return key: commits the entry's text. */
  void CommitTextEntry();
  /** Escape key: closes the entry without a change. */
  void EscapeTextEntry();

  /** The texts drawn by the last RenderAll, in drawing order, with the opacity they were drawn at. */
  struct DrawnText
  {
    std::string str;
    IRECT bounds;
    IText text;
    float weight;
  };
  const std::vector<DrawnText>& GetDrawnTexts() const { return mDrawnTexts; }
  void DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* pBlend = nullptr) override;

  /** The menu on screen, or null. */
  const IPopupMenu* GetOpenPopupMenu() const { return mOpenMenu; }
  /** Chooses an item of the open menu (-1 dismisses it). */
  void ChoosePopupMenuItem(int idx);

protected:
  void* OpenPlatformWindow(void* pParent) override;
  void ClosePlatformWindow() override;
  void PlatformResize() override;
  void CreatePlatformTextEntry(int paramIdx, const IText& text, const IRECT& bounds, int length,
                               const char* str) override;
  void RemovePlatformTextEntry() override;
  void CreatePlatformPopupMenu(IPopupMenu& menu, const IRECT& bounds) override;

private:
  float mPlatformScreenScale = 1.f;
  TextEntry mTextEntry;
  IPopupMenu* mOpenMenu = nullptr;
  bool mRecordTexts = false;
  std::vector<DrawnText> mDrawnTexts;
};

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
