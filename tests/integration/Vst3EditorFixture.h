// The fixture of the editor tests through the bundle: an instance of the built KELVO.vst3 and the host library's
// editor window for it, on the test program's private Xvfb; any X error fails the test.
#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <memory>
#include <string>

#include "KELVOLayout.h"
#include "RunLoop.h"
#include "Vst3EditorWindow.h"
#include "Vst3TestSupport.h"
#include "X11TestSupport.h"

/** The middle of a parameter's control in the editor, in whole pixels at scale 1. */
inline int PixelX(int paramIdx) { return static_cast<int>(kelvo_layout::MiddleX(paramIdx)); }
inline int PixelY(int paramIdx) { return static_cast<int>(kelvo_layout::MiddleY(paramIdx)); }

class Vst3EditorFixture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    kelvo_test::ClearXErrors();
    module = kelvo::test::LoadBundle();
    ASSERT_TRUE(module);
    plug = kelvo::test::MakeInstance(*module);
    ASSERT_TRUE(plug);
    mix = plug->FindParam("Mix")->info.id;
  }

  void TearDown() override
  {
    window.reset();
    plug.reset();
    module.reset();
    for (const std::string& error : kelvo_test::XErrors())
      ADD_FAILURE() << "X error: " << error;
  }

  /** Opens the editor in a window of the host's (black), telling the view the content scale when it is above 0, and
   *  waits until the editor has drawn into it. */
  void OpenEditor(float contentScale = 0.f)
  {
    std::string error;
    window = kelvo::host::Vst3EditorWindow::Open(plug->Controller(), loop, error, contentScale);
    ASSERT_TRUE(window) << error;
    ASSERT_TRUE(loop.RunUntil([&] { return x.PixelAt(window->WindowID(), 5, 5) != 0; })) << "the editor was not drawn";
    loop.RunFor(50);
  }

  /** The plug-in's own window inside the host's. */
  Window EditorChild() { return x.Children(window->WindowID()).empty() ? 0 : x.Children(window->WindowID()).front(); }

  kelvo_test::XHost x;
  kelvo::host::RunLoop loop;
  std::unique_ptr<kelvo::host::Vst3Module> module;
  std::unique_ptr<kelvo::host::Vst3Plugin> plug;
  std::unique_ptr<kelvo::host::Vst3EditorWindow> window;
  Steinberg::Vst::ParamID mix = 0;
};
