// The editor of the built KELVO.vst3 in an X11 window, opened through its IPlugView as Linux hosts open it
// (host/Vst3EditorWindow: a window of the host's, a frame that lends the host's run loop), on a private
// Xvfb: what the view reports, what the window shows, clicks, drags and typed values reaching the host as
// edits, the corner handle's resize requests, the host's content scale, and closing and reopening.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "HostObjects.h"
#include "RunLoop.h"
#include "Vst3EditorWindow.h"
#include "Vst3EditorFixture.h"
#include "Vst3TestSupport.h"
#include "X11TestSupport.h"

using namespace Steinberg;
using kelvo::host::RunLoop;
using kelvo::host::Vst3EditorWindow;
using kelvo_test::Screenshot;
using kelvo_test::XHost;

namespace {
constexpr int kEditorW = 450;
constexpr int kEditorH = 310;

// Places of the layout, in pixels at scale 1.
const int kSoloX = PixelX(kSolo), kSoloY = PixelY(kSolo);
const int kMixX = PixelX(kMix), kMixY = PixelY(kMix);
const int kDelayX = PixelX(kDelay);
// The Mix knob's image above its value text (the lowest 18 points of the frame).
const int kMixL = static_cast<int>(kelvo_layout::PlaceOf(kMix).x),
          kMixT = static_cast<int>(kelvo_layout::PlaceOf(kMix).y);
const int kMixR = kMixL + static_cast<int>(kelvo_layout::SizeOf(kelvo_layout::PlaceOf(kMix).kind));
const int kMixB = kMixT + static_cast<int>(kelvo_layout::SizeOf(kelvo_layout::PlaceOf(kMix).kind)) - 18;

/** An image of the editor's as the bundle carries it (by default the background at 1x), 0xRRGGBB per pixel. */
Screenshot BundleImage(const std::string& name = "Background.png")
{
  Screenshot image;
  cairo_surface_t* pSurface =
    cairo_image_surface_create_from_png((std::string(KELVO_VST3_BUNDLE "/Contents/Resources/") + name).c_str());
  if (cairo_surface_status(pSurface) == CAIRO_STATUS_SUCCESS)
  {
    image.width = cairo_image_surface_get_width(pSurface);
    image.height = cairo_image_surface_get_height(pSurface);
    const unsigned char* pData = cairo_image_surface_get_data(pSurface);
    const int stride = cairo_image_surface_get_stride(pSurface);
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
      {
        uint32_t argb = 0;
        std::memcpy(&argb, pData + y * stride + 4 * x, 4);
        image.rgb.push_back(argb & 0xFFFFFF);
      }
  }
  cairo_surface_destroy(pSurface);
  return image;
}

int ChannelDistance(uint32_t a, uint32_t b)
{
  int largest = 0;
  for (int shift : {0, 8, 16})
    largest =
      std::max(largest, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return largest;
}

/** The largest channel difference between two images over x0..x1 x y0..y1 (pixels, end excluded). */
int LargestDifference(const Screenshot& a, const Screenshot& b, int x0, int y0, int x1, int y1)
{
  int largest = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      largest = std::max(largest, ChannelDistance(a.Pixel(x, y), b.Pixel(x, y)));
  return largest;
}

/** How far a region stands out from the background: the summed channel differences. */
double Ink(const Screenshot& shot, const Screenshot& background, int x0, int y0, int x1, int y1)
{
  double ink = 0.;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      for (int shift : {0, 8, 16})
        ink += std::abs(static_cast<int>((shot.Pixel(x, y) >> shift) & 0xFF) -
                        static_cast<int>((background.Pixel(x, y) >> shift) & 0xFF));
  return ink;
}

/** A frame that lends no run loop. */
class FrameWithoutRunLoop : public kelvo::host::HostObject<IPlugFrame>
{
public:
  tresult PLUGIN_API resizeView(IPlugView*, ViewRect*) override { return kResultOk; }
};

class Vst3Editor : public Vst3EditorFixture
{
protected:
  void SetUp() override
  {
    Vst3EditorFixture::SetUp();
    if (HasFatalFailure())
      return;
    solo = plug->FindParam("Solo")->info.id;
    delay = plug->FindParam("Delay")->info.id;
    background = BundleImage();
    ASSERT_EQ(background.width, kEditorW);
  }

  Screenshot background;
  Vst::ParamID solo = 0, delay = 0;
};

std::string Describe(const std::vector<kelvo::host::ComponentHandler::Edit>& edits)
{
  std::string s;
  for (const auto& e : edits)
    s += std::string(1, e.kind) + std::to_string(e.id) + (e.kind == 'p' ? "=" + std::to_string(e.value) : "") + " ";
  return s;
}
} // namespace

TEST_F(Vst3Editor, OffersAnX11ViewOfTheDesignSizeThatTheHostCannotResize)
{
  EXPECT_EQ(plug->Controller()->createView("other"), nullptr);
  IPlugView* view = plug->Controller()->createView(Vst::ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
  for (const char* other : {"HWND", "NSView", "HIView", "UIView", "WaylandSurfaceID"})
    EXPECT_EQ(view->isPlatformTypeSupported(other), kResultFalse) << other;

  ViewRect size{};
  ASSERT_EQ(view->getSize(&size), kResultOk);
  EXPECT_EQ(size.getWidth(), kEditorW);
  EXPECT_EQ(size.getHeight(), kEditorH);
  EXPECT_EQ(view->canResize(), kResultFalse);
  ViewRect proposed{10, 20, 810, 620};
  EXPECT_EQ(view->checkSizeConstraint(&proposed), kResultTrue);
  EXPECT_EQ(proposed.left, 10);
  EXPECT_EQ(proposed.getWidth(), kEditorW);
  EXPECT_EQ(proposed.getHeight(), kEditorH);

  // Without a run loop from the frame or the host context the view cannot run, so it does not attach.
  const Window parent = x.CreateWindow(kEditorW, kEditorH, 0x000000);
  FrameWithoutRunLoop frame;
  view->setFrame(&frame);
  EXPECT_NE(view->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(parent)), kPlatformTypeX11EmbedWindowID),
            kResultOk);
  EXPECT_TRUE(x.Children(parent).empty());
  view->setFrame(nullptr);
  EXPECT_EQ(view->release(), 0u);
  x.DestroyWindow(parent);
}

TEST_F(Vst3Editor, ShowsTheEditorAt450By310InTheHostsWindowOnTheHostsRunLoop)
{
  OpenEditor();
  const Window child = EditorChild();
  ASSERT_NE(child, 0u);
  int w = 0, h = 0;
  ASSERT_TRUE(x.WindowSize(child, w, h));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(kEditorW, kEditorH));

  // Where no control draws, the window shows the background image pixel for pixel: the left, right and
  // bottom edges of the editor.
  const Screenshot shot = x.Grab(window->WindowID(), kEditorW, kEditorH);
  EXPECT_LE(LargestDifference(shot, background, 0, 0, 30, kEditorH), 1);
  EXPECT_LE(LargestDifference(shot, background, 425, 0, kEditorW, 290), 1);
  EXPECT_LE(LargestDifference(shot, background, 0, 284, 430, kEditorH), 1);

  // The X connection is watched, frames come every 16 ms and the idle work every 20 ms, all on the host's loop.
  EXPECT_EQ(window->PluginEventHandlers(), 1);
  EXPECT_EQ(window->PluginTimerIntervals(), (std::vector<int>{16, 20}));
}

TEST_F(Vst3Editor, AClickOnSoloReachesTheHostAsAnEditAndGreysTheMixKnob)
{
  OpenEditor();
  const Screenshot before = x.Grab(window->WindowID(), kEditorW, kEditorH);
  plug->Handler().Clear();
  x.Click(window->WindowID(), kSoloX, kSoloY);
  ASSERT_TRUE(loop.RunUntil([&] { return plug->GetNormalized(solo) == 1.0; }));
  EXPECT_EQ(Describe(plug->Handler().Edits()), "b2 p2=1.000000 e2 ");

  // Greyed: the knob is drawn at a quarter of its weight over the background.
  loop.RunFor(100);
  const Screenshot after = x.Grab(window->WindowID(), kEditorW, kEditorH);
  const double inkBefore = Ink(before, background, kMixL, kMixT, kMixR, kMixB);
  const double inkAfter = Ink(after, background, kMixL, kMixT, kMixR, kMixB);
  ASSERT_GT(inkBefore, 0.);
  EXPECT_NEAR(inkAfter / inkBefore, 0.25, 0.03);
}

TEST_F(Vst3Editor, ADragOnAKnobChangesItsParameter)
{
  OpenEditor();
  const double before = plug->GetNormalized(delay);
  plug->Handler().Clear();
  // 66 pixels up: a quarter of the knob's sweep of four knob heights.
  x.Drag(window->WindowID(), kDelayX, 80, kDelayX, 14, 11);
  ASSERT_TRUE(
    loop.RunUntil([&] { return !plug->Handler().Edits().empty() && plug->Handler().Edits().back().kind == 'e'; }));
  EXPECT_NEAR(plug->GetNormalized(delay), before + 0.25, 1e-6);
  const auto& edits = plug->Handler().Edits();
  EXPECT_EQ(edits.front().kind, 'b');
  EXPECT_EQ(edits.front().id, delay);
  EXPECT_NEAR(edits[edits.size() - 2].value, before + 0.25, 1e-6) << "the last value performed";
}

TEST_F(Vst3Editor, AValueTypedThroughKeysTheHostPassesOnIsCommitted)
{
  OpenEditor();
  x.Click(window->WindowID(), kMixX, kMixY);
  x.Click(window->WindowID(), kMixX, kMixY);
  loop.RunFor(100);
  plug->Handler().Clear();
  IPlugView* view = window->View();
  EXPECT_EQ(view->onKeyDown(u'5', 0, 0), kResultTrue) << "a value entry is open";
  EXPECT_EQ(view->onKeyDown(u'5', 0, 0), kResultTrue);
  EXPECT_EQ(view->onKeyDown(0, KEY_RETURN, 0), kResultTrue);
  EXPECT_NEAR(plug->GetNormalized(mix), 0.55, 1e-9);
  EXPECT_EQ(Describe(plug->Handler().Edits()), "b1 p1=0.550000 e1 ");
  EXPECT_EQ(view->onKeyDown(u'5', 0, 0), kResultFalse) << "no entry: the host keeps its keys";
}

TEST_F(Vst3Editor, TheCornerHandleAsksTheHostForTheScaledSizeAndReopeningKeepsIt)
{
  OpenEditor();
  // The handle is the 17 pixels in the lower-right corner. Far out the scale stops at 1.5, far in at 0.67.
  x.Drag(window->WindowID(), kEditorW - 8, kEditorH - 8, 1000, 760);
  ASSERT_TRUE(loop.RunUntil(
    [&] { return !window->ResizeRequests().empty() && window->ResizeRequests().back().getWidth() == 675; }));
  EXPECT_EQ(window->ResizeRequests().back().getHeight(), 465);
  ViewRect size{};
  window->View()->getSize(&size);
  EXPECT_EQ(std::make_pair(size.getWidth(), size.getHeight()), std::make_pair(675, 465));
  int w = 0, h = 0;
  EXPECT_TRUE(loop.RunUntil([&] { return x.WindowSize(EditorChild(), w, h) && w == 675 && h == 465; }))
    << w << " x " << h;
  // The host's own window grows on another connection; the next drag starts in its new corner, so it must be there.
  EXPECT_TRUE(loop.RunUntil([&] { return x.WindowSize(window->WindowID(), w, h) && w == 675 && h == 465; }))
    << w << " x " << h;

  x.Drag(window->WindowID(), 675 - 8, 465 - 8, 5, 5);
  ASSERT_TRUE(loop.RunUntil([&] { return window->ResizeRequests().back().getWidth() == 302; }));
  EXPECT_EQ(window->ResizeRequests().back().getHeight(), 208);

  window->Close();
  EXPECT_EQ(window->LeftoverRegistrations(), 0) << "the view took back every handler and timer";
  OpenEditor();
  window->View()->getSize(&size);
  EXPECT_EQ(std::make_pair(size.getWidth(), size.getHeight()), std::make_pair(302, 208));
  ASSERT_TRUE(x.WindowSize(EditorChild(), w, h));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(302, 208));
  EXPECT_TRUE(window->ResizeRequests().empty()) << "a reopened view asks for nothing";
}

// The host's content scale (IPlugViewContentScaleSupport) sets the view's size in pixels before it is attached;
// a factor out of range is refused and changes nothing.
TEST_F(Vst3Editor, TheHostsContentScaleSetsTheViewsSizeInPixels)
{
  IPlugView* view = plug->Controller()->createView(Vst::ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  IPlugViewContentScaleSupport* scaling = nullptr;
  ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling)), kResultOk);
  ASSERT_NE(scaling, nullptr);

  struct Case
  {
    float factor;
    tresult result;
    int w, h; // the size reported afterwards
  };
  const Case cases[] = {
    {2.f, kResultTrue, 900, 620},        {1.25f, kResultTrue, 563, 388}, // 562.5 x 387.5, rounded up
    {1.5f, kResultTrue, 675, 465},       {0.f, kInvalidArgument, 675, 465},
    {-2.f, kInvalidArgument, 675, 465},  {std::nanf(""), kInvalidArgument, 675, 465},
    {100.f, kInvalidArgument, 675, 465}, {1.f, kResultTrue, kEditorW, kEditorH},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.factor);
    EXPECT_EQ(scaling->setContentScaleFactor(c.factor), c.result);
    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(std::make_pair(size.getWidth(), size.getHeight()), std::make_pair(c.w, c.h));
    ViewRect proposed{0, 0, 100, 100};
    EXPECT_EQ(view->checkSizeConstraint(&proposed), kResultTrue);
    EXPECT_EQ(std::make_pair(proposed.getWidth(), proposed.getHeight()), std::make_pair(c.w, c.h));
  }
  scaling->release();
  EXPECT_EQ(view->release(), 0u);
}

// At content scale 2 the window is 900 x 620 pixels, drawn from the double-density images (pixel for pixel where
// no control draws), and the mouse works in the editor's own coordinates: a drag of 132 pixels is 66 points.
TEST_F(Vst3Editor, AtContentScale2TheEditorIsDrawnFromTheDoubleDensityImages)
{
  const Screenshot background2x = BundleImage("Background@2x.png");
  ASSERT_EQ(background2x.width, 2 * kEditorW);
  OpenEditor(2.f);
  ViewRect size{};
  window->View()->getSize(&size);
  EXPECT_EQ(std::make_pair(size.getWidth(), size.getHeight()), std::make_pair(900, 620));
  int w = 0, h = 0;
  ASSERT_TRUE(x.WindowSize(EditorChild(), w, h));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(900, 620));
  EXPECT_TRUE(window->ResizeRequests().empty()) << "the host opened it at the size it reported";

  const Screenshot shot = x.Grab(window->WindowID(), 900, 620);
  EXPECT_LE(LargestDifference(shot, background2x, 0, 0, 60, 620), 1);
  EXPECT_LE(LargestDifference(shot, background2x, 850, 0, 900, 580), 1);
  EXPECT_LE(LargestDifference(shot, background2x, 0, 568, 860, 620), 1);

  const double before = plug->GetNormalized(delay);
  plug->Handler().Clear();
  x.Drag(window->WindowID(), 2 * kDelayX, 160, 2 * kDelayX, 28, 11);
  ASSERT_TRUE(
    loop.RunUntil([&] { return !plug->Handler().Edits().empty() && plug->Handler().Edits().back().kind == 'e'; }));
  EXPECT_NEAR(plug->GetNormalized(delay), before + 0.25, 1e-6);
}

// The corner handle at content scale 1.5 asks for sizes in pixels; a new content scale while the editor is open
// asks the host for the size at that scale; a new view at the first scale opens at the size kept.
TEST_F(Vst3Editor, AtAContentScaleTheHostIsAskedForSizesInPixels)
{
  OpenEditor(1.5f);
  // Far enough out for the largest drawing scale, 1.5, within the 1024 x 768 screen: 450 x 310 x 2.25.
  x.Drag(window->WindowID(), 675 - 8, 465 - 8, 1020, 765);
  ASSERT_TRUE(loop.RunUntil(
    [&] { return !window->ResizeRequests().empty() && window->ResizeRequests().back().getWidth() == 1013; }));
  EXPECT_EQ(window->ResizeRequests().back().getHeight(), 698);
  int w = 0, h = 0;
  EXPECT_TRUE(loop.RunUntil([&] { return x.WindowSize(EditorChild(), w, h) && w == 1013 && h == 698; }))
    << w << " x " << h;

  ASSERT_TRUE(window->SetContentScale(1.f));
  ASSERT_FALSE(window->ResizeRequests().empty());
  const ViewRect last = window->ResizeRequests().back();
  EXPECT_EQ(std::make_pair(last.getWidth(), last.getHeight()), std::make_pair(675, 465));
  EXPECT_TRUE(loop.RunUntil([&] { return x.WindowSize(EditorChild(), w, h) && w == 675 && h == 465; }))
    << w << " x " << h;
  const size_t requests = window->ResizeRequests().size();
  EXPECT_TRUE(window->SetContentScale(1.f));
  EXPECT_EQ(window->ResizeRequests().size(), requests) << "the same scale again asks for nothing";

  window->Close();
  OpenEditor(1.5f);
  ViewRect size{};
  window->View()->getSize(&size);
  EXPECT_EQ(std::make_pair(size.getWidth(), size.getHeight()), std::make_pair(1013, 698));
  ASSERT_TRUE(x.WindowSize(EditorChild(), w, h));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(1013, 698));
}
