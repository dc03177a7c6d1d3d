// Tests on a real X server: a private Xvfb for the test program, a connection of the test's own that plays
// the host's toolkit (it makes the parent windows, takes screenshots and sends synthetic input through
// the XTEST extension), and a record of every X error of the process.
#pragma once

// GoogleTest comes first: Xlib defines macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kelvo_test {

/** Starts Xvfb on a display number that the server picks itself (so test programs can run side by side),
 *  points DISPLAY at it and records X errors from then on. Install it with AddGlobalTestEnvironment. */
class XvfbEnvironment : public ::testing::Environment
{
public:
  void SetUp() override;
  void TearDown() override;

private:
  pid_t mServer = -1;
};

/** The X errors of the process since the environment started, one line each. */
const std::vector<std::string>& XErrors();
void ClearXErrors();

/** A window's pixels as 0xRRGGBB. */
struct Screenshot
{
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;

  /** 0xRRGGBB; 0 outside. */
  uint32_t Pixel(int x, int y) const;
  bool Empty() const { return rgb.empty(); }
};

class XHost
{
public:
  XHost();
  ~XHost();
  XHost(const XHost&) = delete;
  XHost& operator=(const XHost&) = delete;

  Display* D() const { return mDisplay; }

  /** A shown top-level window at the screen's top-left corner, filled with the colour. */
  Window CreateWindow(int width, int height, uint32_t rgb);
  void DestroyWindow(Window window);
  std::vector<Window> Children(Window window);
  bool WindowSize(Window window, int& width, int& height);
  /** The window's contents, its child windows included, from (0, 0). */
  Screenshot Grab(Window window, int width, int height);
  /** The part of the window at (x, y). */
  Screenshot Grab(Window window, int x, int y, int width, int height);
  /** One pixel of the window (child windows included), 0xRRGGBB. */
  uint32_t PixelAt(Window window, int x, int y);
  /** The events that any client selects on the window. */
  long AllEventMasks(Window window);

  // Input through the server, as a user's, at window coordinates.
  void MoveTo(Window window, int x, int y);
  void Button(unsigned button, bool press);
  void Click(Window window, int x, int y, unsigned button = 1);
  /** Press at the start, moves in steps, release at the end. */
  void Drag(Window window, int x0, int y0, int x1, int y1, int steps = 8, unsigned button = 1);
  void Key(KeySym sym, bool press);
  void TypeKey(KeySym sym);

  /** A button or motion event with a chosen time and modifier state, sent straight to a window. */
  void SendButton(Window window, bool press, unsigned button, int x, int y, unsigned state, unsigned long time);
  void SendMotion(Window window, int x, int y, unsigned state, unsigned long time);

  void Sync();

private:
  Display* mDisplay = nullptr;
};

} // namespace kelvo_test
