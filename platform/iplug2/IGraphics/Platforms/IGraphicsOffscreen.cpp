/*
 * Implements the windowless surface. Opening applies the stored screen scale and sizes the Cairo
 * image. RenderAll redraws the whole bounds and records each text drawn. The value entry and menu
 * are plain state that calls type into, commit or choose from, and closing drops both.
 */
#include "IGraphicsOffscreen.h"

#include <cmath>

#include "IGEditorDelegate.h"
#include "IGraphicsCairo.h"

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

IGraphicsOffscreen::IGraphicsOffscreen(IGEditorDelegate& dlg, int w, int h, int fps, float scale)
: IGraphics(dlg, w, h, fps, scale, std::unique_ptr<IGraphicsBackend>(new IGraphicsCairo()))
{}

void IGraphicsOffscreen::SetPlatformScreenScale(float scale)
{
  // A zero or negative scale is ignored and the previous one is kept.
  if (scale <= 0.f)
    return;
  mPlatformScreenScale = scale;
  // While closed, the scale is only stored, and OpenPlatformWindow applies it.
  if (WindowIsOpen())
    SetScreenScale(scale);
}

void* IGraphicsOffscreen::OpenPlatformWindow(void* /*pParent*/)
{
  SetScreenScale(mPlatformScreenScale);
  PlatformResize();
  return this;
}

void IGraphicsOffscreen::ClosePlatformWindow()
{
  RemovePlatformTextEntry();
  mOpenMenu = nullptr;
}

void IGraphicsOffscreen::PlatformResize()
{
  const float s = GetBackingPixelScale();
  // The small subtraction stops float error from adding a pixel: a product such as 150.00002 gives
  // 150, not 151.
  GetBackend().SetTargetSize(static_cast<int>(std::ceil(static_cast<float>(Width()) * s - 1e-3f)),
                             static_cast<int>(std::ceil(static_cast<float>(Height()) * s - 1e-3f)));
}

bool IGraphicsOffscreen::RenderAll()
{
  if (!WindowIsOpen())
    return false;
  GetDelegate()->ProcessParamChangesForUI();
  IRECTList rects;
  // The whole bounds are drawn regardless of the rects IsDirty fills, as for an exposed window.
  IsDirty(rects);
  // The list holds only the texts of the latest render.
  mDrawnTexts.clear();
  mRecordTexts = true;
  Draw(IRECTList{GetBounds()});
  mRecordTexts = false;
  return true;
}

void IGraphicsOffscreen::DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* pBlend)
{
  // A null string is recorded as empty.
  if (mRecordTexts)
    mDrawnTexts.push_back(DrawnText{str ? str : "", bounds, text, BlendWeight(pBlend)});
  IGraphics::DrawText(text, str, bounds, pBlend);
}

void IGraphicsOffscreen::CreatePlatformTextEntry(int paramIdx, const IText& text, const IRECT& bounds, int length,
                                                 const char* str)
{
  mTextEntry.Open(paramIdx, text, bounds, length, str);
}

void IGraphicsOffscreen::RemovePlatformTextEntry() { mTextEntry = TextEntry(); }

int IGraphicsOffscreen::TypeIntoTextEntry(const char* chars)
{
  // A parameter is passed only when a control is in text entry with a real parameter index;
  // otherwise Type gets null.
  const IParam* pParam = (GetControlInTextEntry() && mTextEntry.paramIdx > kNoParameter)
                           ? GetDelegate()->GetParam(mTextEntry.paramIdx)
                           : nullptr;
  return mTextEntry.Type(chars, pParam);
}

void IGraphicsOffscreen::BackspaceTextEntry() { mTextEntry.Backspace(); }

void IGraphicsOffscreen::CommitTextEntry()
{
  if (!mTextEntry.open)
    return;
  // The call reads this copy, not mTextEntry, which RemovePlatformTextEntry resets.
  const std::string str = mTextEntry.str;
  SetControlValueAfterTextEdit(str.c_str());
}

void IGraphicsOffscreen::EscapeTextEntry() { DismissTextEntry(); }

void IGraphicsOffscreen::CreatePlatformPopupMenu(IPopupMenu& menu, const IRECT& /*bounds*/) { mOpenMenu = &menu; }

void IGraphicsOffscreen::ChoosePopupMenuItem(int idx)
{
  IPopupMenu* pMenu = mOpenMenu;
  // Cleared before the callback, so a menu opened from it is kept.
  mOpenMenu = nullptr;
  if (!pMenu)
    return;
  // An out-of-range index, such as 5 with 3 items, becomes -1, a dismissal.
  pMenu->SetChosenItemIdx(idx >= 0 && idx < pMenu->NItems() ? idx : -1);
  SetControlValueAfterPopupMenu(pMenu);
}

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
