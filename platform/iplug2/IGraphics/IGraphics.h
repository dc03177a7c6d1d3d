// The editor's drawing surface: it owns the controls, finds and caches images and fonts, dispatches mouse
// events, prompts for values and redraws dirty controls on its frame timer. A platform class derives from it
// (a window of the host's, or the off-screen image of Platforms/IGraphicsOffscreen) and draws through a
// back-end of Drawing/. Everything here runs on the user-interface thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "IControl.h"
#include "IGraphicsBackend.h"
#include "IGraphicsPopupMenu.h"
#include "IGraphicsStructs.h"
#include "IPlugPaths.h"

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

class IGEditorDelegate;
class ICornerResizerControl;

class IGraphics
{
public:
  /** w x h points, redrawn fps times a second at drawing scale `scale`. */
  IGraphics(IGEditorDelegate& dlg, int w, int h, int fps, float scale, std::unique_ptr<IGraphicsBackend> pBackend);
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;
  virtual ~IGraphics();

  // Window. OpenWindow sets up the platform window and drawing target, reads the screen's scale, runs the
  // delegate's layout and brings every control up to date with the parameters. It returns the platform's
  // view; when a parent was given and the platform returns none, it could not make its window there, and the
  // surface stays closed.
  void* OpenWindow(void* pParent);
  void CloseWindow();
  bool WindowIsOpen() const { return mWindowOpen; }

  // Size and scale.
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  IRECT GetBounds() const { return IRECT(0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight)); }
  int FPS() const { return mFPS; }
  float GetDrawScale() const { return mDrawScale; }
  /** The display's own scale (2 on a high-density screen). */
  float GetScreenScale() const { return mScreenScale; }
  /** The smallest whole number not below the screen's scale: which image variant to look for first. */
  int GetRoundedScreenScale() const;
  /** Device pixels per point. */
  float GetBackingPixelScale() const { return mDrawScale * mScreenScale; }
  int WindowWidth() const;
  int WindowHeight() const;
  /** Sets size and drawing scale; the scale is clamped to the scale limits. Controls are told to rescale. */
  void Resize(int w, int h, float scale);
  /** The screen scale that a host reports for the window the surface opens in (a VST3 host's content scale
   *  factor), for platforms that cannot learn it from the window; 0 (the default) leaves it to the platform. A
   *  window surface opens at this scale and takes a new one at once; images are chosen for it. */
  void SetHostScreenScale(float scale);
  float GetHostScreenScale() const { return mHostScreenScale; }
  /** The size of the drawing target in device pixels: the window's size on screen while open. */
  int PixelWidth() const { return mBackend->GetTargetWidth(); }
  int PixelHeight() const { return mBackend->GetTargetHeight(); }
  /** Limits of the drawing scale; a new surface allows half to twice its initial scale. */
  void SetScaleConstraints(float lo, float hi);
  float GetMinScale() const { return mMinScale; }
  float GetMaxScale() const { return mMaxScale; }

  // Resources.
  void SetBundleID(const char* bundleID) { mBundleID.Set(bundleID); }
  const char* GetBundleID() const { return mBundleID.Get(); }
  void SetSharedResourcesSubPath(const char* path) { mSharedResourcesSubPath.Set(path); }
  const char* GetSharedResourcesSubPath() const { return mSharedResourcesSubPath.Get(); }
  void SetWinModuleHandle(void* pInstance) { mWinModuleHandle = pInstance; }
  void* GetWinModuleHandle() const { return mWinModuleHandle; }

  /** Loads an image of nStates frames. targetScale 0 means the rounded screen scale. The variants are searched
   *  (see SearchImageResource) unless the cache holds the name at the target scale; the image found is cached
   *  under the name and its own scale, and measures its pixel size divided by that scale, in points.
   *  A name found nowhere, or not decodable, gives an empty bitmap. */
  IBitmap LoadBitmap(const char* fileNameOrResID, int nStates = 1, bool framesAreHorizontal = false,
                     int targetScale = 0);
  /** The same image at the variant for the current screen scale. */
  IBitmap GetScaledBitmap(const IBitmap& src);
  /** Tries the names of the image's variants in the order targetScale, then 3, 2, 1 (leaving out targetScale);
   *  the name for scale s > 1 is "<stem>@<s>x<.ext>". Sets result and sourceScale when found. */
  EResourceLocation SearchImageResource(const char* name, const char* type, WDL_String& result, int targetScale,
                                        int& sourceScale);
  /** Registers a TrueType font under fontID; false when it is found nowhere or cannot be read. */
  bool LoadFont(const char* fontID, const char* fileNameOrResID);

  // Controls.
  /** Puts a one-frame image control, bound to nothing, at position 0 of the control list. */
  void AttachBackground(const char* fileName);
  /** Takes ownership of the control and appends it to the control list. */
  IControl* AttachControl(IControl* pControl, int ctrlTag = kNoTag, const char* group = "");
  /** A resize handle in the lower-right corner, size points square on screen; kept outside the control list,
   *  hit-tested before and drawn above every control. */
  void AttachCornerResizer(EUIResizerMode sizeMode = EUIResizerMode::Scale, bool layoutOnResize = false,
                           const IColor& color = COLOR_TRANSLUCENT, const IColor& mouseOverColor = COLOR_BLACK,
                           const IColor& dragColor = COLOR_BLACK, float size = 20.f);
  void AttachCornerResizer(ICornerResizerControl* pControl, EUIResizerMode sizeMode = EUIResizerMode::Scale,
                           bool layoutOnResize = false);
  ICornerResizerControl* GetCornerResizer() const { return mCornerResizer.get(); }
  EUIResizerMode GetResizerMode() const { return mResizerMode; }
  bool GetLayoutOnResize() const { return mLayoutOnResize; }
  bool GetResizingInProcess() const { return mResizingInProcess; }

  int NControls() const { return static_cast<int>(mControls.size()); }
  IControl* GetControl(int idx) const;
  IControl* GetBackgroundControl() const { return GetControl(0); }
  void RemoveAllControls();
  void ForAllControls(const std::function<void(IControl&)>& func);
  /** Calls func for every control with a value slot bound to paramIdx. */
  void ForControlWithParam(int paramIdx, const std::function<void(IControl&)>& func);
  /** Disables (or enables) every control bound to paramIdx. */
  void DisableControl(int paramIdx, bool disable);
  void SetAllControlsDirty();
  /** After an edit of one control, the other controls bound to the same parameter take the value. */
  void UpdatePeers(IControl* pCaller, int callerValIdx);

  /** Hover handling: off on a new surface. */
  void EnableMouseOver(bool enable) { mEnableMouseOver = enable; }
  bool MouseOverEnabled() const { return mEnableMouseOver; }

  // Drawing, for controls' Draw.
  /** Draws frame `frame` (1-based, clamped into 1..N) of the film strip into bounds. */
  void DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int frame = 1, const IBlend* pBlend = nullptr);
  /** Draws the part of the image starting at (srcX, srcY) points into bounds. */
  virtual void DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int srcX, int srcY, const IBlend* pBlend);
  virtual void DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* pBlend = nullptr);
  float MeasureText(const IText& text, const char* str, IRECT& bounds);
  void FillRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend = nullptr);

  // Frames.
  /** The frame timer's work: takes in parameter changes made on other threads, then redraws what is dirty.
   *  Returns true when something was drawn. The platform calls it FPS() times a second. */
  bool OnFrameTimer();
  /** The framework's idle work, which the platform runs every 20 ms while the editor is open
   *  (e.g. host parameter updates queued for the editor). */
  void OnIdleTimer();
  /** Collects the regions of dirty controls (each control's bounds widened by CONTROL_CLIP_PADDING and rounded
   *  out to device pixels) and marks the controls clean. */
  bool IsDirty(IRECTList& rects);
  void Draw(const IRECTList& rects);
  /** The region a control draws in. */
  IRECT GetControlClipRect(const IControl& control) const;

  // Mouse events from the platform, in points.
  void OnMouseDown(float x, float y, const IMouseMod& mod);
  void OnMouseUp(float x, float y, const IMouseMod& mod);
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
  void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  /** A move without a button pressed; returns true when a control (or the handle) is under the pointer. */
  bool OnMouseOver(float x, float y, const IMouseMod& mod);
  void OnMouseOut();
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d);
  void ReleaseMouseCapture();
  IControl* GetCapturedControl() const { return mMouseCapture; }
  IControl* GetMouseOverControl() const { return mMouseOver; }
  /** The topmost shown, enabled control under the pointer that takes the mouse; for hover, never position 0. */
  IControl* GetMouseControl(float x, float y, bool mouseOver) const;
  virtual void HideMouseCursor(bool hide = true, bool lock = true);
  bool IsCursorHidden() const { return mCursorHidden; }

  // Value prompts.
  /** A menu of the parameter's display texts, or a value entry showing its display text without the unit. */
  void PromptUserInput(IControl& control, const IRECT& bounds, int valIdx = 0);
  void CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds, const char* str, int valIdx = 0);
  void CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& bounds, int valIdx = 0);
  /** The entry was committed: the text is read in the parameter's display units, rounded to the step for a
   *  stepped parameter, clamped, and sent as an edit if it changes the value. An empty text changes nothing. */
  void SetControlValueAfterTextEdit(const char* str);
  /** The entry was closed without committing. */
  void DismissTextEntry();
  void SetControlValueAfterPopupMenu(IPopupMenu* pMenu);
  IControl* GetControlInTextEntry() const { return mInTextEntry; }
  /** What a value entry lets the user type for the parameter: digits, signs and, for a continuous parameter,
   *  the decimal point. */
  static bool TextEntryAcceptsChar(const IParam* pParam, char c);

  IGEditorDelegate* GetDelegate() const { return &mDelegate; }
  IGraphicsBackend& GetBackend() const { return *mBackend; }

protected:
  // Platform hooks.
  /** Creates the window inside pParent (or, without a parent, only the drawing target) and sets the screen
   *  scale; returns the platform's view, null when no window could be made in the parent. */
  virtual void* OpenPlatformWindow(void* pParent) = 0;
  virtual void ClosePlatformWindow() = 0;
  /** The size in device pixels changed. */
  virtual void PlatformResize() {}
  virtual void CreatePlatformTextEntry(int paramIdx, const IText& text, const IRECT& bounds, int length,
                                       const char* str) = 0;
  virtual void RemovePlatformTextEntry() {}
  /** Shows the menu; the platform reports the choice through SetControlValueAfterPopupMenu. */
  virtual void CreatePlatformPopupMenu(IPopupMenu& menu, const IRECT& bounds) = 0;

  void SetScreenScale(float scale);

private:
  struct CachedBitmap
  {
    WDL_String name;
    int scale;
    std::unique_ptr<APIBitmap> bitmap;
  };

  APIBitmap* FindCachedBitmap(const char* name, int scale) const;
  void PopupContextMenuForParam(IControl& control, int paramIdx, float x, float y);
  void BeginGesture(IControl& control);
  void EndGesture();
  void OnDragResize(float x, float y);
  /** Tells every control and the handle that the scale changed, and redraws everything. */
  void RescaleControls();

  IGEditorDelegate& mDelegate;
  std::unique_ptr<IGraphicsBackend> mBackend;
  std::vector<CachedBitmap> mBitmapCache;
  std::vector<std::unique_ptr<IControl>> mControls;
  std::unique_ptr<ICornerResizerControl> mCornerResizer;

  int mWidth;
  int mHeight;
  int mFPS;
  float mDrawScale;
  float mScreenScale = 1.f;
  float mHostScreenScale = 0.f;
  float mMinScale;
  float mMaxScale;
  bool mWindowOpen = false;
  bool mFullRedraw = true;

  WDL_String mBundleID;
  WDL_String mSharedResourcesSubPath;
  void* mWinModuleHandle = nullptr;

  EUIResizerMode mResizerMode = EUIResizerMode::Scale;
  bool mLayoutOnResize = false;
  bool mResizingInProcess = false;
  float mMouseDownX = 0.f;
  float mMouseDownY = 0.f;

  bool mEnableMouseOver = false;
  bool mCursorHidden = false;
  IControl* mMouseCapture = nullptr;
  IControl* mMouseOver = nullptr;
  std::vector<int> mGestureParams;

  IControl* mInTextEntry = nullptr;
  int mTextEntryValIdx = kNoValIdx;
  IControl* mInPopupMenu = nullptr;
  IControl* mInContextMenu = nullptr;
  int mPopupMenuValIdx = kNoValIdx;
  IPopupMenu mPromptPopupMenu;
  IPopupMenu mContextMenu;
};

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
