// The editor: the construction of its drawing surface, the layout of its controls and its reaction to the
// switches that turn a section off. Built only with the editor.
#include "KELVO.h"

#include "IControls.h"
#include "IKnobControl.h"
#include "KELVOLayout.h"

#if defined(OS_MAC)
  // The editor's macOS surface (IGraphicsMac, a Cocoa view with its own drawing back-end) is not part of this tree:
  // platform/iplug2/IGraphics has surfaces for Windows, X11 and off-screen drawing only.
  #error "No macOS graphics surface: the editor needs IGraphicsMac.h in platform/iplug2/IGraphics/Platforms"
#elif defined(OS_WIN)
  #include "IGraphicsWin.h"
  #include "IPlugWinModule.h"
#else
  #include "IGraphicsLinux.h"
  #include "IGraphicsOffscreen.h"
#endif

using namespace iplug::igraphics;

namespace {
// The build's default font name and text size (set for the graphics layer in the top-level CMakeLists.txt): the
// name the font file is registered under, and the knobs' value-text size.
constexpr const char* kFontName = DEFAULT_FONT;
constexpr float kValueTextSize = DEFAULT_TEXT_SIZE;
constexpr float kResizerSize = 17.f; // the corner handle's side on screen, in points at scale 1
constexpr float kMinScale = 0.67f;
constexpr float kMaxScale = 1.5f;
constexpr float kInitialScale = 1.f;
} // namespace

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

/** Creates the editor's surface of this platform with the settings it needs to find the images and the font. */
IGraphics* MakeGraphics(IGEditorDelegate& dlg, int w, int h, int fps, float scale)
{
#if defined(OS_MAC)
  IGraphicsMac* pGraphics = new IGraphicsMac(dlg, w, h, fps, scale);
  pGraphics->SetBundleID(BUNDLE_ID_VST3);
  pGraphics->SetSharedResourcesSubPath(SHARED_RESOURCES_SUBPATH);
#elif defined(OS_WIN)
  IGraphicsWin* pGraphics = new IGraphicsWin(dlg, w, h, fps, scale);
  // The plug-in library's own module handle, which its entry point stored: the images and the font are its resources.
  pGraphics->SetWinModuleHandle(GetPluginWinModuleHandle());
#else
  // Linux: a window inside the host's X11 window when the editor opens in one; without a parent window (tests,
  // kelvo-editor-shot) an image of its own. The resources lie in the VST3 bundle, as on macOS.
  IGraphics* pGraphics = nullptr;
  if (dlg.GetOpeningParentWindow())
    pGraphics = new IGraphicsLinux(dlg, w, h, fps, scale);
  else
    pGraphics = new IGraphicsOffscreen(dlg, w, h, fps, scale);
  pGraphics->SetBundleID(BUNDLE_ID_VST3);
  pGraphics->SetSharedResourcesSubPath(SHARED_RESOURCES_SUBPATH);
#endif
  return pGraphics;
}

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE

void KELVO::InstallEditor()
{
  mMakeGraphicsFunc = [this]() { return MakeGraphics(*this, PLUG_WIDTH, PLUG_HEIGHT, PLUG_FPS, kInitialScale); };

  mLayoutFunc = [this](IGraphics* pGraphics) {
    pGraphics->AttachBackground(BACKGROUND_FN);
    pGraphics->LoadFont(kFontName, POPPINS_FN); // without it the text falls back to a system font
    pGraphics->AttachCornerResizer(EUIResizerMode::Scale, false, COLOR_GRAY, COLOR_GRAY, COLOR_GRAY, kResizerSize);

    const IText valueText(kValueTextSize, COLOR_RED, kFontName, EAlign::Center, EVAlign::Bottom, 0.f,
                          DEFAULT_TEXTENTRY_BGCOLOR, DEFAULT_TEXTENTRY_FGCOLOR);
    using kelvo_layout::ControlKind;
    using kelvo_layout::FramesOf;
    const IBitmap bypassBitmap = pGraphics->LoadBitmap(BYPASSBTN_FN, FramesOf(ControlKind::BypassSwitch), false, 0);
    const IBitmap trimBitmap = pGraphics->LoadBitmap(TRIMKNOB_FN, FramesOf(ControlKind::TrimKnob), false, 0);
    const IBitmap knobBitmap = pGraphics->LoadBitmap(KNOB_FN, FramesOf(ControlKind::Knob), false, 0);
    const IBitmap revKnobBitmap = pGraphics->LoadBitmap(REVKNOB_FN, FramesOf(ControlKind::ReverseKnob), false, 0);
    const IBitmap smallBtnBitmap = pGraphics->LoadBitmap(SMALLBTN_FN, FramesOf(ControlKind::Switch), false, 0);

    // One control per parameter where the shared layout places it; a knob's bounds are its top-left corner plus
    // one frame of its image.
    for (const kelvo_layout::ControlPlace& place : kelvo_layout::kControls)
    {
      const auto knob = [&](const IBitmap& bitmap) {
        return new IKnobControl(IRECT(place.x, place.y, bitmap), bitmap, place.paramIdx, valueText);
      };
      IControl* pControl = nullptr;
      switch (place.kind)
      {
        case ControlKind::Knob:
          pControl = knob(knobBitmap);
          break;
        case ControlKind::ReverseKnob:
          pControl = knob(revKnobBitmap);
          break;
        case ControlKind::TrimKnob:
          pControl = knob(trimBitmap);
          break;
        case ControlKind::Switch:
          pControl = new IBSwitchControl(place.x, place.y, smallBtnBitmap, place.paramIdx);
          break;
        case ControlKind::BypassSwitch:
          pControl = new IBSwitchControl(place.x, place.y, bypassBitmap, place.paramIdx);
          break;
      }
      pGraphics->AttachControl(pControl, kNoTag, "");
    }

    pGraphics->SetScaleConstraints(kMinScale, kMaxScale);
    pGraphics->EnableMouseOver(true);
    mUIBuilt = true;
  };
}

// The framework runs this on the user-interface thread only: updates from a restoring or host thread are
// handed over to that thread, so the controls are never changed while they are being drawn.
void KELVO::OnParamChangeUI(int paramIdx, EParamSource /*source*/)
{
  IGraphics* pGraphics = GetUI();
  if (!pGraphics || !mUIBuilt)
    return;

  switch (paramIdx)
  {
    case kSolo:
      pGraphics->DisableControl(kMix, mSolo);
      break;
    case kDlyOnly:
      pGraphics->DisableControl(kPitch, mDetuneOff);
      break;
    case kHiCut:
      pGraphics->DisableControl(kGenHiCut, mHiCutOff);
      break;
    case kLoCut:
      pGraphics->DisableControl(kGenLowCut, mLoCutOff);
      break;
    default:
      break;
  }
}
