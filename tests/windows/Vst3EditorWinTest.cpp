// The editor of the Windows VST3 bundle under Wine, opened as Windows hosts open it: the project's own host (built
// for Windows) gives it a top-level window of the Wine desktop (host/Vst3EditorWindowWin) and attaches the view to
// the window's HWND. Mouse and keys are posted to the editor's window as the system posts them: a knob drag reaches
// the parameter through the host's component handler, the corner handle and the host's content scale resize the
// view through its frame, the value entry hands the keyboard back to the host's window, and a right-click opens
// the host's menu for the knob's parameter.
//   kelvo_win_vst3_editor_tests [gtest options] --bundle=<KELVO.vst3>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#ifndef NOMINMAX
  #define NOMINMAX
#endif
#include <windows.h>

#include "HostObjects.h"
#include "Vst3EditorWindowWin.h"
#include "Vst3Module.h"
#include "Vst3Plugin.h"

using namespace Steinberg;
using kelvo::host::Vst3EditorWindowWin;
using kelvo::host::Vst3Module;
using kelvo::host::Vst3Plugin;

namespace {
std::string& BundlePath()
{
  static std::string path;
  return path;
}

constexpr int kEditorW = 450;
constexpr int kEditorH = 310;
// Places of the layout, in pixels at scale 1.
constexpr int kMixX = 387, kMixY = 65;
constexpr int kDelayX = 67;

HWND AsWindow(void* p) { return static_cast<HWND>(p); }

std::string Describe(const std::vector<kelvo::host::ComponentHandler::Edit>& edits)
{
  std::string s;
  for (const auto& e : edits)
    s += std::string(1, e.kind) + std::to_string(e.id) + (e.kind == 'p' ? "=" + std::to_string(e.value) : "") + " ";
  return s;
}

class Vst3EditorWin : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::string error;
    module = Vst3Module::Load(BundlePath(), error);
    ASSERT_TRUE(module) << error;
    plug = Vst3Plugin::Create(*module, module->FindClass(kVstAudioEffectClass), error, "kelvo-win-tests");
    ASSERT_TRUE(plug) << error;
    mix = plug->FindParam("Mix")->info.id;
    delay = plug->FindParam("Delay")->info.id;
  }

  void TearDown() override
  {
    window.reset();
    plug.reset();
    module.reset();
  }

  /** Opens the editor (telling it the content scale when above 0) and lets it draw. */
  void OpenEditor(float contentScale = 0.f)
  {
    std::string error;
    window = Vst3EditorWindowWin::Open(plug->Controller(), error, contentScale);
    ASSERT_TRUE(window) << error;
    ASSERT_NE(Editor(), nullptr) << "the view opened no window in the host's";
    Vst3EditorWindowWin::PumpMessages(100);
  }

  HWND Editor() const { return AsWindow(window->EditorHandle()); }

  static void ClientSize(HWND hWnd, int& w, int& h)
  {
    RECT client = {};
    GetClientRect(hWnd, &client);
    w = client.right;
    h = client.bottom;
  }

  /** Posts a press, moves in steps and a release of the left button to the editor's window, as the system posts a
   *  drag while the window holds the mouse, and dispatches them. */
  void Drag(int x0, int y0, int x1, int y1, int steps = 8)
  {
    HWND editor = Editor();
    PostMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x0, y0));
    Vst3EditorWindowWin::PumpMessages(20);
    for (int i = 1; i <= steps; ++i)
    {
      PostMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON,
                   MAKELPARAM(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps));
      Vst3EditorWindowWin::PumpMessages(10);
    }
    PostMessageW(editor, WM_LBUTTONUP, 0, MAKELPARAM(x1, y1));
    Vst3EditorWindowWin::PumpMessages(20);
  }

  std::unique_ptr<Vst3Module> module;
  std::unique_ptr<Vst3Plugin> plug;
  std::unique_ptr<Vst3EditorWindowWin> window;
  Vst::ParamID mix = 0, delay = 0;
};
} // namespace

// The view embeds in an HWND only; it opens at 450 x 310 in the host's window, draws, and a drag on the Delay knob
// reaches the host as an edit gesture and the controller as the parameter's new value.
TEST_F(Vst3EditorWin, OpensInTheHostsWindowAndAKnobDragReachesTheParameter)
{
  IPlugView* view = plug->Controller()->createView(Vst::ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultFalse);
  view->release();

  OpenEditor();
  int w = 0, h = 0;
  ClientSize(Editor(), w, h);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(kEditorW, kEditorH));
  ASSERT_TRUE(window->ClientSize(w, h));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(kEditorW, kEditorH));
  EXPECT_TRUE(window->ResizeRequests().empty());

  // The view has drawn: its top-left corner shows the editor's background, not the host's black window.
  HDC dc = GetDC(Editor());
  const COLORREF corner = GetPixel(dc, 5, 5);
  ReleaseDC(Editor(), dc);
  EXPECT_NE(corner, RGB(0, 0, 0));

  const double before = plug->GetNormalized(delay);
  plug->Handler().Clear();
  // 66 pixels up: a quarter of the knob's sweep of four knob heights.
  Drag(kDelayX, 80, kDelayX, 14);
  ASSERT_TRUE(Vst3EditorWindowWin::PumpUntil(
    [&] { return !plug->Handler().Edits().empty() && plug->Handler().Edits().back().kind == 'e'; }));
  EXPECT_NEAR(plug->GetNormalized(delay), before + 0.25, 1e-6);
  const auto& edits = plug->Handler().Edits();
  EXPECT_EQ(edits.front().kind, 'b');
  EXPECT_EQ(edits.front().id, delay);
  EXPECT_NEAR(edits[edits.size() - 2].value, before + 0.25, 1e-6) << "the last value performed";
}

// At the host's content scale 1.5 the view is 675 x 465 pixels; the corner handle asks the frame for its new size in
// pixels and the host's window follows; a new content scale while open asks for the size at that scale.
TEST_F(Vst3EditorWin, ContentScaleAndTheCornerHandleResizeTheViewThroughTheFrame)
{
  OpenEditor(1.5f);
  int w = 0, h = 0;
  ClientSize(Editor(), w, h);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(675, 465));
  EXPECT_TRUE(window->ResizeRequests().empty()) << "the host opened it at the size it reported";

  // Out to the largest drawing scale, 1.5: 450 x 310 x 2.25.
  Drag(675 - 8, 465 - 8, 1020, 765);
  ASSERT_FALSE(window->ResizeRequests().empty());
  const ViewRect grown = window->ResizeRequests().back();
  EXPECT_EQ(std::make_pair(grown.getWidth(), grown.getHeight()), std::make_pair(1013, 698));
  ClientSize(Editor(), w, h);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(1013, 698));
  ASSERT_TRUE(window->ClientSize(w, h));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(1013, 698));

  ASSERT_TRUE(window->SetContentScale(1.f));
  const ViewRect rescaled = window->ResizeRequests().back();
  EXPECT_EQ(std::make_pair(rescaled.getWidth(), rescaled.getHeight()), std::make_pair(675, 465));
  ClientSize(Editor(), w, h);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(675, 465));
  ViewRect size{};
  window->View()->getSize(&size);
  EXPECT_EQ(std::make_pair(size.getWidth(), size.getHeight()), std::make_pair(675, 465));
}

// The value entry takes the keyboard from the host's window; closed by Return (committing) or Escape (not), it
// gives the keyboard back to the host's window.
TEST_F(Vst3EditorWin, TheValueEntryGivesTheKeyboardBackToTheHostsWindow)
{
  OpenEditor();
  HWND host = AsWindow(window->WindowHandle());
  struct Case
  {
    const char* name;
    WPARAM key;
    const wchar_t* typed;
    double mixAfter;
  };
  const double mixBefore = plug->GetNormalized(mix);
  for (const Case& c : {Case{"Escape", VK_ESCAPE, L"20", mixBefore}, Case{"Return", VK_RETURN, L"55", 0.55}})
  {
    SCOPED_TRACE(c.name);
    SetFocus(host);
    ASSERT_EQ(GetFocus(), host);
    SendMessageW(Editor(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(kMixX, kMixY));
    HWND entry = FindWindowExW(Editor(), nullptr, L"EDIT", nullptr);
    ASSERT_NE(entry, nullptr) << "no value entry";
    EXPECT_EQ(GetFocus(), entry);
    SetWindowTextW(entry, c.typed);
    SendMessageW(entry, WM_KEYDOWN, c.key, 0);
    Vst3EditorWindowWin::PumpMessages(20);
    EXPECT_EQ(FindWindowExW(Editor(), nullptr, L"EDIT", nullptr), nullptr) << "the entry closed";
    EXPECT_EQ(GetFocus(), host);
    EXPECT_NEAR(plug->GetNormalized(mix), c.mixAfter, 1e-9);
  }
}

// A right-click on the Mix knob opens the host's context menu for Mix where the click was, at content scale 2 in
// the view's pixels; it is no edit gesture.
TEST_F(Vst3EditorWin, RightClickOpensTheHostsMenuForTheKnobsParameter)
{
  OpenEditor(2.f);
  plug->Handler().Clear();
  PostMessageW(Editor(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(2 * kMixX, 2 * kMixY));
  PostMessageW(Editor(), WM_RBUTTONUP, 0, MAKELPARAM(2 * kMixX, 2 * kMixY));
  ASSERT_TRUE(Vst3EditorWindowWin::PumpUntil([&] { return !plug->Handler().Menus().empty(); }))
    << "no host menu opened";
  const auto& menu = plug->Handler().Menus().front();
  EXPECT_TRUE(menu.forParam);
  EXPECT_EQ(menu.id, mix);
  EXPECT_NEAR(menu.x, 2 * kMixX, 2);
  EXPECT_NEAR(menu.y, 2 * kMixY, 2);
  EXPECT_EQ(Describe(plug->Handler().Edits()), "");
}

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i)
  {
    if (std::strncmp(argv[i], "--bundle=", 9) == 0)
      BundlePath() = argv[i] + 9;
    else
    {
      std::fprintf(stderr, "unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (BundlePath().empty())
  {
    std::fprintf(stderr, "usage: %s [gtest options] --bundle=<KELVO.vst3>\n", argv[0]);
    return 2;
  }
  return RUN_ALL_TESTS();
}
