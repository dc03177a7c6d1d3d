// The editor's knob: a film-strip bitmap knob that shows its parameter's value with the unit under the image,
// opens a value entry on a double-click, resets to the default on an Alt/Option-click and ignores hovering.
#pragma once

#include "IControls.h"

class IKnobControl : public iplug::igraphics::IBKnobControl
{
public:
  /** bounds: the knob's rectangle (one frame of the bitmap in this editor); text: the value text's style. */
  IKnobControl(const iplug::igraphics::IRECT& bounds, const iplug::igraphics::IBitmap& bitmap, int paramIdx,
               const iplug::igraphics::IText& text);
  ~IKnobControl() override;

  /** Starts a drag from the current value; with Alt held, first resets the parameter to its default (the drag
   *  still continues from the value before the reset). The cursor stays visible. */
  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  /** Opens the value entry. */
  void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  /** Hovering changes nothing. */
  void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void Draw(iplug::igraphics::IGraphics& g) override;

private:
  iplug::igraphics::IRECT mValueBounds;  // the strip from 18 points above to 4 below the knob's bottom edge
  iplug::igraphics::IRECT mBitmapBounds; // one frame, from the knob's top-left corner
};
