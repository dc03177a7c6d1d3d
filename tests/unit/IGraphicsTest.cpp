// The graphics layer on its own: resources and image variants, film-strip drawing and clipping, redraw of
// dirty controls, mouse dispatch, value prompts, the resize handle, and the editor delegate's threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "EditorTestSupport.h"
#include "IControls.h"
#include "IGEditorDelegate.h"
#include "IGraphicsOffscreen.h"
#include "IPlugPaths.h"

using namespace iplug;
using namespace iplug::igraphics;
using kelvo_test::FrameColor;
using kelvo_test::FrameFromColor;
using kelvo_test::TempDir;

namespace {
constexpr const char* kBundleID = "com.test.graphics";

// Bundle identifier under which SetUp registers the temporary resource folder and which every
// Editor surface carries, so the surfaces look up images and fonts in that folder first.
enum ETestParams
{
  // Parameter indices of TestDelegate. Their order is the order expected for OnParamChangeUI calls
  // when the editor opens or after a restore, and kNumTestParams sizes the delegate.
  kLevel,  // continuous, "%"
  kMode,   // two-state list
  kCorner, // continuous, exponential, step 1
  kSteps,  // continuous with step 1, stepped
  kNumTestParams
};

/** An editor delegate that records what the host would see. */
class TestDelegate : public IGEditorDelegate
{
public:
  // The defaults matter to later expectations. Level starts at 30 of 0..100, so its normalized
  // value is 0.3, and its prompt text is "30.0". Steps starts at 2 of 0..10, which is 0.2. Mode's
  // two list entries become the popup menu's two items.
  TestDelegate() : IGEditorDelegate(kNumTestParams)
  {
    GetParam(kLevel)->InitDouble("Level", 30., 0., 100., 0.1, "%");
    GetParam(kMode)->InitEnum("Mode", 0, 2, "", 0, "", "Off", "On");
    GetParam(kCorner)->InitDouble("Corner", 40., 20., 2000., 1., "Hz", 0, "", IParam::ShapeExp());
    GetParam(kSteps)->InitDouble("Steps", 2., 0., 10., 1., "", IParam::kFlagStepped);
  }

  // Logs the start of a host gesture as "begin N", so tests can compare the exact sequence of
  // begin, value and end events.
  void BeginInformHostOfParamChangeFromUI(int paramIdx) override
  {
    events.push_back("begin " + std::to_string(paramIdx));
  }
  void SendParameterValueFromUI(int paramIdx, double value) override
  {
    // Stores the value on the parameter before logging and forwarding, so a test can read the
    // parameter's plain value as soon as a UI edit returns.
    GetParam(paramIdx)->SetNormalized(value);
    events.push_back("value " + std::to_string(paramIdx));
    IGEditorDelegate::SendParameterValueFromUI(paramIdx, value);
  }
  void EndInformHostOfParamChangeFromUI(int paramIdx) override { events.push_back("end " + std::to_string(paramIdx)); }
  // Logs which parameter the host menu was asked for and reports the menu as shown. Nothing is
  // added to events, so a right click leaves no gesture in the log.
  bool PopupHostContextMenuForParam(int paramIdx, int, int) override
  {
    hostMenus.push_back(paramIdx);
    return true;
  }
  // Logs the parameter and the calling thread of each UI reaction. Thread tests use this to check
  // that reactions run only where the frame timer runs, and once per parameter.
  void OnParamChangeUI(int paramIdx, EParamSource) override
  {
    uiCalls.push_back(paramIdx);
    uiThreads.push_back(std::this_thread::get_id());
  }

  // Ordered log of gesture and value events sent toward the host. Tests clear it after layout, so
  // only their own actions are compared.
  std::vector<std::string> events;
  std::vector<int> hostMenus;
  std::vector<int> uiCalls;
  // One entry per uiCalls entry, in the same order.
  std::vector<std::thread::id> uiThreads;
};

/** A control that fills its bounds (or a given rectangle) and counts what reaches it. */
class ProbeControl : public IControl
{
public:
  ProbeControl(const IRECT& bounds, int paramIdx, const IColor& color) : IControl(bounds, paramIdx), mColor(color) {}
  // Counts each draw, then fills either its bounds or, when fill is set, that rectangle instead. A
  // fill larger than the bounds lets the clipping test see how far painting may reach. Passing
  // mBlend applies the control's blend, whose weight changes when it is disabled.
  void Draw(IGraphics& g) override
  {
    ++draws;
    g.FillRect(mColor, fill.Empty() ? mRECT : fill, &mBlend);
  }
  void OnMouseDown(float, float, const IMouseMod&) override { ++downs; }
  void OnMouseUp(float, float, const IMouseMod&) override { ++ups; }
  void OnMouseDblClick(float, float, const IMouseMod&) override { ++dblClicks; }
  void OnMouseWheel(float, float, const IMouseMod&, float) override { ++wheels; }
  // Counts the hover, then lets the base class track the hover state that GetMouseIsOver reports.
  void OnMouseOver(float x, float y, const IMouseMod& mod) override
  {
    ++overs;
    IControl::OnMouseOver(x, y, mod);
  }
  // Counts the exit and lets the base class clear the hover state.
  void OnMouseOut() override
  {
    ++outs;
    IControl::OnMouseOut();
  }

  IColor mColor;
  // Empty by default, which makes Draw fill mRECT.
  IRECT fill;
  // Per-event counters, read directly by the tests.
  int draws = 0, downs = 0, ups = 0, dblClicks = 0, wheels = 0, overs = 0, outs = 0;
};

/** A delegate and an open off-screen surface of 100 x 80 points, with the given layout. */
struct Editor
{
  // Installs a factory so that OpenWindow builds a 100 x 80 point off-screen surface drawn at
  // scale. screenScale is set as the platform screen scale, which decides which @Nx image variant
  // a load finds. The layout runs each time the window opens and may be null.
  explicit Editor(std::function<void(IGraphics*)> layout = nullptr, float scale = 1.f, float screenScale = 1.f)
  {
    // The factory captures this and is called again when a test reopens the window, so an Editor
    // must stay where it was constructed.
    dlg.mMakeGraphicsFunc = [this, scale, screenScale]() {
      auto* pGraphics = new IGraphicsOffscreen(dlg, 100, 80, DEFAULT_FPS, scale);
      pGraphics->SetBundleID(kBundleID);
      pGraphics->SetPlatformScreenScale(screenScale);
      return pGraphics;
    };
    dlg.mLayoutFunc = std::move(layout);
    // Opening in the constructor gives each test a surface that is already laid out. The parent is
    // null because nothing is shown on screen.
    dlg.OpenWindow(nullptr);
  }
  // The cast relies on the factory above creating an IGraphicsOffscreen, and it is usable only
  // while the window is open.
  IGraphicsOffscreen& G() { return *static_cast<IGraphicsOffscreen*>(dlg.GetUI()); }

  TestDelegate dlg;
};

class IGraphicsTest : public ::testing::Test
{
protected:
  // Each test gets a fresh temporary resource folder registered for kBundleID. TearDown
  // unregisters it, so no later test finds files left from this one.
  void SetUp() override { SetBundleResourcesPath(kBundleID, res.Path().c_str()); }
  void TearDown() override { SetBundleResourcesPath(kBundleID, nullptr); }
  TempDir res;
};
} // namespace

// Resources

TEST_F(IGraphicsTest, LocateResourceTriesBundleThenSharedFolderThenPath)
{
  TempDir music, elsewhere;
  // The shared resource folder is expected under the directory named by XDG_MUSIC_DIR, so that
  // variable is pointed at a temporary directory here and unset at the end.
  setenv("XDG_MUSIC_DIR", music.Path().c_str(), 1);
  std::filesystem::create_directories(music.File("Shared/Resources"));
  // Both.png exists in the bundle folder and in the shared folder, so the first case shows that
  // the bundle folder wins.
  kelvo_test::WriteSolidImage(res.File("Both.png"), 2, 2, COLOR_RED);
  kelvo_test::WriteSolidImage(music.File("Shared/Resources/Both.png"), 2, 2, COLOR_RED);
  kelvo_test::WriteSolidImage(music.File("Shared/Resources/SharedOnly.png"), 2, 2, COLOR_RED);
  kelvo_test::WriteSolidImage(elsewhere.File("Plain.png"), 2, 2, COLOR_RED);

  struct Case
  {
    std::string name, type, expected;
  };
  // Each case gives the name, the type and the full path expected, with an empty path meaning not
  // found. The "sub/" case shows that only the last path component is looked up in the shared
  // folder. The "ttf" case shows that the type must match the extension.
  const std::vector<Case> cases = {
    {"Both.png", "png", res.File("Both.png")},
    {"BOTH.PNG", "png", ""}, // the file system's case counts
    {"SharedOnly.png", "png", music.File("Shared/Resources/SharedOnly.png")},
    {"sub/SharedOnly.png", "png", music.File("Shared/Resources/SharedOnly.png")}, // last component only
    {"Both.png", "ttf", ""},                                                      // extension and type differ
    {elsewhere.File("Plain.png"), "png", elsewhere.File("Plain.png")},            // a plain path
    {"Missing.png", "png", ""},
  };
  for (const auto& c : cases)
  {
    WDL_String result;
    // Every hit is reported as kAbsolutePath, with the full path written into result. A miss gives
    // kNotFound. The last argument names the shared subfolder.
    const EResourceLocation loc = LocateResource(c.name.c_str(), c.type.c_str(), result, kBundleID, nullptr, "Shared");
    EXPECT_EQ(loc, c.expected.empty() ? kNotFound : kAbsolutePath) << c.name;
    if (!c.expected.empty())
    {
      EXPECT_STREQ(result.Get(), c.expected.c_str()) << c.name;
    }
  }
  unsetenv("XDG_MUSIC_DIR");
}

TEST_F(IGraphicsTest, ImageVariantsAreSearchedInOrderUnderScaledNames)
{
  // For each screen scale, all variants exist at first; removing the one found each time must reveal the
  // search order. Each variant is 10 * scale pixels wide, so the size in points is always 10.
  const std::vector<std::vector<int>> expectedOrder = {{1, 3, 2}, {2, 3, 1}, {3, 2, 1}, {4, 3, 2, 1}};
  // The expected lists show the search order for each screen scale. At scale 2 it is @2x, then
  // @3x, then the plain file. The @4x file is found only at screen scale 4.
  for (int screenScale = 1; screenScale <= 4; ++screenScale)
  {
    auto fileFor = [&](int s) { return res.File(s == 1 ? "Img.png" : "Img@" + std::to_string(s) + "x.png"); };
    for (int s = 1; s <= 4; ++s)
      kelvo_test::WriteSolidImage(fileFor(s), 10 * s, 20 * s, COLOR_BLUE);

    std::vector<int> found;
    for (;;)
    {
      // Each pass builds a new surface, so each load comes from a surface that has not loaded
      // Img.png before.
      Editor ed(nullptr, 1.f, static_cast<float>(screenScale));
      const IBitmap bitmap = ed.G().LoadBitmap("Img.png");
      if (!bitmap.IsValid())
        break;
      // A variant is 10 * s pixels wide and is loaded at scale s, so it always measures 10 points
      // wide and 20 high.
      EXPECT_EQ(bitmap.W(), 10);
      EXPECT_EQ(bitmap.H(), 20);
      // The bitmap's scale tells which variant was found, so it also names the file to delete
      // before the next pass.
      found.push_back(static_cast<int>(bitmap.GetScale()));
      kelvo_test::RemoveFile(fileFor(found.back()));
    }
    EXPECT_EQ(found, expectedOrder[static_cast<size_t>(screenScale - 1)]) << "screen scale " << screenScale;
    for (int s = 1; s <= 4; ++s)
      kelvo_test::RemoveFile(fileFor(s));
  }
}

TEST_F(IGraphicsTest, DoubleResolutionImagesMeasureHalfTheirPixelsTruncated)
{
  // 900 x 620 pixels at @2x measure 450 x 310 points.
  kelvo_test::WriteSolidImage(res.File("Back@2x.png"), 900, 620, COLOR_BLUE);
  kelvo_test::WriteFilmStrip(res.File("Btn@2x.png"), 59, 59, 2, FrameColor);
  Editor ed;
  const IBitmap back = ed.G().LoadBitmap("Back.png");
  EXPECT_EQ(back.GetScale(), 2.f);
  EXPECT_EQ(back.W(), 450);
  EXPECT_EQ(back.H(), 310);

  // The @2x strip holds two 59-pixel frames stacked vertically. Each frame is 59 / 2 = 29.5
  // points, truncated to 29.
  const IBitmap btn = ed.G().LoadBitmap("Btn.png", 2);
  EXPECT_EQ(btn.W(), 29); // 29.5 truncated
  EXPECT_EQ(btn.FW(), 29);
  EXPECT_EQ(btn.FH(), 29);
  // A rectangle placed at a point takes the bitmap's frame size: 376 + 29 = 405 and 233 + 29 =
  // 262.
  EXPECT_EQ(IRECT(376.f, 233.f, btn), IRECT(376.f, 233.f, 405.f, 262.f));

  // The cache serves the second load, and a handle can carry another frame count.
  EXPECT_EQ(ed.G().LoadBitmap("Btn.png", 1).GetAPIBitmap(), btn.GetAPIBitmap());
}

TEST_F(IGraphicsTest, MissingOrUndecodableImagesGiveEmptyBitmaps)
{
  {
    // Writes text under a .png name, so the file exists but fails to decode, unlike Missing.png.
    std::FILE* f = std::fopen(res.File("Broken.png").c_str(), "w");
    std::fputs("not a png", f);
    std::fclose(f);
  }
  // The bad bitmaps go into a background, a knob and a switch, so drawing and mouse handling below
  // run over controls that hold empty bitmaps.
  Editor ed([](IGraphics* g) {
    g->AttachBackground("Missing.png");
    g->AttachControl(new IBKnobControl(10.f, 10.f, g->LoadBitmap("Broken.png", 100), kLevel));
    g->AttachControl(new IBSwitchControl(10.f, 10.f, g->LoadBitmap("Missing.png", 2), kMode));
  });
  for (const char* name : {"Missing.png", "Broken.png"})
  {
    // Even with 100 frames requested, a failed load reports zero frames and zero sizes.
    const IBitmap bitmap = ed.G().LoadBitmap(name, 100);
    EXPECT_FALSE(bitmap.IsValid());
    EXPECT_EQ(bitmap.N(), 0);
    EXPECT_EQ(bitmap.W(), 0);
    EXPECT_EQ(bitmap.FH(), 0);
  }
  // The surface still draws and takes the mouse without them.
  EXPECT_TRUE(ed.G().RenderAll());
  // This down, drag and up sequence over the knob must complete; no result is checked.
  ed.G().OnMouseDown(10.f, 10.f, IMouseMod());
  ed.G().OnMouseDrag(10.f, 0.f, 0.f, -10.f, IMouseMod());
  ed.G().OnMouseUp(10.f, 0.f, IMouseMod());
}

TEST_F(IGraphicsTest, FontsAreFoundLikeImagesAndTextFallsBackWithoutThem)
{
  Editor ed;
  EXPECT_TRUE(ed.G().LoadFont("Test", kelvo_test::SystemTestFontPath()));
  // A missing font file makes LoadFont return false rather than register the name.
  EXPECT_FALSE(ed.G().LoadFont("Nope", "Missing.ttf"));
  // Text in a font that was never registered is still drawn.
  ed.G().RenderAll();
  // Draws in the family "Nope", which never loaded. Counting pixels whose red channel is above 200
  // across the whole surface must find more than 50, which shows that a fallback font drew the
  // glyphs.
  ed.G().GetBackend().DrawText(IText(30.f, COLOR_RED, "Nope"), "XXXX", IRECT(0, 0, 100, 80), nullptr);
  int red = 0;
  for (int y = 0; y < ed.G().PixelHeight(); ++y)
    for (int x = 0; x < ed.G().PixelWidth(); ++x)
      red += ed.G().GetPixel(x, y).R > 200;
  EXPECT_GT(red, 50);
}

// Drawing

TEST_F(IGraphicsTest, DrawBitmapShowsTheOneBasedFrameClampedIntoTheStrip)
{
  struct Case
  {
    int nFrames;
    float screenScale;
  };
  // 100 and 101 frames cover even and odd strip lengths. The screen-scale-2 case writes a @2x
  // strip of 40-pixel frames that still measures 20 points per frame.
  for (const Case c : {Case{100, 1.f}, Case{101, 1.f}, Case{101, 2.f}})
  {
    const std::string name = c.screenScale > 1.f ? "Strip@2x.png" : "Strip.png";
    // Frame size in pixels: 20 points times the screen scale, so 40 at scale 2.
    const int px = static_cast<int>(20 * c.screenScale);
    kelvo_test::WriteFilmStrip(res.File(name), px, px, c.nFrames, FrameColor);
    Editor ed(nullptr, 1.f, c.screenScale);
    const IBitmap strip = ed.G().LoadBitmap("Strip.png", c.nFrames);
    ASSERT_EQ(strip.FH(), 20);
    for (int frame : {-5, 0, 1, 2, 51, c.nFrames, c.nFrames + 7})
    {
      // Pixel coordinates below are points times the screen scale. At scale 2 the 30..50
      // destination covers pixel rows 60..99, and the centre column is 80.
      ed.G().GetBackend().SetBackingScale(ed.G().GetBackingPixelScale());
      ed.G().DrawBitmap(strip, IRECT(30.f, 30.f, 50.f, 50.f), frame);
      // Frames below 1 show frame 1 and frames past the end show the last frame. For example, -5
      // and 0 give 1, frame 51 stays 51, and 108 of 101 gives 101.
      const int expected = std::min(std::max(frame, 1), c.nFrames);
      const int cx = static_cast<int>(40 * c.screenScale);
      // The whole destination shows the frame, edges included: nothing of the neighbours bleeds in.
      for (int y : {static_cast<int>(30 * c.screenScale), cx, static_cast<int>(50 * c.screenScale) - 1})
        EXPECT_EQ(FrameFromColor(ed.G().GetPixel(cx, y)), expected) << "frame " << frame << " of " << c.nFrames;
    }
    // Removes the strip, so the next case loads only its own variant.
    kelvo_test::RemoveFile(res.File(name));
  }
}

TEST_F(IGraphicsTest, ControlsAreClippedToBoundsWidenedByThreeQuartersOfAPointRoundedOutToPixels)
{
  ProbeControl* pProbe = nullptr;
  struct Case
  {
    float scale;
    int firstIn, lastIn; // device pixel columns that may be painted
  };
  // Bounds 10.3..20 widened to 9.55..20.75: at scale 1 pixels 9..20; at scale 1.5 14.325..31.125 -> 14..31.
  for (const Case c : {Case{1.f, 9, 20}, Case{1.5f, 14, 31}})
  {
    // At scale 1.5 the surface is 150 x 120 pixels. Column 13 must stay transparent while columns
    // 14 through 31 are painted.
    Editor ed(
      [&](IGraphics* g) {
        pProbe = static_cast<ProbeControl*>(
          g->AttachControl(new ProbeControl(IRECT(10.3f, 10.f, 20.f, 20.f), kNoParameter, COLOR_RED)));
        pProbe->fill = IRECT(0.f, 0.f, 100.f, 80.f); // paints far outside its bounds
      },
      c.scale);
    // The probe fills the whole surface, so whatever lies outside its clip shows as untouched
    // pixels.
    ed.G().RenderAll();
    // The check row in device pixels: 15 points is row 15 at scale 1 and row 22 at scale 1.5.
    const int row = static_cast<int>(15 * c.scale);
    // Alpha 0 means nothing was painted on that pixel.
    EXPECT_EQ(ed.G().GetPixel(c.firstIn - 1, row).A, 0) << c.scale;
    EXPECT_EQ(ed.G().GetPixel(c.firstIn, row), COLOR_RED) << c.scale;
    EXPECT_EQ(ed.G().GetPixel(c.lastIn, row), COLOR_RED) << c.scale;
    EXPECT_EQ(ed.G().GetPixel(c.lastIn + 1, row).A, 0) << c.scale;
  }
}

TEST_F(IGraphicsTest, FrameTimerRedrawsOnlyDirtyControlsAtSixtyFramesPerSecond)
{
  ProbeControl *pA = nullptr, *pB = nullptr, *pOverA = nullptr;
  Editor ed([&](IGraphics* g) {
    pA = static_cast<ProbeControl*>(g->AttachControl(new ProbeControl(IRECT(0, 0, 30, 30), kNoParameter, COLOR_RED)));
    pB = static_cast<ProbeControl*>(g->AttachControl(new ProbeControl(IRECT(60, 0, 90, 30), kNoParameter, COLOR_BLUE)));
    pOverA =
      static_cast<ProbeControl*>(g->AttachControl(new ProbeControl(IRECT(20, 20, 40, 40), kNoParameter, COLOR_GREEN)));
  });
  // 60 is the frame rate DEFAULT_FPS gives the surface. OnFrameTimer returns true only when it
  // drew something.
  EXPECT_EQ(ed.G().FPS(), 60);
  EXPECT_TRUE(ed.G().OnFrameTimer()); // first frame: everything
  EXPECT_EQ(pA->draws, 1);
  EXPECT_EQ(pB->draws, 1);
  EXPECT_FALSE(ed.G().OnFrameTimer()); // nothing changed
  EXPECT_EQ(pA->draws, 1);

  // Marks only pA for redraw; pB and pOverA are left clean.
  pA->SetDirty(false);
  EXPECT_TRUE(ed.G().OnFrameTimer());
  EXPECT_EQ(pA->draws, 2);
  EXPECT_EQ(pB->draws, 1);     // elsewhere: not redrawn
  // pOverA overlaps pA over 20..30, so it is redrawn after pA, and its green wins at (25, 25).
  EXPECT_EQ(pOverA->draws, 2); // overlapping the dirty region: redrawn on top
  EXPECT_EQ(ed.G().GetPixel(25, 25), COLOR_GREEN);
}

// Mouse

TEST_F(IGraphicsTest, MouseDownGoesToTheTopmostEnabledControlInsideAnEditGesture)
{
  ProbeControl *pLow = nullptr, *pHigh = nullptr;
  Editor ed([&](IGraphics* g) {
    // Both probes contain (20, 20). pHigh is attached later, which makes it the one on top.
    pLow = static_cast<ProbeControl*>(g->AttachControl(new ProbeControl(IRECT(0, 0, 50, 50), kLevel, COLOR_RED)));
    pHigh = static_cast<ProbeControl*>(g->AttachControl(new ProbeControl(IRECT(10, 10, 50, 50), kMode, COLOR_BLUE)));
  });
  ed.dlg.events.clear();
  // IMouseMod(true) is a left-button press. Down and up on a control bound to kMode produce only
  // begin and end for index 1, because ProbeControl never changes its value.
  ed.G().OnMouseDown(20, 20, IMouseMod(true));
  ed.G().OnMouseUp(20, 20, IMouseMod(true));
  EXPECT_EQ(pHigh->downs, 1);
  EXPECT_EQ(pHigh->ups, 1);
  EXPECT_EQ(pLow->downs, 0);
  EXPECT_EQ(ed.dlg.events, (std::vector<std::string>{"begin 1", "end 1"}));

  // A disabled control is passed over: the one below takes the click.
  pHigh->SetDisabled(true);
  // Disabling drops the blend weight to 0.25, and enabling restores 1.
  EXPECT_EQ(pHigh->GetBlend().mWeight, 0.25f);
  ed.G().OnMouseDown(20, 20, IMouseMod(true));
  ed.G().OnMouseUp(20, 20, IMouseMod(true));
  // Double clicks and wheel moves skip the disabled control too, and reach pLow instead.
  ed.G().OnMouseDblClick(20, 20, IMouseMod(true));
  ed.G().OnMouseWheel(20, 20, IMouseMod(), 1.f);
  EXPECT_EQ(pHigh->downs, 1);
  EXPECT_EQ(pHigh->dblClicks, 0);
  EXPECT_EQ(pHigh->wheels, 0);
  EXPECT_EQ(pLow->downs, 1);
  EXPECT_EQ(pLow->dblClicks, 1);
  EXPECT_EQ(pLow->wheels, 1);
  pHigh->SetDisabled(false);
  EXPECT_EQ(pHigh->GetBlend().mWeight, 1.f);
}

TEST_F(IGraphicsTest, RightClickOnABoundControlOpensTheParameterMenuInsteadOfTheControl)
{
  ProbeControl *pBound = nullptr, *pFree = nullptr;
  Editor ed([&](IGraphics* g) {
    pBound = static_cast<ProbeControl*>(g->AttachControl(new ProbeControl(IRECT(0, 0, 40, 40), kLevel, COLOR_RED)));
    pFree =
      static_cast<ProbeControl*>(g->AttachControl(new ProbeControl(IRECT(50, 0, 90, 40), kNoParameter, COLOR_RED)));
  });
  ed.dlg.events.clear();
  // IMouseMod(false, true) is a right click. On a control bound to kLevel, the host menu is
  // requested for index 0 and the control sees neither the down nor the up.
  ed.G().OnMouseDown(10, 10, IMouseMod(false, true));
  ed.G().OnMouseUp(10, 10, IMouseMod(false, true));
  EXPECT_EQ(pBound->downs, 0);
  EXPECT_EQ(pBound->ups, 0);
  EXPECT_EQ(ed.dlg.hostMenus, std::vector<int>{kLevel});
  EXPECT_TRUE(ed.dlg.events.empty()); // no gesture

  // pFree has no parameter, so its right click reaches the control as an ordinary mouse down.
  ed.G().OnMouseDown(60, 10, IMouseMod(false, true));
  EXPECT_EQ(pFree->downs, 1); // nothing to offer the host: the control gets the click
}

TEST_F(IGraphicsTest, HoverReachesTheTopmostControlButNeverPositionZero)
{
  ProbeControl *pBack = nullptr, *pKnob = nullptr;
  Editor ed([&](IGraphics* g) {
    pBack =
      static_cast<ProbeControl*>(g->AttachControl(new ProbeControl(IRECT(0, 0, 100, 80), kNoParameter, COLOR_RED)));
    pKnob = static_cast<ProbeControl*>(g->AttachControl(new ProbeControl(IRECT(10, 10, 30, 30), kLevel, COLOR_RED)));
  });
  // Until EnableMouseOver(true), hover returns false and reaches no control.
  EXPECT_FALSE(ed.G().OnMouseOver(20, 20, IMouseMod())); // off by default
  EXPECT_EQ(pKnob->overs, 0);

  ed.G().EnableMouseOver(true);
  EXPECT_TRUE(ed.G().OnMouseOver(20, 20, IMouseMod()));
  EXPECT_EQ(pKnob->overs, 1);
  EXPECT_TRUE(pKnob->GetMouseIsOver());
  // At (60, 60) only pBack lies under the mouse. As the first control attached, it gets no hover,
  // so the call returns false and pKnob receives its mouse-out.
  EXPECT_FALSE(ed.G().OnMouseOver(60, 60, IMouseMod())); // over the background alone
  EXPECT_EQ(pKnob->outs, 1);
  EXPECT_EQ(pBack->overs, 0);

  pKnob->SetDisabled(true);
  // A disabled knob is skipped for hover as well, so its overs count stays 1.
  EXPECT_FALSE(ed.G().OnMouseOver(20, 20, IMouseMod()));
  EXPECT_EQ(pKnob->overs, 1);
}

TEST_F(IGraphicsTest, KnobDragSweepsByGearingTimesHeightAndReversesAtOnce)
{
  IBKnobControl* pKnob = nullptr;
  // 66-pixel frames make the knob 66 x 66 points. A full sweep takes 264 points, four times the
  // height, so an upward drag of 132 (negative dY) moves it by 0.5.
  kelvo_test::WriteFilmStrip(res.File("K.png"), 66, 66, 100, FrameColor);
  Editor ed([&](IGraphics* g) {
    pKnob =
      static_cast<IBKnobControl*>(g->AttachControl(new IBKnobControl(0.f, 0.f, g->LoadBitmap("K.png", 100), kLevel)));
  });
  auto drag = [&](float dY, const IMouseMod& mod) { ed.G().OnMouseDrag(30.f, 30.f, 0.f, dY, mod); };

  pKnob->SetValueFromDelegate(0.0);
  ed.G().OnMouseDown(30, 30, IMouseMod(true));
  drag(-132.f, IMouseMod(true));
  EXPECT_NEAR(pKnob->GetValue(), 0.5, 1e-12);
  drag(-132.f, IMouseMod(true));
  EXPECT_NEAR(pKnob->GetValue(), 1.0, 1e-12);
  drag(-500.f, IMouseMod(true)); // beyond the end: stays at 1
  EXPECT_EQ(pKnob->GetValue(), 1.0);
  // After being pinned at 1 by the overshoot, 26.4 points down reverses immediately: 26.4 / 264 =
  // 0.1 gives 0.9.
  drag(26.4f, IMouseMod(true)); // back down: reverses at once
  EXPECT_NEAR(pKnob->GetValue(), 0.9, 1e-6);
  // IMouseMod's third argument is Shift. With it, 264 points down moves only 0.1, so 0.9 becomes
  // 0.8.
  drag(264.f, IMouseMod(true, false, true)); // Shift: ten times finer
  EXPECT_NEAR(pKnob->GetValue(), 0.8, 1e-6);
  drag(264.f, IMouseMod(true, false, false, true)); // Control likewise
  EXPECT_NEAR(pKnob->GetValue(), 0.7, 1e-6);
  ed.G().OnMouseUp(30, 30, IMouseMod(true));
  // 0.7 of the 0..100 range is 70.
  EXPECT_NEAR(ed.dlg.GetParam(kLevel)->Value(), 70.0, 1e-4);
  EXPECT_FALSE(pKnob->GetMouseDown());

  // A stepped parameter moves in whole steps.
  IBKnobControl* pStepped = nullptr;
  Editor ed2([&](IGraphics* g) {
    pStepped =
      static_cast<IBKnobControl*>(g->AttachControl(new IBKnobControl(0.f, 0.f, g->LoadBitmap("K.png", 100), kSteps)));
  });
  ed2.G().OnMouseDown(30, 30, IMouseMod(true));
  ed2.G().OnMouseDrag(30, 30, 0, -10.f, IMouseMod(true)); // 0.2 + 0.0379 -> step 2 of 10
  EXPECT_DOUBLE_EQ(pStepped->GetValue(), 0.2);
  // The drag keeps an unrounded position. The second 10-point drag reaches 0.2 + 20 / 264 =
  // 0.2758, which rounds to step 3, even though each drag alone moves less than half a step.
  ed2.G().OnMouseDrag(30, 30, 0, -10.f, IMouseMod(true)); // 0.2758 -> 3
  EXPECT_DOUBLE_EQ(pStepped->GetValue(), 0.3);
}

TEST_F(IGraphicsTest, WheelMovesByAHundredthOrAThousandthInItsOwnGesture)
{
  IBKnobControl* pKnob = nullptr;
  IBKnobControl* pStepped = nullptr;
  kelvo_test::WriteFilmStrip(res.File("K.png"), 20, 20, 10, FrameColor);
  Editor ed([&](IGraphics* g) {
    pKnob =
      static_cast<IBKnobControl*>(g->AttachControl(new IBKnobControl(0.f, 0.f, g->LoadBitmap("K.png", 10), kLevel)));
    pStepped =
      static_cast<IBKnobControl*>(g->AttachControl(new IBKnobControl(50.f, 0.f, g->LoadBitmap("K.png", 10), kSteps)));
  });
  // Level's default gives a starting value of 0.3.
  const double start = pKnob->GetValue();
  ed.dlg.events.clear();
  // Each wheel unit moves 0.01, so 2 gives +0.02. With Shift, each unit moves 0.001, so -3 gives
  // -0.003 and the value ends at 0.317.
  ed.G().OnMouseWheel(10, 10, IMouseMod(), 2.f);
  EXPECT_NEAR(pKnob->GetValue(), start + 0.02, 1e-12);
  ed.G().OnMouseWheel(10, 10, IMouseMod(false, false, true), -3.f);
  EXPECT_NEAR(pKnob->GetValue(), start + 0.017, 1e-12);
  // Each wheel move is a complete gesture of its own: begin, value, end.
  EXPECT_EQ(ed.dlg.events, (std::vector<std::string>{"begin 0", "value 0", "end 0", "begin 0", "value 0", "end 0"}));
  // 500 units would add 5, but the value is held at 1.
  ed.G().OnMouseWheel(10, 10, IMouseMod(), 500.f);
  EXPECT_EQ(pKnob->GetValue(), 1.0); // clamped when sent

  // The stepped knob starts at 0.2. A quarter of a wheel unit still moves it one whole step.
  ed.G().OnMouseWheel(60, 10, IMouseMod(), 0.25f); // one step whatever the delta
  EXPECT_DOUBLE_EQ(pStepped->GetValue(), 0.3);
}

// Value prompts

TEST_F(IGraphicsTest, ValueEntryFiltersTypingAndCommitsAsAnEdit)
{
  IBKnobControl* pKnob = nullptr;
  kelvo_test::WriteFilmStrip(res.File("K.png"), 20, 20, 10, FrameColor);
  Editor ed([&](IGraphics* g) {
    pKnob = static_cast<IBKnobControl*>(
      g->AttachControl(new IBKnobControl(IRECT(20.f, 20.f, 40.f, 40.f), g->LoadBitmap("K.png", 10), kLevel)));
    // Prompts are disabled by default, so they must be enabled before PromptUserInput can open
    // anything.
    pKnob->SetDisablePrompt(false);
  });
  auto& entry = ed.G().GetTextEntry();
  pKnob->PromptUserInput(0);
  ASSERT_TRUE(entry.open);
  EXPECT_EQ(entry.bounds, IRECT(10.f, 22.f, 50.f, 38.f)); // 40 x 16 around the centre (30, 30)
  EXPECT_EQ(entry.str, "30.0");                           // without the unit
  EXPECT_EQ(entry.text.mVAlign, EVAlign::Middle);
  // The entry accepts at most 7 characters.
  EXPECT_EQ(entry.maxLength, 7);

  EXPECT_EQ(ed.G().TypeIntoTextEntry("a-1b2.5%e+9 7x8"), 7); // letters, '%' and ' ' refused; "78" past 7
  EXPECT_EQ(entry.str, "-12.5+9");
  // Three backspaces reduce "-12.5+9" to "-12.", and typing "5" gives "-12.5".
  ed.G().BackspaceTextEntry();
  ed.G().BackspaceTextEntry();
  ed.G().BackspaceTextEntry();
  ed.G().TypeIntoTextEntry("5");
  EXPECT_EQ(entry.str, "-12.5");

  ed.dlg.events.clear();
  // -12.5 lies below Level's 0..100 range and is stored as 0. The commit is sent as one begin,
  // value, end gesture.
  ed.G().CommitTextEntry();
  EXPECT_FALSE(entry.open);
  EXPECT_EQ(ed.dlg.GetParam(kLevel)->Value(), 0.0); // clamped into the range
  EXPECT_EQ(ed.dlg.events, (std::vector<std::string>{"begin 0", "value 0", "end 0"}));

  // A value entry closed empty, or escaped, changes nothing.
  pKnob->PromptUserInput(0);
  ed.G().TypeIntoTextEntry("55");
  ed.G().EscapeTextEntry();
  pKnob->PromptUserInput(0);
  ed.G().BackspaceTextEntry();
  ed.G().CommitTextEntry();
  EXPECT_EQ(ed.dlg.GetParam(kLevel)->Value(), 0.0);

  // A stepped parameter's typed value is rounded to its step.
  pKnob->SetParamIdx(kSteps);
  pKnob->PromptUserInput(0);
  ed.G().TypeIntoTextEntry("3.6");
  ed.G().CommitTextEntry();
  EXPECT_EQ(ed.dlg.GetParam(kSteps)->Value(), 4.0);
}

TEST_F(IGraphicsTest, PromptsAreBlockedByDefaultAndListParametersGetAMenu)
{
  ProbeControl* pProbe = nullptr;
  Editor ed([&](IGraphics* g) {
    pProbe = static_cast<ProbeControl*>(g->AttachControl(new ProbeControl(IRECT(0, 0, 40, 40), kMode, COLOR_RED)));
  });
  // With prompts still disabled by default, no popup opens.
  pProbe->PromptUserInput(0);
  EXPECT_EQ(ed.G().GetOpenPopupMenu(), nullptr);

  pProbe->SetDisablePrompt(false);
  // For a list parameter, the prompt opens a menu of its entries with the current entry checked.
  // Choosing item 1 sets Mode to 1 and opens no text entry.
  pProbe->PromptUserInput(0);
  const IPopupMenu* pMenu = ed.G().GetOpenPopupMenu();
  ASSERT_NE(pMenu, nullptr);
  ASSERT_EQ(pMenu->NItems(), 2);
  EXPECT_EQ(pMenu->GetItem(1)->mText, "On");
  EXPECT_TRUE(pMenu->GetItem(0)->mChecked);
  ed.G().ChoosePopupMenuItem(1);
  EXPECT_EQ(ed.dlg.GetParam(kMode)->Value(), 1.0);
  EXPECT_FALSE(ed.G().GetTextEntry().open);
}

// Resize handle

TEST_F(IGraphicsTest, CornerHandleChangesOnlyTheScaleWithinItsLimits)
{
  ProbeControl* pUnder = nullptr;
  Editor ed([&](IGraphics* g) {
    // A 10-point corner handle sits at 90..100 x 70..80. It is attached before the probe, yet it
    // is drawn above the probe and hit first.
    g->AttachCornerResizer(EUIResizerMode::Scale, false, COLOR_GRAY, COLOR_GRAY, COLOR_GRAY, 10.f);
    pUnder = static_cast<ProbeControl*>(g->AttachControl(new ProbeControl(IRECT(50, 40, 100, 80), kLevel, COLOR_RED)));
  });
  IGraphicsOffscreen& g = ed.G();
  // NControls counts only the probe.
  EXPECT_EQ(g.NControls(), 1); // the handle is not in the list
  EXPECT_EQ(g.GetMinScale(), 0.5f);
  EXPECT_EQ(g.GetMaxScale(), 2.f);
  EXPECT_EQ(g.GetCornerResizer()->GetRECT(), IRECT(90, 70, 100, 80));
  g.RenderAll();
  EXPECT_EQ(g.GetPixel(95, 75), COLOR_GRAY); // drawn above the control under it

  g.OnMouseDown(95, 75, IMouseMod(true)); // hit before the control
  EXPECT_EQ(pUnder->downs, 0);
  EXPECT_TRUE(g.GetResizingInProcess());
  // Dragging to (118.75, 112.5) from a 100 x 80 surface gives ratios 1.25 and 1.5, so the draw
  // scale becomes 1.25. The size in points stays 100 x 80, while the pixel width becomes 125.
  g.OnMouseDrag(95 * 1.25f, 75 * 1.5f, 0, 0, IMouseMod(true));
  EXPECT_FLOAT_EQ(g.GetDrawScale(), 1.25f); // the smaller of the two ratios
  EXPECT_EQ(g.Width(), 100);
  EXPECT_EQ(g.Height(), 80);
  EXPECT_EQ(g.PixelWidth(), 125);
  // The handle shrinks to 10 / 1.25 = 8 points, so it still covers 10 pixels.
  EXPECT_FLOAT_EQ(g.GetCornerResizer()->GetRECT().W(), 8.f); // same size on screen
  // Drags past the limits are held at 2 above and 0.5 below.
  g.OnMouseDrag(1000, 1000, 0, 0, IMouseMod(true));
  EXPECT_EQ(g.GetDrawScale(), 2.f);
  g.OnMouseDrag(1, 1, 0, 0, IMouseMod(true));
  EXPECT_EQ(g.GetDrawScale(), 0.5f);
  g.OnMouseUp(1, 1, IMouseMod(true));
  EXPECT_FALSE(g.GetResizingInProcess());
  // Releasing the handle stores the final scale on the delegate.
  EXPECT_EQ(ed.dlg.GetEditorScale(), 0.5f);
  EXPECT_EQ(g.NControls(), 1); // no new layout
}

// Editor delegate

TEST_F(IGraphicsTest, ReopeningKeepsSizeAndScaleAndRebuildsTheControls)
{
  int layouts = 0;
  Editor ed([&](IGraphics* g) {
    ++layouts;
    g->AttachControl(new ProbeControl(IRECT(0, 0, 10, 10), kLevel, COLOR_RED));
  });
  IGraphics* pFirst = ed.dlg.GetUI();
  EXPECT_EQ(pFirst->GetDrawScale(), 1.f);
  // Sets scale 1.5. The window is then closed and reopened, and the new surface must come back at
  // that scale, 150 pixels wide, with the layout run a second time.
  pFirst->Resize(100, 80, 1.5f);
  ed.dlg.CloseWindow();
  EXPECT_EQ(ed.dlg.GetUI(), nullptr);
  ed.dlg.OpenWindow(nullptr);
  EXPECT_EQ(ed.dlg.GetUI()->GetDrawScale(), 1.5f);
  EXPECT_EQ(ed.dlg.GetUI()->Width(), 100);
  EXPECT_EQ(ed.G().PixelWidth(), 150);
  EXPECT_EQ(ed.dlg.GetUI()->NControls(), 1);
  EXPECT_EQ(layouts, 2);

  // This delegate has no graphics factory, so both CreateGraphics and OpenWindow return null.
  TestDelegate noEditor;
  EXPECT_EQ(noEditor.CreateGraphics(), nullptr);
  EXPECT_EQ(noEditor.OpenWindow(nullptr), nullptr);
}

TEST_F(IGraphicsTest, OpeningBringsControlsUpToDateAndRunsTheReactionForEveryParameter)
{
  ProbeControl* pProbe = nullptr;
  Editor ed([&](IGraphics* g) {
    pProbe = static_cast<ProbeControl*>(g->AttachControl(new ProbeControl(IRECT(0, 0, 10, 10), kCorner, COLOR_RED)));
  });
  // Opening runs the UI reaction once for each parameter in index order, and the control takes its
  // parameter's normalized value.
  EXPECT_EQ(ed.dlg.uiCalls, (std::vector<int>{kLevel, kMode, kCorner, kSteps}));
  EXPECT_DOUBLE_EQ(pProbe->GetValue(), ed.dlg.GetParam(kCorner)->GetNormalized());
}

TEST_F(IGraphicsTest, UpdatesFromOtherThreadsReachTheControlsOnTheFrameTimer)
{
  ProbeControl* pProbe = nullptr;
  Editor ed([&](IGraphics* g) {
    pProbe = static_cast<ProbeControl*>(g->AttachControl(new ProbeControl(IRECT(0, 0, 10, 10), kLevel, COLOR_RED)));
  });
  ed.dlg.uiCalls.clear();
  ed.dlg.uiThreads.clear();

  // The restore runs on another thread: it sets Level to 80, resets and restores state. Nothing
  // reaches the controls or the UI reactions until the next frame timer.
  std::thread restore([&] {
    ed.dlg.GetParam(kLevel)->Set(80.);
    ed.dlg.OnParamReset(kPresetRecall);
    ed.dlg.OnRestoreState();
  });
  restore.join();
  EXPECT_TRUE(ed.dlg.uiCalls.empty()); // nothing touched the editor off its thread
  EXPECT_DOUBLE_EQ(pProbe->GetValue(), 0.3);

  // The frame timer applies the pending update: the probe becomes 0.8, and each parameter reacts
  // once.
  ed.G().OnFrameTimer();
  EXPECT_DOUBLE_EQ(pProbe->GetValue(), 0.8);
  EXPECT_EQ(ed.dlg.uiCalls, (std::vector<int>{kLevel, kMode, kCorner, kSteps})); // once each, coalesced
  for (auto id : ed.dlg.uiThreads)
    EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(IGraphicsTest, RestoresRacingTheFrameTimerKeepTheControlsConsistent)
{
  // Run under ThreadSanitizer in the tsan build: a restoring thread hammers the editor updates while the
  // user-interface thread draws frames.
  ProbeControl* pProbe = nullptr;
  Editor ed([&](IGraphics* g) {
    pProbe = static_cast<ProbeControl*>(g->AttachControl(new ProbeControl(IRECT(0, 0, 10, 10), kLevel, COLOR_RED)));
  });
  std::atomic<bool> done{false};
  std::thread restore([&] {
    for (int i = 0; i <= 2000; ++i)
    {
      // i % 101 keeps Level inside 0..100.
      ed.dlg.GetParam(kLevel)->Set(i % 101);
      ed.dlg.OnParamReset(kPresetRecall);
      ed.dlg.SendParameterValueFromDelegate(kLevel, ed.dlg.GetParam(kLevel)->GetNormalized(), true);
    }
    done = true;
  });
  // The UI thread draws frames until the restorer finishes. One more frame must then leave the
  // probe at the final value: 2000 % 101 = 81, which is 0.81.
  while (!done)
    ed.G().OnFrameTimer();
  restore.join();
  ed.G().OnFrameTimer();
  EXPECT_DOUBLE_EQ(pProbe->GetValue(), ed.dlg.GetParam(kLevel)->GetNormalized());
}

TEST_F(IGraphicsTest, ClosingDuringADragEndsTheGesture)
{
  Editor ed([&](IGraphics* g) { g->AttachControl(new ProbeControl(IRECT(0, 0, 40, 40), kLevel, COLOR_RED)); });
  ed.dlg.events.clear();
  // The mouse down begins a gesture on kLevel. Closing the window while the button is still down
  // must send the matching end.
  ed.G().OnMouseDown(10, 10, IMouseMod(true));
  ed.dlg.CloseWindow();
  EXPECT_EQ(ed.dlg.events, (std::vector<std::string>{"begin 0", "end 0"}));
}

TEST(IGraphicsStyle, DefaultTextStylesUseTheBuildsFontAndSize)
{
  EXPECT_STREQ(DEFAULT_TEXT.mFont, "Poppins-Medium");
  EXPECT_EQ(DEFAULT_TEXT.mSize, 17.f);
  EXPECT_EQ(DEFAULT_TEXT.mFGColor, COLOR_BLACK);
  EXPECT_EQ(DEFAULT_TEXT.mAlign, EAlign::Center);
  EXPECT_EQ(DEFAULT_TEXT.mVAlign, EVAlign::Middle);
  EXPECT_EQ(DEFAULT_TEXT.mTextEntryBGColor, COLOR_WHITE);
  EXPECT_EQ(DEFAULT_TEXT.mTextEntryFGColor, COLOR_BLACK);
  EXPECT_EQ(DEFAULT_LABEL_TEXT.mSize, 22.f);
  EXPECT_EQ(DEFAULT_LABEL_TEXT.mVAlign, EVAlign::Top);
  EXPECT_EQ(DEFAULT_VALUE_TEXT.mSize, 17.f);
  EXPECT_EQ(DEFAULT_VALUE_TEXT.mVAlign, EVAlign::Bottom);
  EXPECT_STREQ(DEFAULT_VALUE_TEXT.mFont, "Poppins-Medium");

  struct Plain : IControl
  {
    // A control that overrides only Draw, used to read the defaults a new control starts with: the
    // default text style, prompts disabled, and the default blend at weight 1.
    Plain() : IControl(IRECT()) {}
    void Draw(IGraphics&) override {}
  } control;
  EXPECT_STREQ(control.GetText().mFont, "Poppins-Medium");
  EXPECT_EQ(control.GetText().mSize, 17.f);
  EXPECT_TRUE(control.GetDisablePrompt());
  EXPECT_EQ(control.GetBlend().mMethod, EBlend::Default);
  EXPECT_EQ(control.GetBlend().mWeight, 1.f);
}
