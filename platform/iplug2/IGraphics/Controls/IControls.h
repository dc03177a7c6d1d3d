// The framework's bitmap controls used by plug-in editors: a switch and a film-strip knob.
#pragma once

#include "ICornerResizerControl.h"
#include "IControl.h"
#include "IGraphics.h"

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

/** A multi-state bitmap switch: each click steps to the next state and wraps; frame k shows state k - 1. */
class IBSwitchControl : public IBitmapControl
{
public:
  IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx = kNoParameter);
  IBSwitchControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx = kNoParameter);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
};

/** A film-strip knob: the frame follows the value; dragging, wheel and mouse-up from IKnobControlBase. */
class IBKnobControl : public IKnobControlBase, public IBitmapBase
{
public:
  /** The control's bounds and hit rectangle are one frame of the bitmap, centred inside bounds. */
  IBKnobControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx, EDirection direction = EDirection::Vertical,
                double gearing = DEFAULT_GEARING);
  /** Bounds: (x, y) plus one frame of the bitmap. */
  IBKnobControl(float x, float y, const IBitmap& bitmap, int paramIdx, EDirection direction = EDirection::Vertical,
                double gearing = DEFAULT_GEARING);

  void Draw(IGraphics& g) override;
  void OnRescale() override;
};

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
