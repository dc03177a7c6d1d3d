// The X11 platform of the graphics layer on a private X server: the window inside the host's window, drawing
// and exposure, mouse events in points, the value entry and menu drawn in the window, the corner handle, the
// run loop's handlers and timers, and closing (also after the host destroyed its window).
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "EditorTestSupport.h"
#include "IGEditorDelegate.h"
#include "IGraphicsLinux.h"
#include "PollRunLoop.h"
#include "X11TestSupport.h"

using namespace iplug;
using namespace iplug::igraphics;
using kelvo_test::PollRunLoop;
using kelvo_test::XHost;

namespace {
enum ETestParams
{
  kLevel, // continuous, 0..100 %
  kMode,  // a list of three
  kNumTestParams
};

const IColor kBackgroundColor(255, 30, 60, 90);
const IColor kLowColor(255, 200, 40, 40);
const IColor kHighColor(255, 40, 200, 40);
constexpr uint32_t kParentRGB = 0x102030;
constexpr int kParentW = 300;
constexpr int kParentH = 200;

uint32_t Rgb(const IColor& c) { return static_cast<uint32_t>((c.R << 16) | (c.G << 8) | c.B); }

class TestDelegate : public IGEditorDelegate
{
public:
  TestDelegate() : IGEditorDelegate(kNumTestParams)
  {
    GetParam(kLevel)->InitDouble("Level", 30., 0., 100., 0.1, "%");
    GetParam(kMode)->InitEnum("Mode", 0, 3, "", 0, "", "Off", "On", "Auto");
  }

  void BeginInformHostOfParamChangeFromUI(int paramIdx) override
  {
    edits.push_back("begin " + std::to_string(paramIdx));
  }
  void SendParameterValueFromUI(int paramIdx, double value) override
  {
    GetParam(paramIdx)->SetNormalized(value);
    char text[64];
    std::snprintf(text, sizeof(text), "value %d %g", paramIdx, value);
    edits.push_back(text);
    IGEditorDelegate::SendParameterValueFromUI(paramIdx, value);
  }
  void EndInformHostOfParamChangeFromUI(int paramIdx) override { edits.push_back("end " + std::to_string(paramIdx)); }
  bool EditorResizeFromUI(int w, int h, bool) override
  {
    resizes.push_back({w, h});
    return true;
  }
  void OnIdleFromUI() override { ++idles; }

  std::vector<std::string> edits;
  std::vector<std::pair<int, int>> resizes;
  int idles = 0;
};

class FillControl : public IControl
{
public:
  FillControl(const IRECT& bounds, const IColor& color) : IControl(bounds), mColor(color) { SetIgnoreMouse(true); }
  void Draw(IGraphics& g) override { g.FillRect(mColor, mRECT); }

private:
  IColor mColor;
};

/** Fills its bounds in a colour that shows its value, and records the mouse events that reach it, in points. */
class RecordingControl : public IControl
{
public:
  RecordingControl(const IRECT& bounds, int paramIdx) : IControl(bounds, paramIdx) { mDisablePrompt = false; }
  void Draw(IGraphics& g) override { g.FillRect(GetValue() > 0.5 ? kHighColor : kLowColor, mRECT, &mBlend); }

  void OnMouseDown(float x, float y, const IMouseMod& mod) override
  {
    Record("down", x, y, mod);
    IControl::OnMouseDown(x, y, mod);
  }
  void OnMouseUp(float x, float y, const IMouseMod& mod) override { Record("up", x, y, mod); }
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override
  {
    Record("dblclick", x, y, mod);
    IControl::OnMouseDblClick(x, y, mod);
  }
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override
  {
    Record("drag", x, y, mod, " d" + Num(dX) + "," + Num(dY));
  }
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override
  {
    Record("wheel", x, y, mod, d > 0 ? " +1" : " -1");
  }
  void OnMouseOver(float x, float y, const IMouseMod& mod) override { Record("over", x, y, mod); }

  std::vector<std::string> events;

private:
  static std::string Num(float v)
  {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", std::round(v * 100.f) / 100.f);
    return text;
  }
  void Record(const char* kind, float x, float y, const IMouseMod& mod, const std::string& extra = "")
  {
    std::string mods;
    for (auto [on, letter] : {std::pair{mod.L, 'L'}, {mod.R, 'R'}, {mod.S, 'S'}, {mod.C, 'C'}, {mod.A, 'A'}})
      if (on)
        mods.push_back(letter);
    events.push_back(std::string(kind) + " " + Num(x) + "," + Num(y) + (mods.empty() ? "" : " " + mods) + extra);
  }
};

// The probe's place in points; the editor measures 100 x 80 points.
const IRECT kProbeBounds(10.f, 10.f, 60.f, 60.f);

class IGraphicsLinuxTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    kelvo_test::ClearXErrors();
    parent = host.CreateWindow(kParentW, kParentH, kParentRGB);
  }

  void TearDown() override
  {
    dlg.CloseWindow();
    EXPECT_EQ(loop.NumEventHandlers(), 0);
    EXPECT_EQ(loop.NumTimers(), 0);
    if (parent)
      host.DestroyWindow(parent);
    for (const std::string& error : kelvo_test::XErrors())
      ADD_FAILURE() << "X error: " << error;
  }

  /** Opens the editor in the parent window with a background, the probe bound to probeParam and the corner
   *  handle, and waits until it is shown. */
  IGraphicsLinux& Open(float scale, int probeParam = kNoParameter)
  {
    dlg.mMakeGraphicsFunc = [this, scale]() { return new IGraphicsLinux(dlg, 100, 80, DEFAULT_FPS, scale); };
    dlg.mLayoutFunc = [this, probeParam](IGraphics* pGraphics) {
      // A font file of the system's under the default font's name: text never falls back to a font lookup.
      pGraphics->LoadFont(DEFAULT_FONT, kelvo_test::SystemTestFontPath());
      pGraphics->AttachControl(new FillControl(pGraphics->GetBounds(), kBackgroundColor));
      probe = static_cast<RecordingControl*>(pGraphics->AttachControl(new RecordingControl(kProbeBounds, probeParam)));
      pGraphics->AttachCornerResizer(EUIResizerMode::Scale, false, COLOR_WHITE, COLOR_WHITE, COLOR_WHITE, 10.f);
      pGraphics->SetScaleConstraints(0.67f, 1.5f);
      pGraphics->EnableMouseOver(true);
    };
    IGraphicsLinux::ParentWindow parentWindow{parent, &loop};
    EXPECT_NE(dlg.OpenWindow(&parentWindow), nullptr);
    window = G().GetWindowID();
    EXPECT_TRUE(ShowsColor(Px(kProbeBounds.MW()), Px(kProbeBounds.MH()), kLowColor)) << "the editor was not drawn";
    return G();
  }

  IGraphicsLinux& G() { return *static_cast<IGraphicsLinux*>(dlg.GetUI()); }
  /** Points to the window's pixels at the current scale. */
  int Px(float points) { return static_cast<int>(points * G().GetDrawScale()); }

  /** Runs the loop until the parent window shows the colour at (x, y) pixels. */
  bool ShowsColor(int x, int y, const IColor& color, int timeoutMs = 3000)
  {
    return loop.RunUntil([&] { return host.PixelAt(parent, x, y) == Rgb(color); }, timeoutMs);
  }
  /** Runs the loop long enough for events sent so far to arrive and a few frames to pass. */
  void Settle() { loop.RunFor(100); }

  XHost host;
  PollRunLoop loop;
  TestDelegate dlg;
  Window parent = 0;
  Window window = 0;
  RecordingControl* probe = nullptr;
};
} // namespace

TEST_F(IGraphicsLinuxTest, OpensAShownChildOfTheHostsWindowAtItsPixelSizeAndClosesCleanly)
{
  IGraphicsLinux& g = Open(1.5f);
  ASSERT_EQ(host.Children(parent), std::vector<Window>{window});
  int w = 0, h = 0;
  ASSERT_TRUE(host.WindowSize(window, w, h));
  EXPECT_EQ(w, 150);
  EXPECT_EQ(h, 120);

  // Embedding hosts look for the XEmbed information: version 0, mapped.
  const Atom xembedInfo = XInternAtom(host.D(), "_XEMBED_INFO", False);
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* pData = nullptr;
  ASSERT_EQ(
    XGetWindowProperty(host.D(), window, xembedInfo, 0, 2, False, xembedInfo, &type, &format, &n, &after, &pData),
    Success);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(reinterpret_cast<long*>(pData)[1], 1);
  XFree(pData);

  // The X connection is watched by the host's loop, with a timer per frame and the 20 ms idle timer.
  EXPECT_EQ(loop.NumEventHandlers(), 1);
  EXPECT_EQ(loop.TimerIntervals(), (std::vector<int>{1000 / 60, 20}));
  EXPECT_TRUE(loop.RunUntil([&] { return dlg.idles >= 3; }));

  // Editor pixels: the background and the probe at 1.5 pixels per point; the host's window around them.
  const kelvo_test::Screenshot shot = host.Grab(parent, kParentW, kParentH);
  EXPECT_EQ(shot.Pixel(2, 2), Rgb(kBackgroundColor));
  EXPECT_EQ(shot.Pixel(15, 15), Rgb(kLowColor));
  EXPECT_EQ(shot.Pixel(89, 89), Rgb(kLowColor));
  EXPECT_EQ(shot.Pixel(90, 90), Rgb(kBackgroundColor));
  EXPECT_EQ(shot.Pixel(149, 60), Rgb(kBackgroundColor));
  EXPECT_EQ(shot.Pixel(150, 60), kParentRGB);
  EXPECT_EQ(shot.Pixel(60, 120), kParentRGB);
  EXPECT_EQ(g.GetDrawScale(), 1.5f);

  dlg.CloseWindow();
  EXPECT_TRUE(host.Children(parent).empty());
  EXPECT_EQ(dlg.GetUI(), nullptr);
}

TEST_F(IGraphicsLinuxTest, RedrawsChangesFromOtherThreadsAndRestoresExposedContents)
{
  Open(1.f, kLevel);
  // A host or restoring thread changes the value: the frame timer brings the probe up to date and redraws it.
  std::thread other([this] {
    dlg.GetParam(kLevel)->SetNormalized(0.9);
    dlg.SendParameterValueFromDelegate(kLevel, 0.9, true);
  });
  other.join();
  EXPECT_TRUE(ShowsColor(35, 35, kHighColor));

  // The host hides and shows its window: the editor's contents come back without any control changing.
  XUnmapWindow(host.D(), parent);
  host.Sync();
  XMapWindow(host.D(), parent);
  host.Sync();
  Settle();
  const kelvo_test::Screenshot shot = host.Grab(parent, 100, 80);
  EXPECT_EQ(shot.Pixel(35, 35), Rgb(kHighColor));
  EXPECT_EQ(shot.Pixel(5, 5), Rgb(kBackgroundColor));
}

struct MouseCase
{
  const char* name;
  // Sends events to the editor's window, whose probe spans pixels 15..90 at scale 1.5.
  std::function<void(XHost&, Window)> send;
  std::vector<std::string> expected;
};

void PrintTo(const MouseCase& c, std::ostream* os) { *os << c.name; }

class IGraphicsLinuxMouse : public IGraphicsLinuxTest, public ::testing::WithParamInterface<MouseCase>
{};

constexpr unsigned long kT = 100000; // event times in ms
const auto press = [](XHost& h, Window w, unsigned button, int x, int y, unsigned state, unsigned long t) {
  h.SendButton(w, true, button, x, y, state, t);
};
const auto release = [](XHost& h, Window w, unsigned button, int x, int y, unsigned state, unsigned long t) {
  h.SendButton(w, false, button, x, y, state, t);
};
const auto click = [](XHost& h, Window w, int x, int y, unsigned long t) {
  h.SendButton(w, true, Button1, x, y, 0, t);
  h.SendButton(w, false, Button1, x, y, Button1Mask, t + 40);
};

TEST_P(IGraphicsLinuxMouse, ReachesTheControlInPoints)
{
  Open(1.5f);
  GetParam().send(host, window);
  Settle();
  EXPECT_EQ(probe->events, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
  Events, IGraphicsLinuxMouse,
  ::testing::Values(
    MouseCase{"LeftClick", [](XHost& h, Window w) { click(h, w, 45, 45, kT); }, {"down 30,30 L", "up 30,30 L"}},
    MouseCase{"RightClick",
              [](XHost& h, Window w) {
                press(h, w, Button3, 45, 45, 0, kT);
                release(h, w, Button3, 45, 45, Button3Mask, kT + 40);
              },
              {"down 30,30 R", "up 30,30 R"}},
    MouseCase{"ShiftControlAlt",
              [](XHost& h, Window w) {
                press(h, w, Button1, 45, 45, ShiftMask | ControlMask | Mod1Mask, kT);
                release(h, w, Button1, 45, 45, ShiftMask | ControlMask | Mod1Mask | Button1Mask, kT + 40);
              },
              {"down 30,30 LSCA", "up 30,30 LSCA"}},
    MouseCase{"DoubleClick",
              [](XHost& h, Window w) {
                click(h, w, 45, 45, kT);
                click(h, w, 46, 46, kT + 300);
              },
              {"down 30,30 L", "up 30,30 L", "dblclick 30.67,30.67 L"}},
    MouseCase{"SlowSecondClick",
              [](XHost& h, Window w) {
                click(h, w, 45, 45, kT);
                click(h, w, 45, 45, kT + 500);
              },
              {"down 30,30 L", "up 30,30 L", "down 30,30 L", "up 30,30 L"}},
    MouseCase{"SecondClickElsewhere",
              [](XHost& h, Window w) {
                click(h, w, 45, 45, kT);
                click(h, w, 60, 45, kT + 100);
              },
              {"down 30,30 L", "up 30,30 L", "down 40,30 L", "up 40,30 L"}},
    MouseCase{"ThirdClickStartsANewPair",
              [](XHost& h, Window w) {
                click(h, w, 45, 45, kT);
                click(h, w, 45, 45, kT + 100);
                click(h, w, 45, 45, kT + 200);
                click(h, w, 45, 45, kT + 300);
              },
              {"down 30,30 L", "up 30,30 L", "dblclick 30,30 L", "down 30,30 L", "up 30,30 L", "dblclick 30,30 L"}},
    MouseCase{"Wheel",
              [](XHost& h, Window w) {
                press(h, w, Button4, 45, 45, 0, kT);
                release(h, w, Button4, 45, 45, 0, kT);
                press(h, w, Button5, 45, 45, ShiftMask, kT + 10);
                release(h, w, Button5, 45, 45, ShiftMask, kT + 10);
              },
              {"wheel 30,30 +1", "wheel 30,30 S -1"}},
    // Moves that are queued together arrive as one drag to the last position, by their summed distance.
    MouseCase{"Drag",
              [](XHost& h, Window w) {
                press(h, w, Button1, 45, 45, 0, kT);
                h.SendMotion(w, 45, 30, Button1Mask, kT + 10);
                h.SendMotion(w, 60, 30, Button1Mask | ShiftMask, kT + 20);
                release(h, w, Button1, 60, 30, Button1Mask, kT + 30);
              },
              {"down 30,30 L", "drag 40,20 LS d10,-10", "up 40,20 L"}},
    MouseCase{"MoveWithoutAButton", [](XHost& h, Window w) { h.SendMotion(w, 45, 45, 0, kT); }, {"over 30,30"}}),
  [](const ::testing::TestParamInfo<MouseCase>& testInfo) { return testInfo.param.name; });

TEST_F(IGraphicsLinuxTest, DoubleClickOpensAValueEntryInTheWindowThatTakesTypedDigits)
{
  Open(1.f, kLevel);
  EXPECT_EQ(host.AllEventMasks(window) & KeyPressMask, 0) << "keys belong to the host while no entry is open";

  host.Click(parent, 35, 35);
  host.Click(parent, 35, 35);
  ASSERT_TRUE(loop.RunUntil([&] { return G().GetTextEntry().open; })) << ::testing::PrintToString(probe->events);
  EXPECT_EQ(G().GetTextEntry().str, "30.0");
  EXPECT_NE(host.AllEventMasks(window) & KeyPressMask, 0);
  // 40 x 16 points centred on the probe (15..55 x 27..43): a frame, the entry's background below its selected
  // text.
  EXPECT_TRUE(ShowsColor(15, 35, IColor(255, 110, 110, 110)));
  EXPECT_TRUE(ShowsColor(54, 35, IColor(255, 110, 110, 110)));
  EXPECT_TRUE(ShowsColor(17, 41, DEFAULT_TEXTENTRY_BGCOLOR));

  dlg.edits.clear();
  for (KeySym key : std::initializer_list<KeySym>{XK_4, XK_2, XK_BackSpace, XK_5, XK_a, XK_Return})
    host.TypeKey(key);
  ASSERT_TRUE(loop.RunUntil([&] { return !G().GetTextEntry().open; }));
  EXPECT_DOUBLE_EQ(dlg.GetParam(kLevel)->Value(), 45.0);
  EXPECT_EQ(dlg.edits, (std::vector<std::string>{"begin 0", "value 0 0.45", "end 0"}));
  EXPECT_EQ(host.AllEventMasks(window) & KeyPressMask, 0);
  EXPECT_TRUE(ShowsColor(17, 41, kLowColor)) << "the entry is gone from the window";

  // Escape closes the entry without a change.
  host.Click(parent, 35, 35);
  host.Click(parent, 35, 35);
  ASSERT_TRUE(loop.RunUntil([&] { return G().GetTextEntry().open; }));
  dlg.edits.clear();
  host.TypeKey(XK_7);
  host.TypeKey(XK_Escape);
  ASSERT_TRUE(loop.RunUntil([&] { return !G().GetTextEntry().open; }));
  EXPECT_DOUBLE_EQ(dlg.GetParam(kLevel)->Value(), 45.0);
  EXPECT_TRUE(dlg.edits.empty());
}

TEST_F(IGraphicsLinuxTest, KeysForwardedByTheHostReachTheEntryAndAClickElsewhereCommitsIt)
{
  Open(1.f, kLevel);
  host.Click(parent, 35, 35);
  host.Click(parent, 35, 35);
  ASSERT_TRUE(loop.RunUntil([&] { return G().GetTextEntry().open; }));
  EXPECT_TRUE(G().OnTextEntryKey(IGraphicsLinux::ETextEntryKey::Character, '8'));
  EXPECT_TRUE(G().OnTextEntryKey(IGraphicsLinux::ETextEntryKey::Character, '0'));
  host.Click(parent, 80, 20); // outside the entry
  ASSERT_TRUE(loop.RunUntil([&] { return !G().GetTextEntry().open; }));
  EXPECT_DOUBLE_EQ(dlg.GetParam(kLevel)->Value(), 80.0);
  EXPECT_FALSE(G().OnTextEntryKey(IGraphicsLinux::ETextEntryKey::Character, '1')) << "no entry: the host keeps the key";
}

TEST_F(IGraphicsLinuxTest, AValueMenuIsDrawnInTheWindowAndAClickOnAnItemChoosesIt)
{
  Open(1.f, kMode);
  host.Click(parent, 35, 35);
  host.Click(parent, 35, 35);
  ASSERT_TRUE(loop.RunUntil([&] { return G().GetOpenPopupMenu() != nullptr; }));
  ASSERT_EQ(G().GetOpenPopupMenu()->NItems(), 3);
  // Three rows of 18 points inside a one-point frame, below the probe but moved up to stay inside the
  // 80-point surface; the third row is "Auto".
  const int menuTop = 80 - (3 * 18 + 2);
  const int autoRowY = menuTop + 1 + 2 * 18 + 9;
  EXPECT_TRUE(ShowsColor(14, autoRowY, IColor(255, 250, 250, 250)) ||
              ShowsColor(14, autoRowY, IColor(255, 190, 210, 240)));
  dlg.edits.clear();
  host.Click(parent, 14, autoRowY);
  ASSERT_TRUE(loop.RunUntil([&] { return G().GetOpenPopupMenu() == nullptr; }));
  EXPECT_DOUBLE_EQ(dlg.GetParam(kMode)->Value(), 2.0);
  EXPECT_EQ(dlg.edits, (std::vector<std::string>{"begin 1", "value 1 1", "end 1"}));
  EXPECT_TRUE(ShowsColor(14, autoRowY, kBackgroundColor)) << "the menu is gone from the window";
}

TEST_F(IGraphicsLinuxTest, CornerHandleChangesTheScaleWithinItsLimitsAndAsksTheHostToResize)
{
  Open(1.f);
  // The handle covers the last 10 pixels in each direction.
  host.Drag(parent, 95, 75, 190, 150);
  ASSERT_TRUE(loop.RunUntil([&] { return G().GetDrawScale() == 1.5f; }));
  int w = 0, h = 0;
  EXPECT_TRUE(loop.RunUntil([&] { return host.WindowSize(window, w, h) && w == 150 && h == 120; })) << w << " x " << h;
  ASSERT_FALSE(dlg.resizes.empty());
  EXPECT_EQ(dlg.resizes.back(), std::make_pair(150, 120));
  EXPECT_TRUE(ShowsColor(149, 60, kBackgroundColor)) << "the larger window is drawn";

  host.Drag(parent, 145, 115, 5, 5);
  ASSERT_TRUE(loop.RunUntil([&] { return G().GetDrawScale() == 0.67f; }));
  EXPECT_EQ(dlg.resizes.back(), std::make_pair(67, 54));
  EXPECT_TRUE(loop.RunUntil([&] { return host.WindowSize(window, w, h) && w == 67 && h == 54; })) << w << " x " << h;
}

TEST_F(IGraphicsLinuxTest, ClosingAfterTheHostDestroyedItsWindowRaisesNoError)
{
  Open(1.f);
  host.DestroyWindow(parent);
  parent = 0;
  dlg.CloseWindow();
  EXPECT_EQ(dlg.GetUI(), nullptr);
}

TEST_F(IGraphicsLinuxTest, OpeningWithoutAWindowOrRunLoopFailsAndLeavesNoSurface)
{
  dlg.mMakeGraphicsFunc = [this]() { return new IGraphicsLinux(dlg, 100, 80); };
  IGraphicsLinux::ParentWindow noWindow{0x3fffff1, &loop}; // an id no client owns
  EXPECT_EQ(dlg.OpenWindow(&noWindow), nullptr);
  EXPECT_EQ(dlg.GetUI(), nullptr);
  IGraphicsLinux::ParentWindow noLoop{parent, nullptr};
  EXPECT_EQ(dlg.OpenWindow(&noLoop), nullptr);
  EXPECT_EQ(dlg.GetUI(), nullptr);
  EXPECT_TRUE(host.Children(parent).empty());

  IGraphicsLinux::ParentWindow good{parent, &loop};
  EXPECT_NE(dlg.OpenWindow(&good), nullptr);
}
