// The plug-in's editor, drawn off-screen: surface creation, layout, the knob, and the reaction to switches.
// The images are generated here with the pixel sizes of the real ones (double resolution only, frames in
// distinct colours) so that every pixel drawn tells where it came from.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EditorTestSupport.h"
#include "IGraphicsOffscreen.h"
#include "IKnobControl.h"
#include "KELVOLayout.h"
#include "KELVOTestAccess.h"

using namespace iplug;
using namespace iplug::igraphics;
using kelvo_test::FrameColor;
using kelvo_test::FrameFromColor;

namespace {
const IColor kBackgroundColor(255, 20, 30, 40);
const IColor kSwitchOffColor(255, 0, 90, 0);
const IColor kSwitchOnColor(255, 0, 250, 0);

// Frame 1 of a two-frame switch strip gets the off colour and any other frame the on colour, so a
// switch's state can be read from one pixel.
IColor SwitchColor(int frame) { return frame == 1 ? kSwitchOffColor : kSwitchOnColor; }

/** The six images at double resolution and a font under the names the layout asks for. */
class ArtFolder
{
public:
  // Each image is twice the point size the editor uses, e.g. the 900 by 620 background covers the
  // 450 by 310 surface. The trim strip has 101 frames and the other knobs 100, which the
  // frame-rounding test relies on.
  ArtFolder()
  {
    kelvo_test::WriteSolidImage(dir.File("Background@2x.png"), 900, 620, kBackgroundColor);
    kelvo_test::WriteFilmStrip(dir.File("BypassBtn@2x.png"), 59, 59, 2, SwitchColor);
    kelvo_test::WriteFilmStrip(dir.File("TrimKnob@2x.png"), 132, 132, 101, FrameColor);
    kelvo_test::WriteFilmStrip(dir.File("Knob@2x.png"), 132, 132, 100, FrameColor);
    kelvo_test::WriteFilmStrip(dir.File("RevKnob@2x.png"), 132, 132, 100, FrameColor);
    kelvo_test::WriteFilmStrip(dir.File("SmallBtn@2x.png"), 34, 34, 2, SwitchColor);
    // copy_file fails if the target exists; the folder is a fresh TempDir, so the font name is
    // free.
    std::filesystem::copy_file(kelvo_test::SystemTestFontPath(), dir.File("Poppins-Medium.ttf"));
  }
  // Made once per suite and removed with the ArtFolder in TearDownTestSuite.
  kelvo_test::TempDir dir;
};

// One expected control: its bounds in points and how many frames its image strip has, which also
// tells knob (more than two) from switch.
struct ControlRow
{
  std::string name;
  int paramIdx;
  IRECT bounds;
  int frames;
};

// Position in the control list, as laid out: the background, then the shared layout's controls.
std::vector<ControlRow> Layout()
{
  // The background comes first, spans the whole editor and is bound to no parameter.
  std::vector<ControlRow> rows = {{"Background", kNoParameter, {0, 0, 450, 310}, 1}};
  for (const kelvo_layout::ControlPlace& place : kelvo_layout::kControls)
  {
    // Controls are square, sized by their kind, with the top-left corner taken from the shared
    // layout.
    const float size = kelvo_layout::SizeOf(place.kind);
    rows.push_back({"parameter " + std::to_string(place.paramIdx) + " (" + place.caption + ")", place.paramIdx,
                    IRECT(place.x, place.y, place.x + size, place.y + size), kelvo_layout::FramesOf(place.kind)});
  }
  return rows;
}
// Built once at static initialisation and shared by every test as the expected control list.
const std::vector<ControlRow> kLayout = Layout();

class KELVOEditor : public ::testing::Test
{
protected:
  // The art is written once for all tests; SetUp only points each new plug at it.
  static void SetUpTestSuite() { sArt = new ArtFolder(); }
  static void TearDownTestSuite()
  {
    delete sArt;
    sArt = nullptr;
  }

  void SetUp() override
  {
    // Set before the plug is made and cleared in TearDown after the plug is destroyed, so each
    // plug sees the generated images.
    SetBundleResourcesPath(BUNDLE_ID_VST3, sArt->dir.Path().c_str());
    plug.reset(static_cast<KELVO*>(MakePlug(InstanceInfo())));
  }
  void TearDown() override
  {
    plug.reset();
    SetBundleResourcesPath(BUNDLE_ID_VST3, nullptr);
  }

  IGraphicsOffscreen& Open()
  {
    // A null parent opens the off-screen surface; the layout runs here, not when the plug is made.
    plug->OpenWindow(nullptr);
    return UI();
  }
  IGraphicsOffscreen& UI() { return *static_cast<IGraphicsOffscreen*>(plug->GetUI()); }
  // Returns the control bound to the parameter; the layout test checks there is exactly one per
  // parameter.
  IControl& Control(int paramIdx)
  {
    IControl* pFound = nullptr;
    UI().ForControlWithParam(paramIdx, [&](IControl& c) { pFound = &c; });
    return *pFound;
  }
  // Centre of the expected bounds, in points, used wherever a test points the mouse at a control.
  static float CX(int paramIdx) { return RowOf(paramIdx).bounds.MW(); }
  static float CY(int paramIdx) { return RowOf(paramIdx).bounds.MH(); }
  static const ControlRow& RowOf(int paramIdx)
  {
    for (const auto& row : kLayout)
      if (row.paramIdx == paramIdx)
        return row;
    throw std::logic_error("no control");
  }
  // The default modifier is a plain left button; a press and release at the centre toggles a
  // switch.
  void Click(int paramIdx, const IMouseMod& mod = IMouseMod(true))
  {
    UI().OnMouseDown(CX(paramIdx), CY(paramIdx), mod);
    UI().OnMouseUp(CX(paramIdx), CY(paramIdx), mod);
  }
  /** A host (or preset) change arriving on the user-interface thread. */
  void SetFromHost(int paramIdx, double value)
  {
    // Sets the real value, lets the plug react as to a host change, then sends the clamped
    // normalised value to the editor's controls, in that order.
    plug->GetParam(paramIdx)->Set(value);
    plug->OnParamChange(paramIdx, kHost);
    plug->SendParameterValueFromDelegate(paramIdx, plug->GetParam(paramIdx)->GetNormalized(), true);
  }
  // Parameter indices of the disabled controls, in control-list order, which the restore test
  // compares against.
  std::vector<int> DisabledParams()
  {
    std::vector<int> disabled;
    UI().ForAllControls([&](IControl& c) {
      if (c.IsDisabled())
        disabled.push_back(c.GetParamIdx());
    });
    return disabled;
  }
  /** The frame of the knob's strip shown at its centre. */
  int FrameShown(int paramIdx)
  {
    // Renders first so the pixel reflects the value most recently set.
    UI().RenderAll();
    // The knob image covers its centre, so the pixel there carries the frame's colour and
    // FrameFromColor maps it back.
    return FrameFromColor(UI().GetPixel(static_cast<int>(CX(paramIdx)), static_cast<int>(CY(paramIdx))));
  }

  static ArtFolder* sArt;
  std::unique_ptr<KELVO> plug;
};

ArtFolder* KELVOEditor::sArt = nullptr;

// Turns recorded host edits into text, e.g. a begin, value 0.3 and end on parameter 1 become
// "begin 1; value 1=0.300; end 1; ".
std::string Describe(const std::vector<IPlugHeadless::HostEdit>& edits)
{
  std::string s;
  for (const auto& e : edits)
  {
    // Indexed by the edit's kind, so the order of these names must match the kinds' values.
    static const char* kKinds[] = {"begin", "value", "end"};
    s += std::string(kKinds[e.kind]) + " " + std::to_string(e.paramIdx);
    if (e.kind == IPlugHeadless::HostEdit::kValue)
      s += "=" + std::to_string(e.normalizedValue).substr(0, 5);
    s += "; ";
  }
  return s;
}
} // namespace

// Surface and layout

TEST_F(KELVOEditor, SurfaceIsTheDesignSizeAtScaleOneWithTheBundlesSettings)
{
  EXPECT_EQ(plug->GetUI(), nullptr); // nothing of the editor before the host opens it
  IGraphicsOffscreen& g = Open();
  EXPECT_EQ(g.Width(), 450);
  EXPECT_EQ(g.Height(), 310);
  // The editor opens at the design size of 450 by 310 points, unscaled.
  EXPECT_EQ(g.GetDrawScale(), 1.f);
  EXPECT_EQ(g.FPS(), 60);
  EXPECT_STREQ(g.GetBundleID(), "com.Corvane.vst3.KELVO");
  EXPECT_STREQ(g.GetSharedResourcesSubPath(), "KELVO");
}

TEST_F(KELVOEditor, LayoutAttachesOneControlPerParameterInOrderWithTheirBoundsAndImages)
{
  // The built flag is false until the host opens the editor.
  EXPECT_FALSE(KELVOTestAccess(*plug).UIBuilt());
  IGraphicsOffscreen& g = Open();
  EXPECT_TRUE(KELVOTestAccess(*plug).UIBuilt());
  // Asserted so the loop below can index kLayout by control index.
  ASSERT_EQ(g.NControls(), static_cast<int>(kLayout.size()));
  for (int i = 0; i < g.NControls(); ++i)
  {
    const ControlRow& row = kLayout[static_cast<size_t>(i)];
    IControl* pControl = g.GetControl(i);
    SCOPED_TRACE(row.name);
    // Controls are expected in the same order as kLayout, the background at index 0.
    EXPECT_EQ(pControl->GetRECT(), row.bounds);
    EXPECT_EQ(pControl->GetTargetRECT(), row.bounds);
    EXPECT_EQ(pControl->GetParamIdx(), row.paramIdx);
    EXPECT_EQ(pControl->GetTag(), kNoTag);
    EXPECT_STREQ(pControl->GetGroup(), "");
    EXPECT_EQ(pControl->GetBlend().mWeight, 1.f);
    auto* pBitmapBase = dynamic_cast<IBitmapBase*>(pControl);
    ASSERT_NE(pBitmapBase, nullptr);
    EXPECT_EQ(pBitmapBase->GetBitmap().N(), row.frames);
    // A strip of more than two frames marks a knob and one of two frames bound to a parameter a
    // switch; the one-frame background is neither.
    const bool isKnob = dynamic_cast<IKnobControl*>(pControl) != nullptr;
    const bool isSwitch = dynamic_cast<IBSwitchControl*>(pControl) != nullptr;
    EXPECT_EQ(isKnob, row.frames > 2);
    EXPECT_EQ(isSwitch, row.frames <= 2 && row.paramIdx != kNoParameter);
  }

  // Each parameter has exactly one control, inside the editor and clear of every other control.
  for (int p = 0; p < kNumParams; ++p)
  {
    int n = 0;
    g.ForControlWithParam(p, [&](IControl&) { ++n; });
    EXPECT_EQ(n, 1) << p;
  }
  // Starts at 1 because row 0 is the background, which holds every other control.
  for (size_t i = 1; i < kLayout.size(); ++i)
  {
    EXPECT_TRUE(kLayout[0].bounds.Contains(kLayout[i].bounds)) << kLayout[i].name;
    for (size_t j = i + 1; j < kLayout.size(); ++j)
      EXPECT_FALSE(kLayout[i].bounds.Intersects(kLayout[j].bounds)) << kLayout[i].name << " and " << kLayout[j].name;
  }

  // The resize handle: outside the list, grey, 17 points in the corner.
  ASSERT_NE(g.GetCornerResizer(), nullptr);
  // 17 points in from each edge: 450 minus 17 is 433 and 310 minus 17 is 293.
  EXPECT_EQ(g.GetCornerResizer()->GetRECT(), IRECT(433, 293, 450, 310));
  EXPECT_EQ(g.GetCornerResizer()->GetCurrentColor(), COLOR_GRAY);
  EXPECT_EQ(g.GetResizerMode(), EUIResizerMode::Scale);
  EXPECT_FALSE(g.GetLayoutOnResize());
  EXPECT_EQ(g.GetMinScale(), 0.67f);
  EXPECT_EQ(g.GetMaxScale(), 1.5f);
  EXPECT_TRUE(g.MouseOverEnabled());
}

TEST_F(KELVOEditor, ReopeningBuildsTheSameLayoutAndKeepsSizeAndScale)
{
  IGraphicsOffscreen& first = Open();
  // (445, 305) lies inside the handle's 433 to 450 by 293 to 310 square.
  first.OnMouseDown(445, 305, IMouseMod(true)); // the handle
  // Dragged to 1.2 times the width and 1.25 times the height; the expected scale is 1.2, the
  // smaller of the two.
  first.OnMouseDrag(445 * 1.2f, 305 * 1.25f, 0, 0, IMouseMod(true));
  first.OnMouseUp(445 * 1.2f, 305 * 1.25f, IMouseMod(true));
  EXPECT_FLOAT_EQ(first.GetDrawScale(), 1.2f);
  // Closing drops the surface but keeps the built flag, which the reopened layout then finds set.
  plug->CloseWindow();
  EXPECT_EQ(plug->GetUI(), nullptr);
  EXPECT_TRUE(KELVOTestAccess(*plug).UIBuilt());

  IGraphicsOffscreen& second = Open();
  EXPECT_FLOAT_EQ(second.GetDrawScale(), 1.2f);
  EXPECT_EQ(second.Width(), 450);
  EXPECT_EQ(second.Height(), 310);
  // The point size stays 450, while the pixel width is 450 times 1.2, i.e. 540.
  EXPECT_EQ(second.PixelWidth(), 540);
  ASSERT_EQ(second.NControls(), static_cast<int>(kLayout.size()));
  for (int i = 0; i < second.NControls(); ++i)
    EXPECT_EQ(second.GetControl(i)->GetRECT(), kLayout[static_cast<size_t>(i)].bounds);
}

TEST_F(KELVOEditor, ResizeHandleChangesOnlyTheScaleBetweenTwoThirdsAndOneAndAHalf)
{
  IGraphicsOffscreen& g = Open();
  g.OnMouseDown(445, 305, IMouseMod(true));
  struct Step
  {
    float x, y, scale;
  };
  // 1.3 and 1.4 give the smaller ratio 1.3; 3000 overshoots and is held at 1.5; 100 undershoots
  // and is held at 0.67; the last step returns to 1.
  for (const Step s :
       {Step{445 * 1.3f, 305 * 1.4f, 1.3f}, Step{3000, 3000, 1.5f}, Step{100, 100, 0.67f}, Step{445, 305, 1.f}})
  {
    // The surface reports the pointer in scaled points, so each target is divided by the current
    // scale.
    g.OnMouseDrag(s.x / g.GetDrawScale(), s.y / g.GetDrawScale(), 0, 0, IMouseMod(true)); // pointer in points
    EXPECT_FLOAT_EQ(g.GetDrawScale(), s.scale);
    EXPECT_EQ(g.Width(), 450);
    EXPECT_EQ(g.Height(), 310);
    EXPECT_EQ(g.NControls(), static_cast<int>(kLayout.size())); // no new layout
    // A control's bounds stay in points at every scale, since the layout is not rebuilt.
    EXPECT_EQ(g.GetControl(6)->GetRECT(), kLayout[6].bounds);
  }
  g.OnMouseUp(445, 305, IMouseMod(true));
}

// Drawing

TEST_F(KELVOEditor, BackgroundFillsTheSurfaceAtScreenScaleOneAndTwo)
{
  IGraphicsOffscreen& g = Open();
  for (float screenScale : {1.f, 2.f})
  {
    // The screen scale changes only the pixel size, e.g. 900 by 620 pixels at scale 2.
    g.SetPlatformScreenScale(screenScale);
    g.RenderAll();
    const int w = static_cast<int>(450 * screenScale), h = static_cast<int>(310 * screenScale);
    ASSERT_EQ(g.PixelWidth(), w);
    ASSERT_EQ(g.PixelHeight(), h);
    EXPECT_EQ(g.GetControl(0)->GetRECT(), IRECT(0, 0, 450, 310));
    // Corners and edge midpoints, except the bottom-right corner, which the resize handle covers.
    for (auto [x, y] : {std::pair<int, int>{0, 0}, {w - 1, 0}, {0, h - 1}, {w / 2, h - 1}, {w - 1, h / 2}})
      EXPECT_EQ(g.GetPixel(x, y), kBackgroundColor) << screenScale << ": " << x << "," << y;
    EXPECT_EQ(g.GetPixel(w - 1, h - 1), COLOR_GRAY); // the handle on top
    // Every third pixel in each direction is checked for full opacity.
    int transparent = 0;
    for (int y = 0; y < h; y += 3)
      for (int x = 0; x < w; x += 3)
        transparent += g.GetPixel(x, y).A != 255;
    EXPECT_EQ(transparent, 0);
  }
}

TEST_F(KELVOEditor, KnobShowsTheNearestFrameRoundingHalvesUp)
{
  Open();
  struct Case
  {
    int paramIdx;
    double value;
    int frame;
  };
  // Frames are numbered from 1 and chosen as the rounded value times (frames minus 1), plus 1. For
  // Mix (100 frames), 0.5/99 times 99 is exactly 0.5, which rounds up to frame 2, and 0.5 gives
  // 49.5, hence 51. For Trim (101 frames), 0.5 gives 50, hence 51. For HiCut, 0.25 times 99 is
  // 24.75, hence 26.
  const std::vector<Case> cases = {
    {kMix, 0.0, 1},        {kMix, 0.5 / 99.0, 2},         {kMix, 0.5 / 99.0 - 1e-9, 1}, {kMix, 0.5, 51},
    {kMix, 1.0, 100},      {kOutputTrim, 0.0, 1},         {kOutputTrim, 0.5, 51},       {kOutputTrim, 1.0, 101},
    {kGenHiCut, 0.25, 26}, {kOutputTrim, 0.5 / 100.0, 2},
  };
  for (const auto& c : cases)
  {
    // Sets only the control's normalised value, then reads back which frame is drawn.
    Control(c.paramIdx).SetValueFromDelegate(c.value);
    EXPECT_EQ(FrameShown(c.paramIdx), c.frame) << c.paramIdx << " at " << c.value;
  }
}

TEST_F(KELVOEditor, KnobsShowTheirValueWithUnitInRedUnderTheImage)
{
  IGraphicsOffscreen& g = Open();
  g.RenderAll();
  struct Expected
  {
    int paramIdx;
    const char* text;
  };
  for (const Expected e : {Expected{kMix, "30.0 %"}, Expected{kGenLowCut, "40 Hz"}, Expected{kGenHiCut, "15.0 kHz"},
                           Expected{kOutputTrim, "0.0 dB"}, Expected{kPitch, "15.0 Cts"}, Expected{kDelay, "20.0 mS"}})
  {
    const IRECT b = RowOf(e.paramIdx).bounds;
    // The value strip spans the knob's width, from 18 points above its bottom edge to 4 below.
    const IRECT valueBounds(b.L, b.B - 18.f, b.R, b.B + 4.f);
    int found = 0;
    for (const auto& t : g.GetDrawnTexts())
    {
      if (t.bounds != valueBounds)
        continue;
      ++found;
      EXPECT_EQ(t.str, e.text);
      EXPECT_STREQ(t.text.mFont, "Poppins-Medium");
      EXPECT_EQ(t.text.mSize, 17.f);
      EXPECT_EQ(t.text.mFGColor, COLOR_RED);
      EXPECT_EQ(t.text.mAlign, EAlign::Center);
      EXPECT_EQ(t.text.mVAlign, EVAlign::Bottom);
      EXPECT_EQ(t.weight, 1.f);
    }
    EXPECT_EQ(found, 1) << e.text;
  }
  // Exactly six texts: one per knob, and none from the switches or the background.
  EXPECT_EQ(g.GetDrawnTexts().size(), 6u); // the switches and the background draw no text
}

TEST_F(KELVOEditor, DisabledKnobDrawsItsFrameAtAQuarterAndItsTextAtFullOpacity)
{
  IGraphicsOffscreen& g = Open();
  const int cx = static_cast<int>(CX(kMix)), cy = static_cast<int>(CY(kMix));
  g.RenderAll();
  const IColor frame = g.GetPixel(cx, cy);
  EXPECT_EQ(frame, FrameColor(31)); // 99 x 0.3 + 0.5 = 30.2 -> frame 31

  // Switching Solo on disables the Mix knob, as the switch-reaction test checks.
  Click(kSolo);
  g.RenderAll();
  const IColor faded = g.GetPixel(cx, cy);
  // Expected blend: a quarter of the frame's colour over three quarters of the background,
  // rounded. For example, 200 over 20 gives 50 + 15, i.e. 65. The tolerance of 2 allows for
  // rounding in the renderer.
  auto quarter = [](int over, int under) { return static_cast<int>(0.25 * over + 0.75 * under + 0.5); };
  EXPECT_TRUE(kelvo_test::ColorsNear(faded,
                                     IColor(255, quarter(frame.R, kBackgroundColor.R),
                                            quarter(frame.G, kBackgroundColor.G), quarter(frame.B, kBackgroundColor.B)),
                                     2));
  // Glyph interiors in the value strip are pure red: the text is not faded with the frame.
  int pureRed = 0;
  const IRECT mix = RowOf(kMix).bounds;
  // Scans from 18 points above the knob's bottom edge to 2 below, where the red value text is
  // drawn.
  for (int y = static_cast<int>(mix.B) - 18; y < static_cast<int>(mix.B) + 2; ++y)
    for (int x = static_cast<int>(mix.L); x < static_cast<int>(mix.R); ++x)
      pureRed += kelvo_test::ColorsNear(g.GetPixel(x, y), COLOR_RED, 6);
  EXPECT_GT(pureRed, 10);
  for (const auto& t : g.GetDrawnTexts())
    EXPECT_EQ(t.weight, 1.f);
}

// Mouse

TEST_F(KELVOEditor, DraggingSweepsTheKnobOverFourFrameHeightsAndTenTimesThatWithShift)
{
  IGraphicsOffscreen& g = Open();
  // Starts from the bottom of the range, so the upward drags are measured from 0.
  SetFromHost(kMix, 0.0);
  g.OnMouseDown(CX(kMix), CY(kMix), IMouseMod(true));
  for (int i = 0; i < 8; ++i)
    g.OnMouseDrag(CX(kMix), CY(kMix), 0, -33.f, IMouseMod(true)); // 264 points up
  EXPECT_NEAR(plug->GetParam(kMix)->Value(), 100.0, 1e-9);
  g.OnMouseDrag(CX(kMix), CY(kMix), 0, -100.f, IMouseMod(true));
  EXPECT_NEAR(plug->GetParam(kMix)->Value(), 100.0, 1e-9);
  // The extra 100 points past the top are not stored. 26.4 points down is a tenth of 264, so the
  // value drops straight to 90.
  g.OnMouseDrag(CX(kMix), CY(kMix), 0, 26.4f, IMouseMod(true)); // reverses at once
  EXPECT_NEAR(plug->GetParam(kMix)->Value(), 90.0, 1e-4);
  // The third modifier (shift) makes a drag ten times finer: 2640 times 0.9 points covers 0.9 of
  // the range, from 90 down to 0.
  g.OnMouseDrag(CX(kMix), CY(kMix), 0, 2640.f * 0.9f, IMouseMod(true, false, true));
  EXPECT_NEAR(plug->GetParam(kMix)->Value(), 0.0, 1e-4);
  EXPECT_FALSE(g.IsCursorHidden());
  g.OnMouseUp(CX(kMix), CY(kMix), IMouseMod(true));
  EXPECT_NEAR(KELVOTestAccess(*plug).MixPercent(), 0.f, 1e-3f); // the change handler saw every step
}

TEST_F(KELVOEditor, WheelStepsTheKnobByAHundredthOrAThousandth)
{
  IGraphicsOffscreen& g = Open();
  // One wheel notch is a hundredth of the range, 1 on Mix's 0 to 100. With shift, a notch is a
  // thousandth, 0.1.
  g.OnMouseWheel(CX(kMix), CY(kMix), IMouseMod(), 1.f);
  EXPECT_NEAR(plug->GetParam(kMix)->Value(), 31.0, 1e-9);
  g.OnMouseWheel(CX(kMix), CY(kMix), IMouseMod(false, false, true), -1.f);
  EXPECT_NEAR(plug->GetParam(kMix)->Value(), 30.9, 1e-9);
}

TEST_F(KELVOEditor, AltClickResetsToTheDefaultInACompleteGestureAndADragContinuesFromTheOldValue)
{
  IGraphicsOffscreen& g = Open();
  SetFromHost(kMix, 70.0);
  plug->RecordHostEdits(true);
  // The fifth modifier is Alt; a press with Alt resets the knob to its default.
  const IMouseMod alt(true, false, false, false, true);
  g.OnMouseDown(CX(kMix), CY(kMix), alt);
  g.OnMouseUp(CX(kMix), CY(kMix), alt);
  EXPECT_EQ(plug->GetParam(kMix)->Value(), 30.0);
  // The reset reaches the host as one complete gesture with the normalised default, 30 of 100
  // being 0.300.
  EXPECT_EQ(Describe(plug->GetHostEdits()), "begin 1; value 1=0.300; end 1; ");

  SetFromHost(kGenHiCut, 2.0);
  plug->ClearHostEdits();
  g.OnMouseDown(CX(kGenHiCut), CY(kGenHiCut), alt);
  EXPECT_NEAR(plug->GetParam(kGenHiCut)->Value(), 15.0, 1e-9);
  // The drag counts from the value before the reset, 2.0, not from the default 15.
  const double before = plug->GetParam(kGenHiCut)->ToNormalized(2.0);
  g.OnMouseDrag(CX(kGenHiCut), CY(kGenHiCut), 0, -26.4f, alt); // one tenth up, from the value before the reset
  g.OnMouseUp(CX(kGenHiCut), CY(kGenHiCut), alt);
  EXPECT_NEAR(plug->GetParam(kGenHiCut)->GetNormalized(), before + 0.1, 1e-6);
  const auto& edits = plug->GetHostEdits();
  // The reset value and the drag value arrive inside one gesture, with a single begin and a single
  // end.
  ASSERT_EQ(edits.size(), 4u);
  EXPECT_EQ(edits.front().kind, IPlugHeadless::HostEdit::kBegin);
  EXPECT_EQ(edits.back().kind, IPlugHeadless::HostEdit::kEnd);
}

TEST_F(KELVOEditor, RightClickNeitherResetsNorPrompts)
{
  IGraphicsOffscreen& g = Open();
  SetFromHost(kMix, 70.0);
  plug->RecordHostEdits(true);
  // The second modifier is the right button; neither right nor Alt+right changes the value or
  // reports an edit.
  for (const IMouseMod mod :
       {IMouseMod(false, true), IMouseMod(true, true, false, false, true)}) // right, and Alt+right
  {
    g.OnMouseDown(CX(kMix), CY(kMix), mod);
    g.OnMouseUp(CX(kMix), CY(kMix), mod);
  }
  EXPECT_EQ(plug->GetParam(kMix)->Value(), 70.0);
  EXPECT_FALSE(g.GetTextEntry().open);
  EXPECT_EQ(g.GetOpenPopupMenu(), nullptr); // the knob adds no menu entries of its own
  EXPECT_TRUE(plug->GetHostEdits().empty());
}

TEST_F(KELVOEditor, DoubleClickOpensACentredEntryThatTakesATypedValue)
{
  IGraphicsOffscreen& g = Open();
  g.OnMouseDblClick(CX(kMix), CY(kMix), IMouseMod(true));
  const auto& entry = g.GetTextEntry();
  ASSERT_TRUE(entry.open);
  // A 40 by 16 box centred on the Mix knob's centre, (387, 65).
  EXPECT_EQ(entry.bounds, IRECT(367, 57, 407, 73));
  EXPECT_EQ(entry.str, "30.0");
  EXPECT_EQ(entry.text.mSize, 17.f);
  EXPECT_STREQ(entry.text.mFont, "Poppins-Medium");
  EXPECT_EQ(entry.text.mTextEntryBGColor, COLOR_WHITE);
  EXPECT_EQ(entry.text.mTextEntryFGColor, COLOR_BLACK);
  EXPECT_EQ(entry.text.mVAlign, EVAlign::Middle);
  EXPECT_EQ(entry.text.mAlign, EAlign::Center);

  // Only digits and the point are accepted: "x", the space and "%" are dropped, leaving the seven
  // characters of "55.2512".
  EXPECT_EQ(g.TypeIntoTextEntry("5x5.25 %12"), 7);
  EXPECT_EQ(entry.str, "55.2512");
  plug->RecordHostEdits(true);
  g.CommitTextEntry();
  EXPECT_NEAR(plug->GetParam(kMix)->Value(), 55.2512, 1e-9);
  // 55.2512 of 100 is 0.552512, which the host record prints as 0.552.
  EXPECT_EQ(Describe(plug->GetHostEdits()), "begin 1; value 1=0.552; end 1; ");
  g.RenderAll();
  for (const auto& t : g.GetDrawnTexts())
  {
    EXPECT_EQ(t.text.mSize, 17.f);
    if (t.bounds.L == RowOf(kMix).bounds.L)
    {
      // The knob shows one decimal, so 55.2512 is drawn as "55.3 %".
      EXPECT_EQ(t.str, "55.3 %");
    }
  }
}

TEST_F(KELVOEditor, HoverReachesKnobsAndSwitchesButCausesNoRedrawOfAKnob)
{
  IGraphicsOffscreen& g = Open();
  g.RenderAll();
  // (10, 300) lies on the background alone, which takes no hover.
  EXPECT_FALSE(g.OnMouseOver(10, 300, IMouseMod())); // background alone
  EXPECT_TRUE(g.OnMouseOver(CX(kMix), CY(kMix), IMouseMod()));
  EXPECT_EQ(g.GetMouseOverControl(), &Control(kMix));
  // Hovering a knob marks nothing dirty, so the next frame has nothing to redraw.
  EXPECT_FALSE(g.OnFrameTimer());
  EXPECT_TRUE(g.OnMouseOver(CX(kSolo), CY(kSolo), IMouseMod()));
  EXPECT_EQ(g.GetMouseOverControl(), &Control(kSolo));
}

// Reaction to switches

TEST_F(KELVOEditor, SectionSwitchesGreyOutTheirKnobAndNothingElseChangesState)
{
  IGraphicsOffscreen& g = Open();
  struct Rule
  {
    int switchIdx;
    int knobIdx;
  };
  // Each of these switches greys out exactly one knob.
  for (const Rule r : {Rule{kSolo, kMix}, Rule{kDlyOnly, kPitch}, Rule{kHiCut, kGenHiCut}, Rule{kLoCut, kGenLowCut}})
  {
    const double knobValue = Control(r.knobIdx).GetValue();
    Click(r.switchIdx);
    EXPECT_EQ(plug->GetParam(r.switchIdx)->Value(), 1.0);
    EXPECT_EQ(DisabledParams(), std::vector<int>{r.knobIdx}) << r.switchIdx;
    EXPECT_EQ(Control(r.knobIdx).GetBlend().mWeight, 0.25f);
    // Greying out changes only the knob's state and opacity, never its value.
    EXPECT_EQ(Control(r.knobIdx).GetValue(), knobValue);
    Click(r.switchIdx);
    EXPECT_TRUE(DisabledParams().empty()) << r.switchIdx;
    EXPECT_EQ(Control(r.knobIdx).GetBlend().mWeight, 1.f);
  }

  // The other switches and every knob leave every control's state alone.
  Click(kSolo);
  for (const kelvo_layout::ControlPlace& place : kelvo_layout::kControls)
  {
    const int p = place.paramIdx;
    // Each knob is moved to its minimum and each other switch toggled twice, so it ends where it
    // started.
    if (kelvo_layout::IsKnob(place.kind))
      SetFromHost(p, plug->GetParam(p)->GetMin());
    else if (p != kSolo && p != kDlyOnly && p != kHiCut && p != kLoCut)
    {
      Click(p);
      Click(p);
    }
  }
  g.OnMouseWheel(CX(kDelay), CY(kDelay), IMouseMod(), 3.f);
  EXPECT_EQ(DisabledParams(), std::vector<int>{kMix});
}

TEST_F(KELVOEditor, GreyedKnobIgnoresTheMouseButFollowsAutomation)
{
  IGraphicsOffscreen& g = Open();
  Click(kSolo);
  IControl& mix = Control(kMix);
  plug->RecordHostEdits(true);
  const float x = CX(kMix), y = CY(kMix);
  // With Alt, a press would reset the knob if the knob were enabled.
  g.OnMouseDown(x, y, IMouseMod(true, false, false, false, true)); // Alt: would reset
  g.OnMouseDrag(x, y, 0, -100.f, IMouseMod(true));
  g.OnMouseUp(x, y, IMouseMod(true));
  g.OnMouseDblClick(x, y, IMouseMod(true));
  g.OnMouseWheel(x, y, IMouseMod(), 5.f);
  g.OnMouseOver(x, y, IMouseMod());
  EXPECT_EQ(plug->GetParam(kMix)->Value(), 30.0);
  EXPECT_FALSE(g.GetTextEntry().open);
  // A disabled knob never becomes the hovered control.
  EXPECT_NE(g.GetMouseOverControl(), &mix);
  EXPECT_TRUE(plug->GetHostEdits().empty());

  SetFromHost(kMix, 80.0);
  // Automation still reaches the greyed knob: 80 of 100 is 0.8, and the knob stays disabled.
  EXPECT_DOUBLE_EQ(mix.GetValue(), 0.8);
  EXPECT_TRUE(mix.IsDisabled());
}

TEST_F(KELVOEditor, ReactionDoesNothingBeforeTheLayoutHasRun)
{
  // Solo is switched on by the host before any surface exists, so the editor reaction must do
  // nothing yet.
  plug->GetParam(kSolo)->Set(1.0);
  plug->OnParamChange(kSolo, kHost);
  plug->OnParamChangeUI(kSolo, kHost); // no surface yet

  bool disabledBeforeBuilt = true;
  // Wraps the layout so the reaction runs with the built flag cleared and its result is recorded,
  // before the flag is restored.
  auto layout = plug->mLayoutFunc;
  plug->mLayoutFunc = [&](IGraphics* pGraphics) {
    layout(pGraphics);
    KELVOTestAccess(*plug).SetUIBuilt(false);
    plug->OnParamChangeUI(kSolo, kUI);
    disabledBeforeBuilt = Control(kMix).IsDisabled();
    KELVOTestAccess(*plug).SetUIBuilt(true);
  };
  Open();
  // While the flag was clear, the reaction left Mix enabled.
  EXPECT_FALSE(disabledBeforeBuilt);
  EXPECT_TRUE(Control(kMix).IsDisabled()); // the opening's update followed the stored switch
}

TEST_F(KELVOEditor, AfterARestoreAndAfterReopeningTheKnobsMatchTheStoredSwitches)
{
  IGraphicsOffscreen& g = Open();
  // Builds a state of one double per parameter, in index order, with the defaults except for the
  // listed overrides.
  auto chunkWith = [&](std::vector<std::pair<int, double>> values) {
    IByteChunk chunk;
    for (int p = 0; p < kNumParams; ++p)
    {
      double v = plug->GetParam(p)->GetDefault();
      for (auto [idx, value] : values)
        if (idx == p)
          v = value;
      chunk.Put(&v);
    }
    return chunk;
  };

  // On the user-interface thread (a preset chosen from the host's editor, say): at once.
  plug->UnserializeState(chunkWith({{kSolo, 1}, {kLoCut, 1}, {kMix, 55}}), 0);
  plug->OnRestoreState();
  // Solo disables Mix and LoCut disables GenLowCut, listed in control-list order.
  EXPECT_EQ(DisabledParams(), (std::vector<int>{kGenLowCut, kMix}));
  EXPECT_DOUBLE_EQ(Control(kMix).GetValue(), 0.55);

  // On a restoring thread: handed to the user-interface thread's next frame.
  std::thread restore([&] {
    plug->UnserializeState(chunkWith({{kHiCut, 1}, {kDlyOnly, 1}, {kMix, 20}}), 0);
    plug->OnRestoreState();
  });
  restore.join();
  // Straight after the restoring thread ends, the editor still shows the previous state.
  EXPECT_EQ(DisabledParams(), (std::vector<int>{kGenLowCut, kMix}));
  // The next frame applies the state handed over by the restoring thread.
  g.OnFrameTimer();
  EXPECT_EQ(DisabledParams(), (std::vector<int>{kPitch, kGenHiCut})); // in control-list order
  EXPECT_DOUBLE_EQ(Control(kMix).GetValue(), 0.2);

  // Closed while the switches change: the new surface starts in the stored states.
  plug->CloseWindow();
  // The state is restored while no surface exists; opening the editor afterwards must follow it.
  plug->UnserializeState(chunkWith({{kSolo, 1}}), 0);
  plug->OnRestoreState();
  Open();
  EXPECT_EQ(DisabledParams(), std::vector<int>{kMix});
}

TEST_F(KELVOEditor, TheCommittedArtAndFontGiveTheSameLayout)
{
  kelvo_test::TempDir bundle; // the bundle's Resources folder holds the images and the font side by side
  // The image and font folders are copied flat into one folder, as a bundle holds them.
  for (const char* sub : {"img", "fonts"})
    for (const auto& entry : std::filesystem::directory_iterator(std::string(KELVO_RESOURCES_DIR) + "/" + sub))
      std::filesystem::copy_file(entry.path(), bundle.File(entry.path().filename().string()));
  SetBundleResourcesPath(BUNDLE_ID_VST3, bundle.Path().c_str());

  for (float screenScale : {1.f, 2.f})
  {
    plug.reset(static_cast<KELVO*>(MakePlug(InstanceInfo())));
    IGraphicsOffscreen& g = Open();
    g.SetPlatformScreenScale(screenScale);
    ASSERT_EQ(g.NControls(), static_cast<int>(kLayout.size()));
    for (int i = 0; i < g.NControls(); ++i)
    {
      EXPECT_EQ(g.GetControl(i)->GetRECT(), kLayout[static_cast<size_t>(i)].bounds)
        << kLayout[static_cast<size_t>(i)].name;
      // Each image is loaded at the current screen scale, e.g. scale 2 at a screen scale of 2.
      EXPECT_EQ(dynamic_cast<IBitmapBase*>(g.GetControl(i))->GetBitmap().GetScale(), screenScale);
    }
    EXPECT_TRUE(g.GetBackend().HasFont("Poppins-Medium"));
    g.RenderAll();
    EXPECT_EQ(g.PixelWidth(), static_cast<int>(450 * screenScale));
  }
}
