// The editor-facing side of a plug-in: its parameters and the hooks that link parameters and editor.
#pragma once

#include <memory>
#include <vector>

#include "IPlugConstants.h"
#include "IPlugParameter.h"
#include "IPlugStructs.h"

BEGIN_IPLUG_NAMESPACE

class IEditorDelegate
{
public:
  explicit IEditorDelegate(int nParams)
  {
    mParams.reserve(static_cast<size_t>(nParams > 0 ? nParams : 0));
    for (int i = 0; i < nParams; ++i)
      mParams.emplace_back(std::make_unique<IParam>());
  }
  IEditorDelegate(const IEditorDelegate&) = delete;
  IEditorDelegate& operator=(const IEditorDelegate&) = delete;
  virtual ~IEditorDelegate() = default;

  IParam* GetParam(int paramIdx) { return mParams[static_cast<size_t>(paramIdx)].get(); }
  const IParam* GetParam(int paramIdx) const { return mParams[static_cast<size_t>(paramIdx)].get(); }
  int NParams() const { return static_cast<int>(mParams.size()); }

  /** Called by the framework whenever it has set a parameter's value; passes the index on. */
  virtual void OnParamChange(int paramIdx, EParamSource /*source*/, int /*sampleOffset*/ = -1)
  {
    OnParamChange(paramIdx);
  }
  /** The plug-in's per-parameter change hook. */
  virtual void OnParamChange(int /*paramIdx*/) {}
  /** The editor-side change hook, run whenever the editor is brought up to date for a parameter. */
  virtual void OnParamChangeUI(int /*paramIdx*/, EParamSource /*source*/ = kUnknown) {}

  /** Runs the change handler and then the editor reaction for every parameter, in index order. */
  virtual void OnParamReset(EParamSource source)
  {
    for (int i = 0; i < NParams(); ++i)
    {
      OnParamChange(i, source);
      OnParamChangeUI(i, source);
    }
  }

  /** Brings the editor up to date after a state or preset restore: every parameter is sent to the editor. */
  virtual void OnRestoreState()
  {
    for (int i = 0; i < NParams(); ++i)
      SendParameterValueFromDelegate(i, GetParam(i)->GetNormalized(), true);
  }

  /** A value for the editor's controls; the editor layer updates its controls, then the reaction runs. */
  virtual void SendParameterValueFromDelegate(int paramIdx, double /*value*/, bool /*normalized*/)
  {
    OnParamChangeUI(paramIdx, kDelegate);
  }

  // Edit gesture from the editor: begin, value, end.
  virtual void BeginInformHostOfParamChangeFromUI(int /*paramIdx*/) {}
  virtual void SendParameterValueFromUI(int paramIdx, double /*normalizedValue*/) { OnParamChangeUI(paramIdx, kUI); }
  virtual void EndInformHostOfParamChangeFromUI(int /*paramIdx*/) {}

  // Editor window.
  virtual void* OpenWindow(void* /*pParent*/) { return nullptr; }
  /** The editor changed its size on screen (pixels); format layers pass it on to the host. */
  virtual bool EditorResizeFromUI(int /*viewWidth*/, int /*viewHeight*/, bool /*needsPlatformResize*/) { return false; }
  /** A right-click on a control bound to the parameter, at (x, y) in the editor's pixels. Returns true when the
   *  host showed its own context menu for the parameter. */
  virtual bool PopupHostContextMenuForParam(int /*paramIdx*/, int /*x*/, int /*y*/) { return false; }
  /** A mouse-down on a control bound to the parameter, offered to the host before the editor handles it.
   *  Returns true when the host took the click. */
  virtual bool OfferParamMouseDownToHost(int /*paramIdx*/, bool /*rightButton*/, bool /*shift*/, bool /*control*/,
                                         bool /*alt*/)
  {
    return false;
  }
  /** The framework's idle work, run every 20 ms on the user-interface thread while the editor is open. */
  virtual void OnIdleFromUI() {}
  virtual void CloseWindow() {}
  virtual void OnUIOpen() {}
  virtual void OnUIClose() {}

  int GetEditorWidth() const { return mEditorWidth; }
  int GetEditorHeight() const { return mEditorHeight; }
  float GetEditorScale() const { return mEditorScale; }
  void SetEditorSize(int width, int height)
  {
    mEditorWidth = width;
    mEditorHeight = height;
  }
  void SetEditorScale(float scale) { mEditorScale = scale; }

  void SetSizeConstraints(int widthLo, int widthHi, int heightLo, int heightHi)
  {
    mMinWidth = widthLo < widthHi ? widthLo : widthHi;
    mMaxWidth = widthLo < widthHi ? widthHi : widthLo;
    mMinHeight = heightLo < heightHi ? heightLo : heightHi;
    mMaxHeight = heightLo < heightHi ? heightHi : heightLo;
  }
  int GetMinWidth() const { return mMinWidth; }
  int GetMaxWidth() const { return mMaxWidth; }
  int GetMinHeight() const { return mMinHeight; }
  int GetMaxHeight() const { return mMaxHeight; }

private:
  std::vector<std::unique_ptr<IParam>> mParams;
  int mEditorWidth = 0;
  int mEditorHeight = 0;
  float mEditorScale = 1.f;
  int mMinWidth = 0;
  int mMaxWidth = 0;
  int mMinHeight = 0;
  int mMaxHeight = 0;
};

END_IPLUG_NAMESPACE
