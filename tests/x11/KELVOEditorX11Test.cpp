// The plug-in's editor in an X11 window inside a host's window, with the committed images and font: what
// it shows against the off-screen render of the same state, the Solo switch greying the Mix knob, a knob
// drag, a typed value, the corner handle's scale kept across closing and reopening, and the heap given back by
// every closing.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "IGraphicsLinux.h"
#include "IGraphicsOffscreen.h"
#include "KELVO.h"
#include "KELVOLayout.h"
#include "PollRunLoop.h"
#include "X11TestSupport.h"

using namespace iplug;
using namespace iplug::igraphics;
using kelvo_test::PollRunLoop;
using kelvo_test::Screenshot;
using kelvo_test::XHost;

// Under a sanitizer, malloc is the sanitizer's, which glibc's heap statistics do not see.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  #define KELVO_SANITIZED_HEAP 1
#elif defined(__has_feature)
  #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    #define KELVO_SANITIZED_HEAP 1
  #endif
#endif

namespace {
constexpr uint32_t kParentRGB = 0x204060;
constexpr int kParentW = 800;
constexpr int kParentH = 600;
constexpr int kEditorW = 450;
constexpr int kEditorH = 310;

// Control rectangles of the layout, in points.
IRECT BoundsOf(int paramIdx)
{
  const kelvo_layout::ControlPlace& place = kelvo_layout::PlaceOf(paramIdx);
  const float size = kelvo_layout::SizeOf(place.kind);
  return IRECT(place.x, place.y, place.x + size, place.y + size);
}
const IRECT kSoloBounds = BoundsOf(kSolo);
const IRECT kMixBounds = BoundsOf(kMix);
const IRECT kDelayBounds = BoundsOf(kDelay);

/** Bytes of glibc's heap in use by the whole process (every arena, and the blocks it maps on its own). */
size_t HeapInUse()
{
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

/** The largest difference in any colour channel between the window and the reference over a rectangle of
 *  pixels. */
int LargestDifference(const Screenshot& shot, const Screenshot& reference, const IRECT& pixels)
{
  int largest = 0;
  for (int y = static_cast<int>(pixels.T); y < static_cast<int>(pixels.B); ++y)
  {
    for (int x = static_cast<int>(pixels.L); x < static_cast<int>(pixels.R); ++x)
    {
      const uint32_t a = shot.Pixel(x, y);
      const uint32_t b = reference.Pixel(x, y);
      for (int shift : {0, 8, 16})
        largest =
          std::max(largest, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    }
  }
  return largest;
}

class KELVOEditorX11 : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    sBundle = new kelvo_test::TempDir(); // the bundle's Resources folder holds the images and the font side by side
    for (const char* sub : {"img", "fonts"})
      for (const auto& entry : std::filesystem::directory_iterator(std::string(KELVO_RESOURCES_DIR) + "/" + sub))
        std::filesystem::copy_file(entry.path(), sBundle->File(entry.path().filename().string()));
  }
  static void TearDownTestSuite()
  {
    delete sBundle;
    sBundle = nullptr;
  }

  void SetUp() override
  {
    SetBundleResourcesPath(BUNDLE_ID_VST3, sBundle->Path().c_str());
    kelvo_test::ClearXErrors();
    parent = host.CreateWindow(kParentW, kParentH, kParentRGB);
    plug.reset(static_cast<KELVO*>(MakePlug(InstanceInfo())));
  }

  void TearDown() override
  {
    plug->CloseWindow();
    plug.reset();
    EXPECT_EQ(loop.NumEventHandlers() + loop.NumTimers(), 0);
    host.DestroyWindow(parent);
    SetBundleResourcesPath(BUNDLE_ID_VST3, nullptr);
    for (const std::string& error : kelvo_test::XErrors())
      ADD_FAILURE() << "X error: " << error;
  }

  IGraphicsLinux& Open()
  {
    IGraphicsLinux::ParentWindow parentWindow{parent, &loop};
    EXPECT_NE(plug->OpenWindow(&parentWindow), nullptr);
    auto* pGraphics = dynamic_cast<IGraphicsLinux*>(plug->GetUI());
    EXPECT_NE(pGraphics, nullptr) << "a parent window gives the X11 surface";
    // Shown once its lower-right pixel is no longer the host's.
    EXPECT_TRUE(loop.RunUntil(
      [&] { return host.PixelAt(parent, pGraphics->WindowWidth() - 1, pGraphics->WindowHeight() - 1) != kParentRGB; }));
    loop.RunFor(50);
    return *pGraphics;
  }

  /** The editor of an instance with the plug-in's current values, drawn off-screen at scale 1. */
  Screenshot Reference()
  {
    std::unique_ptr<KELVO> ref(static_cast<KELVO*>(MakePlug(InstanceInfo())));
    for (int i = 0; i < kNumParams; ++i)
      ref->GetParam(i)->Set(plug->GetParam(i)->Value());
    ref->OnParamReset(kHost);
    ref->OpenWindow(nullptr);
    auto& g = *static_cast<IGraphicsOffscreen*>(ref->GetUI());
    g.RenderAll();
    Screenshot shot;
    shot.width = g.PixelWidth();
    shot.height = g.PixelHeight();
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x)
      {
        const IColor c = g.GetPixel(x, y);
        shot.rgb.push_back(static_cast<uint32_t>((c.R << 16) | (c.G << 8) | c.B));
      }
    ref->CloseWindow();
    return shot;
  }

  std::string Edits()
  {
    std::string s;
    for (const auto& e : plug->GetHostEdits())
      s += (e.kind == IPlugHeadless::HostEdit::kBegin ? "begin "
            : e.kind == IPlugHeadless::HostEdit::kEnd ? "end "
                                                      : "value ") +
           std::to_string(e.paramIdx) +
           (e.kind == IPlugHeadless::HostEdit::kValue ? "=" + std::to_string(e.normalizedValue) : "") + "; ";
    return s;
  }

  static kelvo_test::TempDir* sBundle;
  XHost host;
  PollRunLoop loop;
  Window parent = 0;
  std::unique_ptr<KELVO> plug;
};

kelvo_test::TempDir* KELVOEditorX11::sBundle = nullptr;
} // namespace

TEST_F(KELVOEditorX11, ShowsTheEditorAt450By310AtScaleOneAsTheOffScreenRenderDoes)
{
  IGraphicsLinux& g = Open();
  EXPECT_EQ(g.GetDrawScale(), 1.f);
  int w = 0, h = 0;
  ASSERT_TRUE(host.WindowSize(g.GetWindowID(), w, h));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(kEditorW, kEditorH));

  const Screenshot shot = host.Grab(parent, kEditorW + 10, kEditorH + 10);
  const Screenshot reference = Reference();
  ASSERT_EQ(reference.width, kEditorW);
  EXPECT_LE(LargestDifference(shot, reference, IRECT(0, 0, kEditorW, kEditorH)), 1);
  for (int y : {0, 150, kEditorH - 1})
    EXPECT_EQ(shot.Pixel(kEditorW, y), kParentRGB);
  for (int x : {0, 200, kEditorW - 1})
    EXPECT_EQ(shot.Pixel(x, kEditorH), kParentRGB);
}

TEST_F(KELVOEditorX11, AClickOnSoloSwitchesItReportsTheEditAndGreysTheMixKnob)
{
  Open();
  const Screenshot before = host.Grab(parent, kEditorW, kEditorH);
  plug->RecordHostEdits(true);
  host.Click(parent, static_cast<int>(kSoloBounds.MW()), static_cast<int>(kSoloBounds.MH()));
  ASSERT_TRUE(loop.RunUntil([&] { return plug->GetParam(kSolo)->Value() == 1.0; }));
  EXPECT_EQ(Edits(), "begin 2; value 2=1.000000; end 2; ");

  // The Mix knob is drawn at a quarter of its weight, exactly as the off-screen editor draws it with Solo on.
  loop.RunFor(100);
  const Screenshot after = host.Grab(parent, kEditorW, kEditorH);
  EXPECT_GT(LargestDifference(after, before, kMixBounds), 40) << "the Mix knob's look changed";
  EXPECT_LE(LargestDifference(after, Reference(), IRECT(0, 0, kEditorW, kEditorH)), 1);
}

TEST_F(KELVOEditorX11, ADragUpOnAKnobRaisesItsParameterByTheDragOverFourKnobHeights)
{
  Open();
  const double before = plug->GetParam(kDelay)->GetNormalized();
  plug->RecordHostEdits(true);
  // 66 pixels up at scale 1: a quarter of the knob's full sweep.
  host.Drag(parent, static_cast<int>(kDelayBounds.MW()), 80, static_cast<int>(kDelayBounds.MW()), 14, 11);
  ASSERT_TRUE(loop.RunUntil([&] {
    return plug->GetHostEdits().size() >= 3 && plug->GetHostEdits().back().kind == IPlugHeadless::HostEdit::kEnd;
  }));
  EXPECT_NEAR(plug->GetParam(kDelay)->GetNormalized(), before + 0.25, 1e-6);
  EXPECT_EQ(plug->GetHostEdits().front().kind, IPlugHeadless::HostEdit::kBegin);
  EXPECT_EQ(plug->GetHostEdits().front().paramIdx, kDelay);
}

TEST_F(KELVOEditorX11, ADoubleClickOnAKnobTakesATypedValue)
{
  IGraphicsLinux& g = Open();
  host.Click(parent, static_cast<int>(kMixBounds.MW()), static_cast<int>(kMixBounds.MH()));
  host.Click(parent, static_cast<int>(kMixBounds.MW()), static_cast<int>(kMixBounds.MH()));
  ASSERT_TRUE(loop.RunUntil([&] { return g.GetTextEntry().open; }));
  EXPECT_EQ(g.GetTextEntry().str, "30.0");
  for (KeySym key : std::initializer_list<KeySym>{XK_5, XK_5, XK_period, XK_5, XK_Return})
    host.TypeKey(key);
  ASSERT_TRUE(loop.RunUntil([&] { return !g.GetTextEntry().open; }));
  EXPECT_DOUBLE_EQ(plug->GetParam(kMix)->Value(), 55.5);
}

TEST_F(KELVOEditorX11, TheCornerHandleScalesTheEditorAndReopeningKeepsSizeAndScale)
{
  IGraphicsLinux& g = Open();
  // The handle is 17 pixels square in the lower-right corner; dragging far out stops at scale 1.5.
  host.Drag(parent, kEditorW - 8, kEditorH - 8, kParentW - 10, kParentH - 10);
  ASSERT_TRUE(loop.RunUntil([&] { return g.GetDrawScale() == 1.5f; }));
  int w = 0, h = 0;
  EXPECT_TRUE(loop.RunUntil([&] { return host.WindowSize(g.GetWindowID(), w, h) && w == 675 && h == 465; }))
    << w << " x " << h;
  EXPECT_EQ(plug->GetEditorScale(), 1.5f);

  plug->CloseWindow();
  EXPECT_TRUE(host.Children(parent).empty());
  IGraphicsLinux& reopened = Open();
  EXPECT_EQ(reopened.GetDrawScale(), 1.5f);
  EXPECT_EQ(std::make_pair(reopened.Width(), reopened.Height()), std::make_pair(kEditorW, kEditorH));
  ASSERT_TRUE(host.WindowSize(reopened.GetWindowID(), w, h));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(675, 465));
}

// Every opening loads the font and the images and draws the values' texts; every closing must give all of it back.
// Cairo keeps up to 256 unused scaled fonts (and with them their font faces) for the process, so a font face made
// anew at each opening would hold on to some 80 kB per opening for the first 256 openings.
TEST_F(KELVOEditorX11, OpeningAndClosingHundredsOfTimesKeepsTheHeapFlat)
{
#ifdef KELVO_SANITIZED_HEAP
  GTEST_SKIP() << "the heap is measured in the build without sanitizers";
#endif
  const auto openAndClose = [&] {
    IGraphicsLinux::ParentWindow parentWindow{parent, &loop};
    ASSERT_NE(plug->OpenWindow(&parentWindow), nullptr);
    auto* pGraphics = dynamic_cast<IGraphicsLinux*>(plug->GetUI());
    ASSERT_NE(pGraphics, nullptr);
    // Drawn (texts included) once its lower-right pixel is no longer the host's.
    ASSERT_TRUE(loop.RunUntil(
      [&] { return host.PixelAt(parent, pGraphics->WindowWidth() - 1, pGraphics->WindowHeight() - 1) != kParentRGB; }));
    plug->CloseWindow();
    ASSERT_TRUE(host.Children(parent).empty());
    // The host reads its own window's events (the exposures the editor's window leaves), as a real host does;
    // unread, Xlib would queue them on the test's side.
    while (XPending(host.D()) > 0)
    {
      XEvent event;
      XNextEvent(host.D(), &event);
    }
  };
  // The first openings fill what the libraries keep for the process (X and cairo's per-process state).
  for (int i = 0; i < 10; ++i)
    ASSERT_NO_FATAL_FAILURE(openAndClose());
  const size_t before = HeapInUse();
  constexpr int kOpenings = 200;
  for (int i = 0; i < kOpenings; ++i)
    ASSERT_NO_FATAL_FAILURE(openAndClose()) << "opening " << i;
  const size_t after = HeapInUse();
  const double grownKB = (static_cast<double>(after) - static_cast<double>(before)) / 1024.0;
  RecordProperty("heap_growth_bytes", std::to_string(static_cast<long long>(after) - static_cast<long long>(before)));
  EXPECT_LT(grownKB, 16.0) << "the heap grew by " << grownKB << " kB over " << kOpenings << " openings";
}
