/*
 * Implements a click-to-step bitmap switch, a film-strip knob and the corner resize handle. The
 * switch and the knob draw a frame of their bitmap chosen from the control's normalized value. The
 * handle recomputes its rectangle from the surface bounds and the drawing scale on attachment and
 * on rescale. It picks its colour from the surface's resize state and its own hover flag.
 */
#include "IControls.h"

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

// IBSwitchControl

IBSwitchControl::IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx)
: IBitmapControl(x, y, bitmap, paramIdx)
{
  mDblAsSingleClick = true; // a quick second click steps the switch again
}

IBSwitchControl::IBSwitchControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx)
: IBitmapControl(bounds, bitmap, paramIdx)
{
  mDblAsSingleClick = true;
}

void IBSwitchControl::OnMouseDown(float /*x*/, float /*y*/, const IMouseMod& /*mod*/)
{
  // Steps one state of the strip: with 3 frames, 0 goes to 0.5, then 1.0, then 1.5, which wraps to
  // 0. A one-frame bitmap goes 0, 1, then 2, which wraps to 0.
  if (mBitmap.N() > 1)
    SetValue(GetValue() + 1.0 / static_cast<double>(mBitmap.N() - 1));
  else
    SetValue(GetValue() + 1.0);
  // The margin above 1 stops a last state whose summed steps round just past 1.0 from wrapping
  // early.
  if (GetValue() > 1.001)
    SetValue(0.0);
  SetDirty();
}

// IBKnobControl

IBKnobControl::IBKnobControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx, EDirection direction,
                             double gearing)
: IKnobControlBase(bounds.GetCentredInside(bitmap), paramIdx, direction, gearing), IBitmapBase(bitmap)
{}

IBKnobControl::IBKnobControl(float x, float y, const IBitmap& bitmap, int paramIdx, EDirection direction,
                             double gearing)
: IBKnobControl(IRECT(x, y, bitmap), bitmap, paramIdx, direction, gearing)
{}

void IBKnobControl::Draw(IGraphics& g) { g.DrawBitmap(mBitmap, mRECT, mBitmap.FrameForValue(GetValue()), &mBlend); }

void IBKnobControl::OnRescale()
{
  // Replaces the strip with the bitmap that GetScaledBitmap returns for the UI's current scale.
  if (GetUI())
    mBitmap = GetUI()->GetScaledBitmap(mBitmap);
}

// ICornerResizerControl

ICornerResizerControl::ICornerResizerControl(const IRECT& graphicsBounds, float size, const IColor& color,
                                             const IColor& mouseOverColor, const IColor& dragColor)
: IControl(graphicsBounds.GetFromBRHC(size, size)), mSize(size), mInitialColor(color), mMouseOverColor(mouseOverColor),
  mDragColor(dragColor)
{}

void ICornerResizerControl::Draw(IGraphics& g) { g.FillRect(GetCurrentColor(), mRECT); }

void ICornerResizerControl::OnRescale()
{
  if (!GetUI())
    return;
  // For example, size 20 at draw scale 2 gives a side of 10 in surface units, which is still 20 on
  // screen.
  const float side = mSize / GetUI()->GetDrawScale();
  SetTargetAndDrawRECTs(GetUI()->GetBounds().GetFromBRHC(side, side));
  SetDirty(false);
}

void ICornerResizerControl::OnMouseDown(float, float, const IMouseMod&) { SetDirty(false); }

void ICornerResizerControl::OnMouseUp(float, float, const IMouseMod&) { SetDirty(false); }

void ICornerResizerControl::OnMouseOver(float, float, const IMouseMod&)
{
  // Redraws only when the hover state changes, not on every move over the handle.
  if (!mMouseIsOver)
  {
    mMouseIsOver = true;
    SetDirty(false);
  }
}

void ICornerResizerControl::OnMouseOut()
{
  if (mMouseIsOver)
  {
    mMouseIsOver = false;
    SetDirty(false);
  }
}

const IColor& ICornerResizerControl::GetCurrentColor() const
{
  // The drag colour wins whenever the surface reports a resize in progress, even after the pointer
  // has left the handle.
  if (GetUI() && GetUI()->GetResizingInProcess())
    return mDragColor;
  return mMouseIsOver ? mMouseOverColor : mInitialColor;
}

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
