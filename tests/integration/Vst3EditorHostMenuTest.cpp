// The editor and the host around it, on a private Xvfb: a right-click on a knob opens the host's context
// menu for the knob's parameter (host/ offers IComponentHandler3 and runs the item chosen), and the
// keyboard focus goes back to the host's window when a value entry closes.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <memory>
#include <string>

#include "HostObjects.h"
#include "RunLoop.h"
#include "Vst3EditorWindow.h"
#include "Vst3EditorFixture.h"
#include "Vst3TestSupport.h"
#include "X11TestSupport.h"

using namespace Steinberg;
using kelvo::host::ComponentHandler;
using kelvo::host::RunLoop;
using kelvo::host::Vst3EditorWindow;
using kelvo_test::XHost;

namespace {
const int kMixX = PixelX(kMix), kMixY = PixelY(kMix); // the Mix knob, in pixels at scale 1
constexpr unsigned kRightButton = 3;

/** A component handler of an older host: IComponentHandler only. */
class PlainHandler : public kelvo::host::HostObject<Vst::IComponentHandler>
{
public:
  tresult PLUGIN_API beginEdit(Vst::ParamID) override { return kResultOk; }
  tresult PLUGIN_API performEdit(Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
  tresult PLUGIN_API endEdit(Vst::ParamID) override { return kResultOk; }
  tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
};

class Vst3EditorHost : public Vst3EditorFixture
{
protected:
  void SetUp() override
  {
    Vst3EditorFixture::SetUp();
    if (HasFatalFailure())
      return;
    OpenEditor();
  }

  Window Focus()
  {
    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus(x.D(), &focus, &revertTo);
    return focus;
  }
};
} // namespace

// The host's menu for Mix pops up where the click was, with the host's item; choosing it resets Mix
// through the host. The click itself neither edits nor opens anything of the editor's own.
TEST_F(Vst3EditorHost, RightClickOnAKnobOpensTheHostsMenuForItsParameter)
{
  ASSERT_TRUE(plug->SetNormalized(mix, 0.8));
  const double defaultMix = plug->Params()[mix].info.defaultNormalizedValue;
  ASSERT_NE(0.8, defaultMix);
  plug->Handler().Clear();
  plug->Handler().SetMenuChooser([](const ComponentHandler::MenuShown& menu) {
    for (size_t i = 0; i < menu.items.size(); ++i)
      if (menu.items[i] == "Reset to Default")
        return static_cast<int>(i);
    return -1;
  });

  x.Click(window->WindowID(), kMixX, kMixY, kRightButton);
  ASSERT_TRUE(loop.RunUntil([&] { return !plug->Handler().Menus().empty(); })) << "no host menu opened";
  loop.RunFor(50);
  const auto& menus = plug->Handler().Menus();
  ASSERT_EQ(1u, menus.size());
  EXPECT_TRUE(menus[0].forParam);
  EXPECT_EQ(mix, menus[0].id);
  EXPECT_NEAR(kMixX, menus[0].x, 1);
  EXPECT_NEAR(kMixY, menus[0].y, 1);
  EXPECT_EQ(std::vector<std::string>{"Reset to Default"}, menus[0].items);
  EXPECT_EQ(0, menus[0].chosen);
  EXPECT_DOUBLE_EQ(defaultMix, plug->GetNormalized(mix)) << "the chosen host item ran";
  EXPECT_TRUE(plug->Handler().Edits().empty()) << "a right-click is no edit gesture";
  EXPECT_NE(kResultTrue, window->View()->onKeyDown(u'5', 0, 0)) << "no value entry opened";
}

// A host without IComponentHandler3: the right-click opens nothing and changes nothing.
TEST_F(Vst3EditorHost, RightClickWithAnOlderHostDoesNothing)
{
  PlainHandler older;
  plug->Controller()->setComponentHandler(&older);
  ASSERT_TRUE(plug->SetNormalized(mix, 0.8));
  x.Click(window->WindowID(), kMixX, kMixY, kRightButton);
  loop.RunFor(150);
  EXPECT_EQ(0.8, plug->GetNormalized(mix));
  EXPECT_NE(kResultTrue, window->View()->onKeyDown(u'5', 0, 0)) << "no value entry opened";
  plug->Controller()->setComponentHandler(&plug->Handler());
}

// The value entry takes the keyboard focus from the host's window; committing or cancelling it gives the
// focus back, so that the host's own keys work again.
TEST_F(Vst3EditorHost, FocusGoesBackToTheHostWhenTheValueEntryCloses)
{
  for (const KeySym closingKey : {KeySym(XK_Return), KeySym(XK_Escape)})
  {
    SCOPED_TRACE(closingKey == XK_Return ? "Return" : "Escape");
    XSetInputFocus(x.D(), window->WindowID(), RevertToParent, CurrentTime);
    x.Sync();
    ASSERT_EQ(window->WindowID(), Focus());

    x.Click(window->WindowID(), kMixX, kMixY);
    x.Click(window->WindowID(), kMixX, kMixY);
    ASSERT_TRUE(loop.RunUntil([&] { return Focus() != window->WindowID(); })) << "the value entry took no focus";
    ASSERT_EQ(kResultTrue, window->View()->onKeyDown(u'5', 0, 0)) << "a value entry is open";

    x.TypeKey(closingKey);
    EXPECT_TRUE(loop.RunUntil([&] { return Focus() == window->WindowID(); })) << "focus stayed on " << Focus();
    EXPECT_NE(kResultTrue, window->View()->onKeyDown(u'5', 0, 0)) << "the entry closed";
  }
}

// At content scale 2 the host's menu pops up where the click was, in the view's pixels.
TEST_F(Vst3EditorHost, AtContentScale2TheHostsMenuPopsUpAtTheClickInPixels)
{
  window.reset();
  OpenEditor(2.f);
  plug->Handler().Clear();
  x.Click(window->WindowID(), 2 * kMixX, 2 * kMixY, kRightButton);
  ASSERT_TRUE(loop.RunUntil([&] { return !plug->Handler().Menus().empty(); })) << "no host menu opened";
  const auto& menu = plug->Handler().Menus().front();
  EXPECT_EQ(mix, menu.id);
  EXPECT_NEAR(2 * kMixX, menu.x, 2);
  EXPECT_NEAR(2 * kMixY, menu.y, 2);
}
