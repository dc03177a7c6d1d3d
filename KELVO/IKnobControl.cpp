#include "IKnobControl.h"

#include <algorithm>

using namespace iplug;
using namespace iplug::igraphics;

namespace {
constexpr double kKnobGearing = 4.0;    // a full sweep takes four frame heights of drag
constexpr float kValueTextAbove = 18.f; // the value text's strip starts this far above the bottom edge
constexpr float kValueTextBelow = 4.f;  // and ends this far below it (mostly clipped away)
#if defined(OS_WIN)
constexpr double kWinEntryTextScale = 1.25; // the native entry's font on Windows is drawn this much larger
#endif
} // namespace

IKnobControl::IKnobControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx, const IText& text)
: IBKnobControl(bounds, bitmap, paramIdx, EDirection::Vertical, kKnobGearing)
{
  mText = text;
  mRECT = bounds; // the hit rectangle stays the frame centred by the base
  mValueBounds = IRECT(bounds.L, bounds.B - kValueTextAbove, bounds.R, bounds.B + kValueTextBelow);
  mBitmapBounds =
    IRECT(bounds.L, bounds.T, bounds.L + static_cast<float>(mBitmap.FW()), bounds.T + static_cast<float>(mBitmap.FH()));
  mDisablePrompt = false;
}

IKnobControl::~IKnobControl() = default;

void IKnobControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  mMouseDown = true;
  mMouseDragValue = GetValue(0);
  if (mod.A)
    SetValueToDefault(GetValIdxForPos(x, y));
}

void IKnobControl::OnMouseDblClick(float x, float y, const IMouseMod& /*mod*/)
{
  const float size = mText.mSize;
#if defined(OS_WIN)
  mText.mSize = static_cast<float>(static_cast<double>(mText.mSize) * kWinEntryTextScale);
#endif
  PromptUserInput(GetValIdxForPos(x, y));
  mText.mSize = size;
}

void IKnobControl::OnMouseOver(float /*x*/, float /*y*/, const IMouseMod& /*mod*/) {}

void IKnobControl::Draw(IGraphics& g)
{
  const double value = GetValue(0);
  const int nFrames = mBitmap.N();
  // The nearest frame, halves upwards: value 0 shows frame 1, value 1 the last frame.
  const int i = static_cast<int>(static_cast<double>(nFrames - 1) * value + 0.5);
  const int frame = std::min(i >= 0 ? i + 1 : 1, nFrames);
  g.DrawBitmap(mBitmap, mBitmapBounds, frame, &mBlend);

  // The value text is drawn without the control's blend: a greyed-out knob still reads clearly.
  WDL_String str;
  if (const IParam* pParam = GetParam(0))
    pParam->GetDisplayWithLabel(str, true);
  if (str.GetLength() > 0)
    g.DrawText(mText, str.Get(), mValueBounds, nullptr);
}
