// The resize handle: a square in the lower-right corner of the surface that keeps its size on screen.
// The surface owns it outside its control list, tests it for hits before the controls and draws it above them.
#pragma once

#include "IControl.h"

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

class ICornerResizerControl : public IControl
{
public:
  /** size is the handle's side on screen (points at drawing scale 1). */
  ICornerResizerControl(const IRECT& graphicsBounds, float size, const IColor& color = COLOR_TRANSLUCENT,
                        const IColor& mouseOverColor = COLOR_BLACK, const IColor& dragColor = COLOR_BLACK);

  void Draw(IGraphics& g) override;
  /** Keeps the handle's on-screen size: its side in points is the size divided by the drawing scale. */
  void OnRescale() override;
  void OnAttached() override { OnRescale(); }
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;

  float GetSize() const { return mSize; }
  /** The colour it is drawn in now: dragging, hovered or idle. */
  const IColor& GetCurrentColor() const;

private:
  float mSize;
  IColor mInitialColor;
  IColor mMouseOverColor;
  IColor mDragColor;
};

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
