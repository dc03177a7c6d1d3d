// The control base and the framework's building blocks for controls: value slots bound to parameters,
// dirtiness, blend and disabled state, mouse hooks, value prompts; bitmap and knob bases.
// Controls belong to one surface and are used on the user-interface thread only.
#pragma once

#include <functional>
#include <vector>

#include "IGraphicsPopupMenu.h"
#include "IGraphicsStructs.h"
#include "IPlugParameter.h"

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

class IGraphics;
class IGEditorDelegate;
class IControl;

using IActionFunction = std::function<void(IControl*)>;

class IControl
{
public:
  /** A control with one value slot, bound to paramIdx (or to none). */
  explicit IControl(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction actionFunc = nullptr);
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;
  virtual ~IControl() = default;

  // Mouse hooks, called by the surface.
  /** The framework's reaction: a right-click prompts for a value. */
  virtual void OnMouseDown(float x, float y, const IMouseMod& mod);
  virtual void OnMouseUp(float /*x*/, float /*y*/, const IMouseMod& /*mod*/) {}
  virtual void OnMouseDrag(float /*x*/, float /*y*/, float /*dX*/, float /*dY*/, const IMouseMod& /*mod*/) {}
  /** The framework's reaction: prompts for a value. */
  virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  /** The framework's reaction: remembers the hover and redraws. */
  virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
  virtual void OnMouseOut();
  virtual void OnMouseWheel(float /*x*/, float /*y*/, const IMouseMod& /*mod*/, float /*d*/) {}

  /** Entries of the control's own context menu (none by default). */
  virtual void CreateContextMenu(IPopupMenu& /*contextMenu*/) {}
  virtual void OnContextSelection(int /*itemSelected*/) {}
  /** A choice from a value menu opened by PromptUserInput. */
  virtual void OnPopupMenuSelection(IPopupMenu* pSelectedMenu, int valIdx);
  virtual void OnTextEntryCompletion(const char* /*str*/, int /*valIdx*/) {}

  /** The drawing scale changed. */
  virtual void OnRescale() {}
  /** The control was attached to a surface. */
  virtual void OnAttached() {}

  virtual void Draw(IGraphics& g) = 0;

  virtual bool IsHit(float x, float y) const { return mTargetRECT.Contains(x, y); }
  /** The value slot under a position: 0 for a control with one slot. */
  virtual int GetValIdxForPos(float x, float y) const;

  /** Each slot (or the one given) takes its parameter's default, normalised, and is sent on like an edit. */
  virtual void SetValueToDefault(int valIdx = kNoValIdx);
  /** A value from the plug-in (host, preset, restore): shown, not sent back. */
  virtual void SetValueFromDelegate(double value, int valIdx = 0);
  /** A value the user chose in a menu or typed: set and sent on like an edit. */
  virtual void SetValueFromUserInput(double value, int valIdx = 0);

  /** Marks the control for redraw. With triggerAction, the slot's (or every slot's) value is clamped and sent
   *  to the plug-in and host as an edit from the editor, controls bound to the same parameter follow, and the
   *  action function runs. */
  virtual void SetDirty(bool triggerAction = true, int valIdx = kNoValIdx);
  virtual void SetClean() { mDirty = false; }
  virtual bool IsDirty() const { return mDirty; }

  /** Greys the control out (blend weight 0.25) and keeps every mouse event from it; enabling restores 1.0. */
  virtual void SetDisabled(bool disable);
  bool IsDisabled() const { return mDisabled; }
  virtual void Hide(bool hide);
  bool IsHidden() const { return mHide; }
  void SetIgnoreMouse(bool ignore) { mIgnoreMouse = ignore; }
  bool GetIgnoreMouse() const { return mIgnoreMouse; }
  bool GetMouseDblAsSingleClick() const { return mDblAsSingleClick; }
  bool GetMouseIsOver() const { return mMouseIsOver; }

  /** Opens a value entry (continuous parameter) or a menu of the display texts (list parameter) for the slot.
   *  Nothing happens for a negative slot, an unbound slot or while prompts are disabled. */
  void PromptUserInput(int valIdx = 0);
  void SetDisablePrompt(bool disable) { mDisablePrompt = disable; }
  bool GetDisablePrompt() const { return mDisablePrompt; }

  // Value slots.
  int NVals() const { return static_cast<int>(mVals.size()); }
  void SetValue(double value, int valIdx = 0);
  double GetValue(int valIdx = 0) const;
  int GetParamIdx(int valIdx = 0) const;
  void SetParamIdx(int paramIdx, int valIdx = 0);
  /** The parameter bound to the slot, or null. */
  const IParam* GetParam(int valIdx = 0) const;
  /** The slot bound to paramIdx, or kNoValIdx. */
  int LinkedToParam(int paramIdx) const;

  const IRECT& GetRECT() const { return mRECT; }
  void SetRECT(const IRECT& bounds) { mRECT = bounds; }
  const IRECT& GetTargetRECT() const { return mTargetRECT; }
  void SetTargetRECT(const IRECT& bounds) { mTargetRECT = bounds; }
  void SetTargetAndDrawRECTs(const IRECT& bounds) { mRECT = mTargetRECT = bounds; }

  const IText& GetText() const { return mText; }
  void SetText(const IText& text) { mText = text; }
  const IBlend& GetBlend() const { return mBlend; }
  void SetBlend(const IBlend& blend) { mBlend = blend; }

  int GetTag() const { return mTag; }
  const char* GetGroup() const { return mGroup.Get(); }
  void SetActionFunction(IActionFunction actionFunc) { mActionFunc = std::move(actionFunc); }

  /** Set by the surface when it takes the control. */
  void SetDelegate(IGEditorDelegate& dlg) { mDelegate = &dlg; }
  void SetUI(IGraphics* pGraphics) { mGraphics = pGraphics; }
  void SetTagAndGroup(int tag, const char* group)
  {
    mTag = tag;
    mGroup.Set(group);
  }
  IGEditorDelegate* GetDelegate() const { return mDelegate; }
  IGraphics* GetUI() const { return mGraphics; }

protected:
  struct ValueSlot
  {
    int paramIdx;
    double value;
  };

  IRECT mRECT;
  IRECT mTargetRECT;
  IText mText = DEFAULT_TEXT;
  IBlend mBlend;
  bool mDisabled = false;
  bool mHide = false;
  bool mIgnoreMouse = false;
  bool mDirty = true;
  bool mMouseIsOver = false;
  bool mDblAsSingleClick = false;
  bool mDisablePrompt = true;

private:
  std::vector<ValueSlot> mVals;
  int mTag = kNoTag;
  WDL_String mGroup;
  IActionFunction mActionFunc;
  IGEditorDelegate* mDelegate = nullptr;
  IGraphics* mGraphics = nullptr;
};

/** Holds a bitmap handle for controls that draw one. */
class IBitmapBase
{
public:
  explicit IBitmapBase(const IBitmap& bitmap) : mBitmap(bitmap) {}
  virtual ~IBitmapBase() = default;
  const IBitmap& GetBitmap() const { return mBitmap; }

protected:
  IBitmap mBitmap;
};

/** Draws a film-strip bitmap, the frame chosen by the value: value 0 shows frame 1, value 1 the last. */
class IBitmapControl : public IControl, public IBitmapBase
{
public:
  /** Bounds: (x, y) plus one frame of the bitmap. */
  IBitmapControl(float x, float y, const IBitmap& bitmap, int paramIdx = kNoParameter, EBlend blend = EBlend::Default);
  IBitmapControl(const IRECT& bounds, const IBitmap& bitmap, int paramIdx = kNoParameter,
                 EBlend blend = EBlend::Default);

  void Draw(IGraphics& g) override;
  /** Swaps the bitmap for the variant of the surface's current screen scale. */
  void OnRescale() override;
};

/** The dragging, wheel and mouse-up behaviour shared by knobs. */
class IKnobControlBase : public IControl
{
public:
  IKnobControlBase(const IRECT& bounds, int paramIdx = kNoParameter, EDirection direction = EDirection::Vertical,
                   double gearing = DEFAULT_GEARING);

  /** Starts a drag from the current value (hiding the cursor if asked); a right-click prompts. */
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  /** Moves the drag value by the pointer's movement: a full sweep takes the drag rectangle's size times the
   *  gearing (ten times that with Shift or Control); the drag value itself is clamped to 0..1. */
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  /** 0.01 per wheel unit (0.001 with Shift or Control); one step for a stepped parameter. */
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  virtual IRECT GetKnobDragBounds() const { return mTargetRECT; }

  EDirection GetDirection() const { return mDirection; }
  double GetGearing() const { return mGearing; }
  bool GetMouseDown() const { return mMouseDown; }
  double GetMouseDragValue() const { return mMouseDragValue; }
  void SetHideCursorOnDrag(bool hide) { mHideCursorOnDrag = hide; }

protected:
  static bool IsFineControl(const IMouseMod& mod) { return mod.S || mod.C; }

  EDirection mDirection;
  double mGearing;
  bool mMouseDown = false;
  double mMouseDragValue = 0.0;
  bool mHideCursorOnDrag = true;
};

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
