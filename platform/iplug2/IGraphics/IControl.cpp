/*
 * Implements the control base's value slots, redraw and edit sending, and value prompts, plus the
 * bitmap and knob bases. Each slot pairs a parameter index with a normalised value, and every slot
 * accessor ignores an out-of-range index or returns a default for it. Values from the plug-in go
 * through SetValueFromDelegate and only redraw. User edits end in SetDirty(true), which clamps the
 * value, sends it to the delegate, lets the surface update peer controls and then runs the action
 * function. A knob drag accumulates in its own drag value, seeded at mouse-down.
 */
#include "IControl.h"

#include "IGEditorDelegate.h"
#include "IGraphics.h"

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

namespace {
// The value entry that PromptUserInput opens for a continuous parameter, centred on the control.
constexpr float kPromptEntryWidth = 40.f;
constexpr float kPromptEntryHeight = 16.f;
} // namespace

IControl::IControl(const IRECT& bounds, int paramIdx, IActionFunction actionFunc)
: mRECT(bounds), mTargetRECT(bounds), mActionFunc(std::move(actionFunc))
{
  // Every control starts with exactly one slot, at value 0.
  mVals.push_back(ValueSlot{paramIdx, 0.0});
}

void IControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  if (mod.R)
    PromptUserInput(GetValIdxForPos(x, y));
}

void IControl::OnMouseDblClick(float x, float y, const IMouseMod& /*mod*/) { PromptUserInput(GetValIdxForPos(x, y)); }

void IControl::OnMouseOver(float /*x*/, float /*y*/, const IMouseMod& /*mod*/)
{
  if (!mMouseIsOver)
  {
    mMouseIsOver = true;
    // SetDirty(false) only marks for redraw; hovering never sends a value.
    SetDirty(false);
  }
}

void IControl::OnMouseOut()
{
  if (mMouseIsOver)
  {
    mMouseIsOver = false;
    SetDirty(false);
  }
}

void IControl::OnPopupMenuSelection(IPopupMenu* pSelectedMenu, int valIdx)
{
  const IParam* pParam = GetParam(valIdx);
  // A negative chosen index means the menu closed without a choice.
  if (!pSelectedMenu || !pParam || pSelectedMenu->GetChosenItemIdx() < 0)
    return;
  // The value starts as the item index, so the index is what gets constrained and normalised
  // unless GetDisplayTextAtIdx writes another value through the pointer.
  double value = static_cast<double>(pSelectedMenu->GetChosenItemIdx());
  pParam->GetDisplayTextAtIdx(pSelectedMenu->GetChosenItemIdx(), &value);
  SetValueFromUserInput(pParam->ToNormalized(pParam->Constrain(value)), valIdx);
}

// With several slots no position is resolved here, and PromptUserInput rejects kNoValIdx.
int IControl::GetValIdxForPos(float /*x*/, float /*y*/) const { return NVals() == 1 ? 0 : kNoValIdx; }

void IControl::SetValueToDefault(int valIdx)
{
  auto reset = [this](int v) {
    if (const IParam* pParam = GetParam(v))
      SetValue(pParam->ToNormalized(pParam->Constrain(pParam->GetDefault())), v);
  };
  if (valIdx == kNoValIdx)
  {
    for (int v = 0; v < NVals(); ++v)
      reset(v);
  }
  else
    reset(valIdx);
  // With kNoValIdx every slot is reset first and then every slot is sent.
  SetDirty(true, valIdx);
}

void IControl::SetValueFromDelegate(double value, int valIdx)
{
  if (valIdx < 0 || valIdx >= NVals())
    return;
  // An unchanged value causes no redraw.
  if (GetValue(valIdx) != value)
  {
    SetValue(value, valIdx);
    SetDirty(false);
  }
}

void IControl::SetValueFromUserInput(double value, int valIdx)
{
  // Returning before the begin call keeps an unchanged value from producing an empty gesture at
  // the host.
  if (valIdx < 0 || valIdx >= NVals() || GetValue(valIdx) == value)
    return;
  // A complete edit gesture, so that hosts record the typed or chosen value like a drag.
  const int paramIdx = GetParamIdx(valIdx);
  if (paramIdx > kNoParameter && mDelegate)
    mDelegate->BeginInformHostOfParamChangeFromUI(paramIdx);
  SetValue(value, valIdx);
  SetDirty(true, valIdx);
  if (paramIdx > kNoParameter && mDelegate)
    mDelegate->EndInformHostOfParamChangeFromUI(paramIdx);
}

void IControl::SetDirty(bool triggerAction, int valIdx)
{
  mDirty = true;
  if (!triggerAction)
    return;

  auto send = [this](int v) {
    // The stored value is clamped too, not just the sent one: a wheel step from 0.995 by 0.01
    // gives 1.005, which is stored and sent as 1.0.
    SetValue(Clip(GetValue(v), 0.0, 1.0), v);
    const int paramIdx = GetParamIdx(v);
    if (paramIdx > kNoParameter && mDelegate)
      mDelegate->SendParameterValueFromUI(paramIdx, GetValue(v));
  };
  if (valIdx == kNoValIdx)
  {
    for (int v = 0; v < NVals(); ++v)
      send(v);
  }
  else if (valIdx >= 0 && valIdx < NVals())
    send(valIdx);

  // Peers are updated only after this control's values have been sent.
  if (mGraphics)
    mGraphics->UpdatePeers(this, valIdx);
  if (mActionFunc)
    mActionFunc(this);
}

void IControl::SetDisabled(bool disable)
{
  mBlend.mWeight = disable ? DISABLED_BLEND_WEIGHT : 1.f;
  mDisabled = disable;
  SetDirty(false);
}

void IControl::Hide(bool hide)
{
  mHide = hide;
  SetDirty(false);
}

void IControl::PromptUserInput(int valIdx)
{
  // Prompts start disabled (mDisablePrompt defaults to true), so a control must enable them first.
  if (valIdx < 0 || valIdx >= NVals() || GetParamIdx(valIdx) <= kNoParameter || mDisablePrompt || !mGraphics)
    return;
  const IParam* pParam = GetParam(valIdx);
  if (!pParam)
    return;
  // A parameter with display texts is prompted over the whole control; any other gets a 40 by 16
  // entry centred on it, e.g. mRECT (0, 0, 100, 50) gives (30, 17, 70, 33).
  if (pParam->NDisplayTexts())
    mGraphics->PromptUserInput(*this, mRECT, valIdx);
  else
  {
    const float cX = mRECT.MW();
    const float cY = mRECT.MH();
    const IRECT bounds(cX - 0.5f * kPromptEntryWidth, cY - 0.5f * kPromptEntryHeight, cX + 0.5f * kPromptEntryWidth,
                       cY + 0.5f * kPromptEntryHeight);
    mGraphics->PromptUserInput(*this, bounds, valIdx);
  }
  SetDirty(false);
}

void IControl::SetValue(double value, int valIdx)
{
  // A write to a slot that does not exist is silently dropped.
  if (valIdx >= 0 && valIdx < NVals())
    mVals[static_cast<size_t>(valIdx)].value = value;
}

double IControl::GetValue(int valIdx) const
{
  return valIdx >= 0 && valIdx < NVals() ? mVals[static_cast<size_t>(valIdx)].value : 0.0;
}

int IControl::GetParamIdx(int valIdx) const
{
  return valIdx >= 0 && valIdx < NVals() ? mVals[static_cast<size_t>(valIdx)].paramIdx : kNoParameter;
}

void IControl::SetParamIdx(int paramIdx, int valIdx)
{
  if (valIdx >= 0 && valIdx < NVals())
    mVals[static_cast<size_t>(valIdx)].paramIdx = paramIdx;
}

const IParam* IControl::GetParam(int valIdx) const
{
  const int paramIdx = GetParamIdx(valIdx);
  // An index past the delegate's parameter count yields null rather than reaching GetParam.
  if (paramIdx <= kNoParameter || !mDelegate || paramIdx >= mDelegate->NParams())
    return nullptr;
  return mDelegate->GetParam(paramIdx);
}

int IControl::LinkedToParam(int paramIdx) const
{
  for (int v = 0; v < NVals(); ++v)
  {
    // Checking paramIdx here means a query for kNoParameter never matches, even when slots are
    // unbound.
    if (paramIdx > kNoParameter && GetParamIdx(v) == paramIdx)
      return v;
  }
  return kNoValIdx;
}

// IBitmapControl

IBitmapControl::IBitmapControl(float x, float y, const IBitmap& bitmap, int paramIdx, EBlend blend)
: IBitmapControl(IRECT(x, y, bitmap), bitmap, paramIdx, blend)
{}

IBitmapControl::IBitmapControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx, EBlend blend)
: IControl(bounds, paramIdx), IBitmapBase(bitmap)
{
  // Full weight, so the bitmap draws unfaded until SetDisabled changes the weight.
  mBlend = IBlend(blend, 1.f);
}

void IBitmapControl::Draw(IGraphics& g) { g.DrawBitmap(mBitmap, mRECT, mBitmap.FrameForValue(GetValue()), &mBlend); }

void IBitmapControl::OnRescale()
{
  if (GetUI())
    mBitmap = GetUI()->GetScaledBitmap(mBitmap);
}

// IKnobControlBase

IKnobControlBase::IKnobControlBase(const IRECT& bounds, int paramIdx, EDirection direction, double gearing)
: IControl(bounds, paramIdx), mDirection(direction), mGearing(gearing)
{}

void IKnobControlBase::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  mMouseDown = true;
  // The drag accumulates from the current value, not from where the pointer was pressed.
  mMouseDragValue = GetValue();
  if (mHideCursorOnDrag && GetUI())
    GetUI()->HideMouseCursor(true, true);
  IControl::OnMouseDown(x, y, mod);
}

void IKnobControlBase::OnMouseUp(float /*x*/, float /*y*/, const IMouseMod& /*mod*/)
{
  if (mHideCursorOnDrag && GetUI())
    GetUI()->HideMouseCursor(false);
  mMouseDown = false;
  SetDirty(false);
}

void IKnobControlBase::OnMouseDrag(float /*x*/, float /*y*/, float dX, float dY, const IMouseMod& mod)
{
  // A larger gearing divides each movement more, so fine control moves a tenth as far.
  const double gearing = IsFineControl(mod) ? mGearing * 10.0 : mGearing;
  const IRECT r = GetKnobDragBounds();
  if (mDirection == EDirection::Vertical)
  {
    if (r.H() <= 0.f)
      return;
    // T minus B is negative, so moving down (positive dY) lowers the value: with a 100-pixel-high
    // drag rectangle and gearing 1, dY = 10 subtracts 0.1.
    mMouseDragValue += static_cast<double>(dY) / static_cast<double>(r.T - r.B) / gearing;
  }
  else
  {
    if (r.W() <= 0.f)
      return;
    mMouseDragValue += static_cast<double>(dX) / static_cast<double>(r.R - r.L) / gearing;
  }
  // The drag value itself is clamped, so moving back reverses at once.
  mMouseDragValue = Clip(mMouseDragValue, 0.0, 1.0);

  double value = mMouseDragValue;
  const IParam* pParam = GetParam();
  if (pParam && pParam->GetStepped() && pParam->GetStep() > 0.0)
    value = pParam->ToNormalized(pParam->Constrain(pParam->FromNormalized(value)));
  SetValue(value);
  SetDirty();
}

void IKnobControlBase::OnMouseWheel(float /*x*/, float /*y*/, const IMouseMod& mod, float d)
{
  const double oldValue = GetValue();
  double newValue = oldValue;
  const IParam* pParam = GetParam();
  if (pParam && pParam->GetStepped() && pParam->GetStep() > 0.0)
  {
    if (d != 0.f)
    {
      const double step = pParam->GetStep();
      // One step in the parameter's own units per wheel event whatever the size of d; the result
      // is not clamped here, SetDirty clamps it.
      newValue = pParam->ToNormalized(pParam->FromNormalized(oldValue) + (d > 0.f ? step : -step));
    }
  }
  else
    newValue = oldValue + (IsFineControl(mod) ? 0.001 : 0.01) * static_cast<double>(d);
  SetValue(newValue);
  SetDirty();
}

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
