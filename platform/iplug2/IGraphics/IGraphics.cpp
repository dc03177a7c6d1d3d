/*
 * Runs the drawing surface. It owns the controls, a corner resizer kept outside the control list,
 * a bitmap cache and a backend that does the actual drawing and loading. OpenWindow asks the
 * delegate for the layout and the current parameter values. Each frame tick then drains the
 * delegate's pending updates, collects dirty rectangles and redraws the controls that intersect
 * them. Mouse input goes to a captured control, and gestures wrap each edit so the delegate can
 * report begin and end for every parameter involved. Text entry, popup and context menus each
 * record the control that opened them until their result comes back.
 */
#include "IGraphics.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "ICornerResizerControl.h"
#include "IGEditorDelegate.h"
#if defined(OS_WIN)
  #include "IPlugWinResources.h"
#endif

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

// IBitmap

IBitmap::IBitmap(APIBitmap* pAPIBitmap, int n, bool framesAreHorizontal, const char* name)
: mAPIBitmap(pAPIBitmap), mResourceName(name), mN(pAPIBitmap ? std::max(n, 1) : 0),
  mFramesAreHorizontal(framesAreHorizontal)
{
  // Without an API bitmap the size stays as declared and the frame count is 0.
  if (pAPIBitmap)
  {
    // Truncated: a 59-pixel image at scale 2 is 29 points wide.
    mW = static_cast<int>(static_cast<float>(pAPIBitmap->GetWidth()) / pAPIBitmap->GetScale());
    mH = static_cast<int>(static_cast<float>(pAPIBitmap->GetHeight()) / pAPIBitmap->GetScale());
  }
}

// A bitmap without an API bitmap counts as scale 1.
float IBitmap::GetScale() const { return mAPIBitmap ? mAPIBitmap->GetScale() : 1.f; }

namespace {
// The bytes of a resource found inside the plug-in's own library, in place; only Windows finds resources there.
const void* WinResourceBytes(const char* resourceName, const char* type, int& size, void* pHInstance)
{
#if defined(OS_WIN)
  // LoadWinResource also fills size.
  return LoadWinResource(resourceName, type, size, pHInstance);
#else
  (void)resourceName;
  (void)type;
  (void)pHInstance;
  // Other platforms report zero bytes and null, so callers treat the resource as missing.
  size = 0;
  return nullptr;
#endif
}

// "Knob.png" -> "Knob" and ".png"
void SplitFileName(const char* name, std::string& stem, std::string& dotExt)
{
  // A null name gives an empty stem and extension.
  const std::string s = name ? name : "";
  const size_t slash = s.find_last_of('/');
  const size_t dot = s.find_last_of('.');
  // A dot that comes before the last slash belongs to a directory: "dir.v2/Knob" keeps the whole
  // string as stem and has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
  {
    stem = s;
    dotExt.clear();
  }
  else
  {
    // "a/Knob.png" gives stem "a/Knob" and extension ".png".
    stem = s.substr(0, dot);
    dotExt = s.substr(dot);
  }
}
} // namespace

// IGraphics

IGraphics::IGraphics(IGEditorDelegate& dlg, int w, int h, int fps, float scale,
                     std::unique_ptr<IGraphicsBackend> pBackend)
: mDelegate(dlg), mBackend(std::move(pBackend)), mWidth(w), mHeight(h), mFPS(fps > 0 ? fps : DEFAULT_FPS),
  mDrawScale(scale > 0.f ? scale : 1.f), mMinScale(mDrawScale * DEFAULT_MIN_SCALE_RATIO),
  mMaxScale(mDrawScale * DEFAULT_MAX_SCALE_RATIO)
{}

IGraphics::~IGraphics()
{
  // Gestures end before the controls go, so the delegate gets an end for every begin.
  EndGesture();
  RemoveAllControls();
  // The resizer is not in mControls, so it is released separately.
  mCornerResizer.reset();
}

void* IGraphics::OpenWindow(void* pParent)
{
  void* pView = OpenPlatformWindow(pParent);
  // Without a parent, a null view still counts as open, for a surface with no platform window.
  if (!pView && pParent) // no window in the parent: the surface stays closed and empty
    return nullptr;
  mWindowOpen = true;
  // The layout comes before the values so the new controls exist to receive them; the full redraw
  // makes the first frame paint everything.
  mDelegate.LayoutUI(this);
  mDelegate.SendCurrentParamValuesToUI();
  mFullRedraw = true;
  mDelegate.OnUIOpen();
  return pView;
}

void IGraphics::CloseWindow()
{
  // Closing twice does nothing.
  if (!mWindowOpen)
    return;
  // Text entry, gesture and mouse capture are ended while the platform window still exists.
  DismissTextEntry();
  EndGesture();
  ReleaseMouseCapture();
  ClosePlatformWindow();
  mWindowOpen = false;
}

// Rounded up, at least 1: a screen scale of 1.5 gives 2, and 0 gives 1.
int IGraphics::GetRoundedScreenScale() const { return std::max(1, static_cast<int>(std::ceil(mScreenScale))); }

// Rounded up: 301 points at scale 1.5 is 451.5, which gives 452.
int IGraphics::WindowWidth() const { return static_cast<int>(std::ceil(static_cast<float>(mWidth) * mDrawScale)); }

int IGraphics::WindowHeight() const { return static_cast<int>(std::ceil(static_cast<float>(mHeight) * mDrawScale)); }

void IGraphics::SetScreenScale(float scale)
{
  // Non-positive or unchanged scales are ignored.
  if (scale <= 0.f || scale == mScreenScale)
    return;
  mScreenScale = scale;
  if (mWindowOpen)
  {
    PlatformResize();
    RescaleControls();
  }
}

void IGraphics::SetHostScreenScale(float scale)
{
  // NaN, infinity and non-positive values become 0, and then the screen scale is left as it was.
  mHostScreenScale = (scale > 0.f && std::isfinite(scale)) ? scale : 0.f;
  if (mHostScreenScale > 0.f)
    SetScreenScale(mHostScreenScale);
}

void IGraphics::RescaleControls()
{
  // The resizer is outside the control list, so it is rescaled on its own.
  ForAllControls([](IControl& c) { c.OnRescale(); });
  if (mCornerResizer)
    mCornerResizer->OnRescale();
  mFullRedraw = true;
}

void IGraphics::Resize(int w, int h, float scale)
{
  // The scale is clipped first, so the no-change test compares the clipped value.
  scale = Clip(scale, mMinScale, mMaxScale);
  if (w == mWidth && h == mHeight && scale == mDrawScale)
    return;
  const bool sizeChanged = (w != mWidth || h != mHeight);
  mWidth = w;
  mHeight = h;
  mDrawScale = scale;
  if (mWindowOpen)
    PlatformResize();
  RescaleControls();
  // A new layout happens only when the size changed, the resizer asked for layout on resize and
  // the window is open; the new controls then need the parameter values again.
  if (sizeChanged && mLayoutOnResize && mWindowOpen)
  {
    RemoveAllControls();
    mDelegate.LayoutUI(this);
    mDelegate.SendCurrentParamValuesToUI();
  }
  mFullRedraw = true;
  // The delegate gets the size in points and the scale, then the window size in pixels.
  mDelegate.SetEditorSize(w, h);
  mDelegate.SetEditorScale(scale);
  mDelegate.EditorResizeFromUI(WindowWidth(), WindowHeight(), true);
}

void IGraphics::SetScaleConstraints(float lo, float hi)
{
  // The limits are ordered whichever way they are passed.
  mMinScale = std::min(lo, hi);
  mMaxScale = std::max(lo, hi);
}

// Resources

APIBitmap* IGraphics::FindCachedBitmap(const char* name, int scale) const
{
  for (const auto& entry : mBitmapCache)
  {
    // A cache entry matches only when both name and scale are equal.
    if (entry.scale == scale && std::strcmp(entry.name.Get(), name) == 0)
      return entry.bitmap.get();
  }
  return nullptr;
}

EResourceLocation IGraphics::SearchImageResource(const char* name, const char* type, WDL_String& result,
                                                 int targetScale, int& sourceScale)
{
  std::string stem, dotExt;
  SplitFileName(name, stem, dotExt);

  // The target scale first, then the others from 3 down to 1.
  std::vector<int> scales{targetScale};
  // A target of 2 searches 2, 3, 1; a target of 5 searches 5, 3, 2, 1.
  for (int s = 3; s >= 1; --s)
  {
    if (s != targetScale)
      scales.push_back(s);
  }

  for (int s : scales)
  {
    WDL_String variant;
    if (s == 1)
      variant.Set(name);
    else
      variant.SetFormatted(static_cast<int>(stem.size() + dotExt.size()) + 16, "%s@%dx%s", stem.c_str(), s,
                           dotExt.c_str());
    const EResourceLocation found =
      LocateResource(variant.Get(), type, result, GetBundleID(), GetWinModuleHandle(), GetSharedResourcesSubPath());
    if (found != kNotFound)
    {
      // Reports the scale actually found, which can differ from the target.
      sourceScale = s;
      return found;
    }
  }
  return kNotFound;
}

IBitmap IGraphics::LoadBitmap(const char* fileNameOrResID, int nStates, bool framesAreHorizontal, int targetScale)
{
  // A null or empty name gives an invalid bitmap.
  if (!CStringHasContents(fileNameOrResID))
    return IBitmap();
  // A scale of zero or less means the current screen scale, rounded up.
  if (targetScale <= 0)
    targetScale = GetRoundedScreenScale();

  APIBitmap* pAPIBitmap = FindCachedBitmap(fileNameOrResID, targetScale);
  if (!pAPIBitmap)
  {
    std::string stem, dotExt;
    SplitFileName(fileNameOrResID, stem, dotExt);
    // The type is the extension without its dot, ".png" becoming "png", or empty when there is
    // none.
    const std::string type = dotExt.empty() ? std::string() : dotExt.substr(1);

    WDL_String path;
    int sourceScale = 0;
    const EResourceLocation found = SearchImageResource(fileNameOrResID, type.c_str(), path, targetScale, sourceScale);
    if (found == kNotFound)
      return IBitmap();

    // A second lookup at the scale found: a missing @2x falls back to the plain file, and a plain
    // file already cached under scale 1 is reused.
    pAPIBitmap = FindCachedBitmap(fileNameOrResID, sourceScale);
    if (!pAPIBitmap)
    {
      std::unique_ptr<APIBitmap> pLoaded;
      const float scale = static_cast<float>(sourceScale);
      if (found == kWinBinary)
      {
        int size = 0;
        // Binary resources load from memory; every other location loads from the path.
        if (const void* pData = WinResourceBytes(path.Get(), type.c_str(), size, GetWinModuleHandle()))
          pLoaded = mBackend->LoadAPIBitmap(pData, size, scale);
      }
      else
        pLoaded = mBackend->LoadAPIBitmap(path.Get(), scale);
      if (!pLoaded)
        return IBitmap();
      pAPIBitmap = pLoaded.get();
      // The cache keys on the requested name and the source scale and owns the API bitmap; the
      // returned IBitmap holds only its raw pointer.
      mBitmapCache.push_back(CachedBitmap{WDL_String(fileNameOrResID), sourceScale, std::move(pLoaded)});
    }
  }
  return IBitmap(pAPIBitmap, nStates, framesAreHorizontal, fileNameOrResID);
}

IBitmap IGraphics::GetScaledBitmap(const IBitmap& src)
{
  if (!src.IsValid())
    return src;
  // Reloads at the current screen scale; if that fails the original bitmap is returned.
  IBitmap scaled = LoadBitmap(src.GetResourceName(), src.N(), src.GetFramesAreHorizontal(), 0);
  return scaled.IsValid() ? scaled : src;
}

bool IGraphics::LoadFont(const char* fontID, const char* fileNameOrResID)
{
  WDL_String path;
  switch (
    LocateResource(fileNameOrResID, "ttf", path, GetBundleID(), GetWinModuleHandle(), GetSharedResourcesSubPath()))
  {
    case kAbsolutePath:
      // The result is false when the font is not found or its load fails.
      return mBackend->LoadFont(fontID, path.Get());
    case kWinBinary:
    {
      int size = 0;
      const void* pData = WinResourceBytes(path.Get(), "ttf", size, GetWinModuleHandle());
      return pData && mBackend->LoadFont(fontID, pData, size);
    }
    case kNotFound:
    default:
      return false;
  }
}

// Controls

void IGraphics::AttachBackground(const char* fileName)
{
  // The background is attached without a parameter.
  IControl* pBackground = new IBitmapControl(0.f, 0.f, LoadBitmap(fileName, 1, false), kNoParameter, EBlend::Default);
  pBackground->SetDelegate(mDelegate);
  pBackground->SetUI(this);
  // Inserted at the front, so it is drawn first and every other control's index moves up by one.
  mControls.insert(mControls.begin(), std::unique_ptr<IControl>(pBackground));
  pBackground->OnAttached();
}

IControl* IGraphics::AttachControl(IControl* pControl, int ctrlTag, const char* group)
{
  // Ownership passes to the list; the returned pointer stays owned by mControls.
  std::unique_ptr<IControl> owned(pControl);
  pControl->SetDelegate(mDelegate);
  pControl->SetUI(this);
  // Tag and group are set before OnAttached runs.
  pControl->SetTagAndGroup(ctrlTag, group);
  mControls.push_back(std::move(owned));
  pControl->OnAttached();
  return pControl;
}

void IGraphics::AttachCornerResizer(EUIResizerMode sizeMode, bool layoutOnResize, const IColor& color,
                                    const IColor& mouseOverColor, const IColor& dragColor, float size)
{
  AttachCornerResizer(new ICornerResizerControl(GetBounds(), size, color, mouseOverColor, dragColor), sizeMode,
                      layoutOnResize);
}

void IGraphics::AttachCornerResizer(ICornerResizerControl* pControl, EUIResizerMode sizeMode, bool layoutOnResize)
{
  // Any previous resizer is deleted here.
  mCornerResizer.reset(pControl);
  mResizerMode = sizeMode;
  mLayoutOnResize = layoutOnResize;
  pControl->SetDelegate(mDelegate);
  pControl->SetUI(this);
  pControl->OnAttached();
}

IControl* IGraphics::GetControl(int idx) const
{
  // Out-of-range indices give null.
  return idx >= 0 && idx < NControls() ? mControls[static_cast<size_t>(idx)].get() : nullptr;
}

void IGraphics::RemoveAllControls()
{
  // The gesture ends and every stored control pointer is cleared before the controls are deleted.
  EndGesture();
  mMouseCapture = nullptr;
  mMouseOver = nullptr;
  mInTextEntry = nullptr;
  mInPopupMenu = nullptr;
  mInContextMenu = nullptr;
  mControls.clear();
  mFullRedraw = true;
}

void IGraphics::ForAllControls(const std::function<void(IControl&)>& func)
{
  for (auto& pControl : mControls)
    func(*pControl);
}

void IGraphics::ForControlWithParam(int paramIdx, const std::function<void(IControl&)>& func)
{
  for (auto& pControl : mControls)
  {
    if (pControl->LinkedToParam(paramIdx) != kNoValIdx)
      func(*pControl);
  }
}

void IGraphics::DisableControl(int paramIdx, bool disable)
{
  ForControlWithParam(paramIdx, [disable](IControl& c) { c.SetDisabled(disable); });
}

void IGraphics::SetAllControlsDirty()
{
  ForAllControls([](IControl& c) { c.SetDirty(false); });
  if (mCornerResizer)
    mCornerResizer->SetDirty(false);
}

void IGraphics::UpdatePeers(IControl* pCaller, int callerValIdx)
{
  // A callerValIdx of kNoValIdx means every value of the caller.
  for (int v = 0; v < pCaller->NVals(); ++v)
  {
    if (callerValIdx != kNoValIdx && v != callerValIdx)
      continue;
    const int paramIdx = pCaller->GetParamIdx(v);
    // Values bound to no parameter are skipped.
    if (paramIdx <= kNoParameter)
      continue;
    const double value = pCaller->GetValue(v);
    for (auto& pControl : mControls)
    {
      if (pControl.get() == pCaller)
        continue;
      // Each peer takes the value at its own value index for the parameter.
      const int peerValIdx = pControl->LinkedToParam(paramIdx);
      if (peerValIdx != kNoValIdx)
        pControl->SetValueFromDelegate(value, peerValIdx);
    }
  }
}

// Drawing

void IGraphics::DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int frame, const IBlend* pBlend)
{
  if (!bitmap.IsValid())
    return;
  // Frames are 1-based and clipped, so frame 0 draws frame 1.
  frame = Clip(frame, 1, bitmap.N());
  int srcX = 0;
  int srcY = 0;
  if (bitmap.GetFramesAreHorizontal())
    srcX = bitmap.W() * (frame - 1) / bitmap.N();
  else
    srcY = bitmap.H() * (frame - 1) / bitmap.N();
  DrawBitmap(bitmap, bounds, srcX, srcY, pBlend);
}

void IGraphics::DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int srcX, int srcY, const IBlend* pBlend)
{
  if (bitmap.GetAPIBitmap())
    mBackend->DrawBitmap(*bitmap.GetAPIBitmap(), bounds, static_cast<float>(srcX), static_cast<float>(srcY), pBlend);
}

void IGraphics::DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* pBlend)
{
  mBackend->DrawText(text, str, bounds, pBlend);
}

float IGraphics::MeasureText(const IText& text, const char* str, IRECT& bounds)
{
  return mBackend->MeasureText(text, str, bounds);
}

void IGraphics::FillRect(const IColor& color, const IRECT& bounds, const IBlend* pBlend)
{
  mBackend->FillRect(color, bounds, pBlend);
}

// Frames

IRECT IGraphics::GetControlClipRect(const IControl& control) const
{
  // The control's rectangle is padded, then widened out to whole backing pixels.
  return control.GetRECT().GetPadded(CONTROL_CLIP_PADDING).GetPixelAlignedOut(GetBackingPixelScale());
}

bool IGraphics::IsDirty(IRECTList& rects)
{
  rects.clear();
  // A full redraw yields one rectangle for the whole surface and cleans every control, so none is
  // drawn again next frame.
  if (mFullRedraw)
  {
    rects.push_back(GetBounds());
    mFullRedraw = false;
    ForAllControls([](IControl& c) { c.SetClean(); });
    if (mCornerResizer)
      mCornerResizer->SetClean();
    return true;
  }
  // Otherwise each dirty control adds its clip rectangle and is cleaned.
  auto collect = [this, &rects](IControl& c) {
    if (!c.IsDirty())
      return;
    rects.push_back(GetControlClipRect(c));
    c.SetClean();
  };
  ForAllControls(collect);
  if (mCornerResizer)
    collect(*mCornerResizer);
  return !rects.empty();
}

void IGraphics::Draw(const IRECTList& rects)
{
  // The backing scale is set before any region is drawn.
  mBackend->SetBackingScale(GetBackingPixelScale());
  for (const IRECT& region : rects)
  {
    mBackend->PushClip(region);
    // Each region is clipped and cleared, then the controls are drawn in list order, so later
    // controls draw over earlier ones and the resizer draws last.
    mBackend->Clear(region);
    auto drawControl = [this, &region](IControl& c) {
      if (c.IsHidden())
        return;
      const IRECT clip = GetControlClipRect(c);
      // Controls outside the region are not drawn.
      if (!clip.Intersects(region))
        return;
      mBackend->PushClip(clip);
      c.Draw(*this);
      mBackend->PopClip();
    };
    ForAllControls(drawControl);
    if (mCornerResizer)
      drawControl(*mCornerResizer);
    mBackend->PopClip();
  }
}

void IGraphics::OnIdleTimer() { mDelegate.OnIdleFromUI(); }

bool IGraphics::OnFrameTimer()
{
  // Pending parameter updates are processed before the open check, on every tick.
  mDelegate.ProcessParamChangesForUI();
  if (!mWindowOpen)
    return false;
  IRECTList rects;
  if (!IsDirty(rects))
    return false;
  Draw(rects);
  return true;
}

// Mouse

IControl* IGraphics::GetMouseControl(float x, float y, bool mouseOver) const
{
  // Mouse-over hit tests skip index 0, where AttachBackground puts the background.
  const int lowest = mouseOver ? 1 : 0;
  // The search runs from the last control down, so the topmost hit wins.
  for (int i = NControls() - 1; i >= lowest; --i)
  {
    IControl* pControl = mControls[static_cast<size_t>(i)].get();
    if (!pControl->IsHidden() && !pControl->GetIgnoreMouse() && !pControl->IsDisabled() && pControl->IsHit(x, y))
      return pControl;
  }
  return nullptr;
}

void IGraphics::BeginGesture(IControl& control)
{
  // Only one gesture runs at a time; it records each parameter the control is bound to.
  EndGesture();
  for (int v = 0; v < control.NVals(); ++v)
  {
    const int paramIdx = control.GetParamIdx(v);
    if (paramIdx > kNoParameter)
    {
      mGestureParams.push_back(paramIdx);
      mDelegate.BeginInformHostOfParamChangeFromUI(paramIdx);
    }
  }
}

void IGraphics::EndGesture()
{
  // Moved out first: ending a gesture may re-enter the surface.
  std::vector<int> params;
  // The swap leaves mGestureParams empty before the delegate is called.
  params.swap(mGestureParams);
  for (int paramIdx : params)
    mDelegate.EndInformHostOfParamChangeFromUI(paramIdx);
}

void IGraphics::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  // The resizer is outside the control list, so it is hit-tested first.
  if (mCornerResizer && !mCornerResizer->IsHidden() && mCornerResizer->IsHit(x, y))
  {
    mResizingInProcess = true;
    mMouseDownX = x;
    mMouseDownY = y;
    mCornerResizer->OnMouseDown(x, y, mod);
    return;
  }

  IControl* pControl = GetMouseControl(x, y, false);
  mMouseCapture = pControl;
  if (!pControl)
    return;

  const int valIdx = pControl->GetValIdxForPos(x, y);
  // The parameter comes from the value under the pointer, or from value 0 when there is none.
  const int paramIdx = pControl->GetParamIdx(valIdx > kNoValIdx ? valIdx : 0);
  // Hosts that handle clicks on parameter controls themselves (AAX) see every such click first.
  if (paramIdx > kNoParameter && mDelegate.OfferParamMouseDownToHost(paramIdx, mod.R, mod.S, mod.C, mod.A))
  {
    ReleaseMouseCapture();
    return;
  }
  // A right click on a parameter control opens a menu instead of starting a gesture.
  if (mod.R && paramIdx > kNoParameter)
  {
    ReleaseMouseCapture();
    PopupContextMenuForParam(*pControl, paramIdx, x, y);
    return;
  }

  // The gesture begins before the control can change a value.
  BeginGesture(*pControl);
  pControl->OnMouseDown(x, y, mod);
}

void IGraphics::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  // Ending a resize drag leaves the capture and gestures as they are.
  if (mResizingInProcess)
  {
    mResizingInProcess = false;
    if (mCornerResizer)
      mCornerResizer->OnMouseUp(x, y, mod);
    return;
  }
  // The capture is cleared before OnMouseUp, and the gesture ends after it.
  IControl* pControl = mMouseCapture;
  mMouseCapture = nullptr;
  if (pControl)
    pControl->OnMouseUp(x, y, mod);
  EndGesture();
}

void IGraphics::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
  if (mResizingInProcess)
  {
    OnDragResize(x, y);
    return;
  }
  // Zero movement and disabled controls are ignored.
  if (mMouseCapture && !mMouseCapture->IsDisabled() && (dX != 0.f || dY != 0.f))
    mMouseCapture->OnMouseDrag(x, y, dX, dY, mod);
}

void IGraphics::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  IControl* pControl = GetMouseControl(x, y, false);
  if (!pControl)
    return;
  if (pControl->GetMouseDblAsSingleClick())
  {
    // This goes through OnMouseDown, gesture and host offer included.
    OnMouseDown(x, y, mod);
    return;
  }
  pControl->OnMouseDblClick(x, y, mod);
  ReleaseMouseCapture();
}

bool IGraphics::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  if (!mEnableMouseOver)
    return false;
  IControl* pControl = nullptr;
  if (mCornerResizer && !mCornerResizer->IsHidden() && mCornerResizer->IsHit(x, y))
    pControl = mCornerResizer.get();
  else
    pControl = GetMouseControl(x, y, true);

  // OnMouseOut reaches the previous control only when the target changes.
  if (pControl != mMouseOver)
  {
    if (mMouseOver)
      mMouseOver->OnMouseOut();
    mMouseOver = pControl;
  }
  if (mMouseOver)
    mMouseOver->OnMouseOver(x, y, mod);
  return mMouseOver != nullptr;
}

void IGraphics::OnMouseOut()
{
  if (mMouseOver)
    mMouseOver->OnMouseOut();
  mMouseOver = nullptr;
}

void IGraphics::OnMouseWheel(float x, float y, const IMouseMod& mod, float d)
{
  IControl* pControl = GetMouseControl(x, y, false);
  if (!pControl)
    return;
  // A wheel step is an edit of its own; inside a drag the drag's gesture already covers it.
  const bool ownGesture = mGestureParams.empty();
  // Taken from mGestureParams before the control can start anything.
  if (ownGesture)
    BeginGesture(*pControl);
  pControl->OnMouseWheel(x, y, mod, d);
  if (ownGesture)
    EndGesture();
}

void IGraphics::ReleaseMouseCapture()
{
  mMouseCapture = nullptr;
  // A hidden cursor is shown again.
  if (mCursorHidden)
    HideMouseCursor(false);
}

// Only records the flag; the lock argument is ignored.
void IGraphics::HideMouseCursor(bool hide, bool /*lock*/) { mCursorHidden = hide; }

void IGraphics::OnDragResize(float x, float y)
{
  if (mResizerMode == EUIResizerMode::Scale)
  {
    // The pointer's position on screen relative to where the drag began in points gives the new scale.
    if (mMouseDownX <= 0.f || mMouseDownY <= 0.f)
      return;
    // From scale 1, a press at (400,300) dragged to (600,330) gives 1.5 and 1.1; the smaller
    // value, 1.1, goes to Resize, which clips it.
    const float scaleX = x * GetDrawScale() / mMouseDownX;
    const float scaleY = y * GetDrawScale() / mMouseDownY;
    Resize(Width(), Height(), std::min(scaleX, scaleY));
  }
  else
    Resize(std::max(1, static_cast<int>(x)), std::max(1, static_cast<int>(y)), GetDrawScale());
}

void IGraphics::PopupContextMenuForParam(IControl& control, int paramIdx, float x, float y)
{
  // The menu is rebuilt from the control each time; the host gets the first chance, with
  // coordinates in backing pixels.
  mContextMenu.Clear();
  control.CreateContextMenu(mContextMenu);
  if (mDelegate.PopupHostContextMenuForParam(paramIdx, static_cast<int>(x * GetBackingPixelScale()),
                                             static_cast<int>(y * GetBackingPixelScale())))
    return;
  // A platform menu opens only when there are items.
  if (mContextMenu.NItems() > 0)
  {
    mInContextMenu = &control;
    mInPopupMenu = nullptr;
    CreatePlatformPopupMenu(mContextMenu, IRECT(x, y, x, y));
  }
}

// Prompts

void IGraphics::PromptUserInput(IControl& control, const IRECT& bounds, int valIdx)
{
  const IParam* pParam = control.GetParam(valIdx);
  if (!pParam)
    return;
  // Parameters with display texts get a popup listing them, with the current value checked; the
  // others get text entry showing the current display string.
  if (pParam->NDisplayTexts())
  {
    mPromptPopupMenu.Clear();
    for (int i = 0; i < pParam->NDisplayTexts(); ++i)
    {
      double value = 0.0;
      const char* text = pParam->GetDisplayTextAtIdx(i, &value);
      mPromptPopupMenu.AddItem(text, true, value == pParam->Value());
    }
    CreatePopupMenu(control, mPromptPopupMenu, bounds, valIdx);
  }
  else
  {
    WDL_String current;
    pParam->GetDisplay(current, false);
    CreateTextEntry(control, control.GetText(), bounds, current.Get(), valIdx);
  }
}

void IGraphics::CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds, const char* str, int valIdx)
{
  // Only one text entry exists at a time.
  DismissTextEntry();
  mInTextEntry = &control;
  mTextEntryValIdx = valIdx;
  // The entry text is centred vertically and limited to DEFAULT_TEXT_ENTRY_LEN characters.
  CreatePlatformTextEntry(control.GetParamIdx(valIdx), text.WithVAlign(EVAlign::Middle), bounds, DEFAULT_TEXT_ENTRY_LEN,
                          str);
}

void IGraphics::CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& bounds, int valIdx)
{
  mInPopupMenu = &control;
  mInContextMenu = nullptr;
  mPopupMenuValIdx = valIdx;
  CreatePlatformPopupMenu(menu, bounds);
}

void IGraphics::SetControlValueAfterTextEdit(const char* str)
{
  // The state is cleared before any callback runs.
  IControl* pControl = mInTextEntry;
  const int valIdx = mTextEntryValIdx;
  mInTextEntry = nullptr;
  mTextEntryValIdx = kNoValIdx;
  RemovePlatformTextEntry();
  if (!pControl)
    return;
  const IParam* pParam = pControl->GetParam(valIdx);
  // An empty or null string leaves the value alone, but the completion callback still runs.
  if (pParam && CStringHasContents(str))
  {
    // The text is parsed, constrained to the parameter's range, then normalised.
    const double value = pParam->Constrain(pParam->StringToValue(str));
    pControl->SetValueFromUserInput(pParam->ToNormalized(value), valIdx);
  }
  pControl->OnTextEntryCompletion(str ? str : "", valIdx);
  pControl->SetDirty(false);
}

void IGraphics::DismissTextEntry()
{
  if (!mInTextEntry)
    return;
  IControl* pControl = mInTextEntry;
  mInTextEntry = nullptr;
  mTextEntryValIdx = kNoValIdx;
  RemovePlatformTextEntry();
  pControl->SetDirty(false);
}

void IGraphics::SetControlValueAfterPopupMenu(IPopupMenu* pMenu)
{
  // A pending context menu is handled before a popup; its control is called only when an item was
  // chosen.
  if (mInContextMenu)
  {
    IControl* pControl = mInContextMenu;
    mInContextMenu = nullptr;
    if (pMenu && pMenu->GetChosenItemIdx() >= 0)
      pControl->OnContextSelection(pMenu->GetChosenItemIdx());
    return;
  }
  if (mInPopupMenu)
  {
    IControl* pControl = mInPopupMenu;
    mInPopupMenu = nullptr;
    // The control gets pMenu as it came, whether or not it is null.
    pControl->OnPopupMenuSelection(pMenu, mPopupMenuValIdx);
  }
}

bool IGraphics::TextEntryAcceptsChar(const IParam* pParam, char c)
{
  const bool digitOrSign = std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+';
  // Without a parameter every character is accepted.
  if (!pParam)
    return true;
  switch (pParam->Type())
  {
    case IParam::kTypeDouble:
      // Doubles also accept '.'; integer, enum and bool parameters take only digits and signs.
      return digitOrSign || c == '.';
    case IParam::kTypeInt:
    case IParam::kTypeEnum:
    case IParam::kTypeBool:
      return digitOrSign;
    default:
      return true;
  }
}

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
