/*
 * Runs the tests against a private Xvfb and gives each test an Xlib connection to drive it.
 * XvfbEnvironment::SetUp forks the server, reads the display number it reports through a pipe,
 * exports DISPLAY and installs an error handler that appends every X error's text to a
 * process-wide log, which XErrors and ClearXErrors expose; TearDown terminates and reaps the
 * server. XHost opens its connection from DISPLAY, so it must be built after SetUp has run. Most
 * XHost methods call XSync, so the server has handled each request, and reported its errors,
 * before the test looks at results.
 */
#include "X11TestSupport.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace kelvo_test {

namespace {
// A function-local static, so the log exists on first use, whether the handler or an accessor
// reaches it first.
std::vector<std::string>& ErrorLog()
{
  static std::vector<std::string> sLog;
  return sLog;
}

// Installed as the Xlib error handler in place of the default one, which ends the process. It
// records the error text with the request's major and minor opcodes and the resource id, and
// returns 0 so the program carries on.
int RecordXError(Display* pDisplay, XErrorEvent* pError)
{
  char text[256] = {};
  XGetErrorText(pDisplay, pError->error_code, text, sizeof(text));
  ErrorLog().push_back(std::string(text) + " (request " + std::to_string(pError->request_code) + "." +
                       std::to_string(pError->minor_code) + ", resource " + std::to_string(pError->resourceid) + ")");
  return 0;
}

// Longest wait in milliseconds for each single byte of the display number; poll gets this limit
// again for every byte, so a slow start can take longer in total.
constexpr int kServerStartMs = 20000;
} // namespace

const std::vector<std::string>& XErrors() { return ErrorLog(); }
void ClearXErrors() { ErrorLog().clear(); }

void XvfbEnvironment::SetUp()
{
  int fds[2];
  if (pipe(fds) != 0)
    throw std::runtime_error("pipe failed");
  // Taken before fork so the child can tell whether its parent is still the test program.
  const pid_t testProgram = getpid();
  mServer = fork();
  if (mServer == 0)
  {
    // The server goes with the test program, also when that crashes.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // PR_SET_PDEATHSIG only covers a parent death after the call. If the test program exited
    // between fork and prctl, the child has already been reparented, so it quits here rather than
    // leave a server behind.
    if (getppid() != testProgram)
      _exit(0);
    // The child keeps only the pipe's write end, which Xvfb inherits across exec and is told about
    // by its number.
    close(fds[0]);
    // Server output is discarded so that it does not mix with the test output.
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
    const std::string fd = std::to_string(fds[1]);
    // -displayfd: the server takes the first free display number and writes it to fd once it accepts clients.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    // Reached only when exec fails, for example when Xvfb is not on the path; the parent then
    // reads end-of-file and the assertion below fails.
    _exit(127);
  }
  // Closing the parent's copy of the write end lets read return end-of-file once the child exits;
  // with it open, the loop would wait out the timeout instead.
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // Reads byte by byte until a newline, e.g. "1\n" for display :1. A timeout, an error or
  // end-of-file ends the loop with no trailing newline, which the assertion below catches.
  while (number.empty() || number.back() != '\n')
  {
    char c = 0;
    if (poll(&p, 1, kServerStartMs) <= 0 || read(fds[0], &c, 1) != 1)
      break;
    number.push_back(c);
  }
  close(fds[0]);
  // A failed ASSERT returns from SetUp at this point, so DISPLAY is not set and the error handler
  // is not installed.
  ASSERT_FALSE(number.empty() || number.back() != '\n') << "Xvfb did not start (is the xvfb package installed?)";
  // Drops the newline, leaving only the digits, e.g. ":1" for DISPLAY.
  number.pop_back();
  setenv("DISPLAY", (":" + number).c_str(), 1);
  // From here on, every X error of the process goes to the log rather than ending the program.
  XSetErrorHandler(RecordXError);
}

void XvfbEnvironment::TearDown()
{
  // mServer is -1 before SetUp, after a failed fork and after an earlier TearDown, so nothing is
  // killed twice.
  if (mServer > 0)
  {
    kill(mServer, SIGTERM);
    // Blocks until Xvfb has exited and reaps it so it does not stay a zombie.
    waitpid(mServer, nullptr, 0);
    mServer = -1;
  }
}

uint32_t Screenshot::Pixel(int x, int y) const
{
  // Coordinates outside the shot, and any position of an empty shot, give 0, which is the same
  // value as black.
  if (x < 0 || y < 0 || x >= width || y >= height)
    return 0;
  // Row-major order: (x, y) is at index y*width + x, e.g. (2, 1) in a shot 4 pixels wide is index
  // 6.
  return rgb[static_cast<size_t>(y * width + x)];
}

XHost::XHost() : mDisplay(XOpenDisplay(nullptr))
{
  if (!mDisplay)
    throw std::runtime_error("cannot open the X display");
}

XHost::~XHost() { XCloseDisplay(mDisplay); }

Window XHost::CreateWindow(int width, int height, uint32_t rgb)
{
  const Window window = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, static_cast<unsigned>(width),
                                            static_cast<unsigned>(height), 0, 0, rgb);
  // StructureNotifyMask must be selected before mapping, or the MapNotify waited for below would
  // never reach this connection.
  XSelectInput(mDisplay, window, ExposureMask | StructureNotifyMask);
  XMapWindow(mDisplay, window);
  // Shown once the server says so (no window manager runs on the private server).
  for (;;)
  {
    XEvent event;
    // Blocks until an event for this window that matches the mask arrives; other structure events,
    // such as ConfigureNotify, are read past until MapNotify comes.
    XWindowEvent(mDisplay, window, StructureNotifyMask, &event);
    if (event.type == MapNotify)
      break;
  }
  Sync();
  return window;
}

void XHost::DestroyWindow(Window window)
{
  XDestroyWindow(mDisplay, window);
  // The sync makes sure the window is gone on the server before the test inspects children or
  // errors.
  Sync();
}

std::vector<Window> XHost::Children(Window window)
{
  Window root = 0, parent = 0;
  Window* pChildren = nullptr;
  unsigned int n = 0;
  std::vector<Window> children;
  // A failed query, e.g. for a destroyed window, gives an empty list; the server-allocated array
  // is freed with XFree once it has been copied.
  if (XQueryTree(mDisplay, window, &root, &parent, &pChildren, &n))
  {
    children.assign(pChildren, pChildren + n);
    if (pChildren)
      XFree(pChildren);
  }
  return children;
}

bool XHost::WindowSize(Window window, int& width, int& height)
{
  XWindowAttributes attributes;
  // Returns false without touching width and height when the query fails.
  if (!XGetWindowAttributes(mDisplay, window, &attributes))
    return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

Screenshot XHost::Grab(Window window, int width, int height) { return Grab(window, 0, 0, width, height); }

Screenshot XHost::Grab(Window window, int x, int y, int width, int height)
{
  // Syncs first so the server has done all drawing requested before the grab.
  Sync();
  Screenshot shot;
  XImage* pImage =
    XGetImage(mDisplay, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  // When XGetImage fails, for example for an area outside the window, the shot stays empty:
  // Empty() is true and Pixel gives 0.
  if (!pImage)
    return shot;
  shot.width = width;
  shot.height = height;
  shot.rgb.resize(static_cast<size_t>(width * height));
  // Scales one channel to 0..255: the mask is shifted down to its lowest set bit, the pixel bits
  // under it are taken, and the result is scaled by the mask's value. E.g. red_mask 0xFF0000
  // shifts by 16 and scales value*255/255; a 5-bit mask 0x1F maps 31 to 255 and 16 to 131. A zero
  // mask gives 0 without dividing by zero.
  auto channel = [](unsigned long pixel, unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1))
    {
      mask >>= 1;
      ++shift;
    }
    return static_cast<uint32_t>(((pixel >> shift) & mask) * 255 / (mask ? mask : 1));
  };
  for (int row = 0; row < height; ++row)
  {
    for (int col = 0; col < width; ++col)
    {
      const unsigned long pixel = XGetPixel(pImage, col, row);
      shot.rgb[static_cast<size_t>(row * width + col)] = (channel(pixel, pImage->red_mask) << 16) |
                                                         (channel(pixel, pImage->green_mask) << 8) |
                                                         channel(pixel, pImage->blue_mask);
    }
  }
  // The image is client-side memory that belongs to this call; XDestroyImage frees it together
  // with its data.
  XDestroyImage(pImage);
  return shot;
}

// A 1x1 grab at (x, y), so a position outside the window gives 0 through the empty shot.
uint32_t XHost::PixelAt(Window window, int x, int y) { return Grab(window, x, y, 1, 1).Pixel(0, 0); }

long XHost::AllEventMasks(Window window)
{
  XWindowAttributes attributes;
  // The union of the event masks of every client, or 0 when the window cannot be queried.
  return XGetWindowAttributes(mDisplay, window, &attributes) ? attributes.all_event_masks : 0;
}

void XHost::MoveTo(Window window, int x, int y)
{
  int rootX = 0, rootY = 0;
  Window child = 0;
  // XTEST moves the pointer in root coordinates, so the window point is translated first; this
  // also works for child windows placed inside a parent.
  XTranslateCoordinates(mDisplay, window, DefaultRootWindow(mDisplay), x, y, &rootX, &rootY, &child);
  // The real pointer moves, so the server sends the events to whatever window lies under it, as it
  // would for a user. CurrentTime lets the server stamp the event.
  XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), rootX, rootY, CurrentTime);
  Sync();
}

void XHost::Button(unsigned button, bool press)
{
  // Acts at the pointer's current position, so call MoveTo first when the place matters.
  XTestFakeButtonEvent(mDisplay, button, press ? True : False, CurrentTime);
  Sync();
}

void XHost::Click(Window window, int x, int y, unsigned button)
{
  MoveTo(window, x, y);
  Button(button, true);
  Button(button, false);
}

void XHost::Drag(Window window, int x0, int y0, int x1, int y1, int steps, unsigned button)
{
  MoveTo(window, x0, y0);
  Button(button, true);
  for (int i = 1; i <= steps; ++i)
    MoveTo(window, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
  Button(button, false);
}

void XHost::Key(KeySym sym, bool press)
{
  // The keysym is mapped through the server's current keymap; a keysym with no keycode gives
  // keycode 0.
  XTestFakeKeyEvent(mDisplay, XKeysymToKeycode(mDisplay, sym), press ? True : False, CurrentTime);
  Sync();
}

void XHost::TypeKey(KeySym sym)
{
  Key(sym, true);
  Key(sym, false);
}

namespace {
// Button and motion events share their fields up to the modifier state, so either starts from XButtonEvent.
XEvent PointerEvent(Display* pDisplay, int type, Window window, int x, int y, unsigned state, unsigned long time)
{
  XEvent event;
  // Zeroed so that the fields not set here, such as subwindow and the root coordinates, are 0 and
  // not leftover stack contents.
  std::memset(&event, 0, sizeof(event));
  XButtonEvent& e = event.xbutton;
  e.type = type;
  e.display = pDisplay;
  e.window = window;
  e.root = DefaultRootWindow(pDisplay);
  e.time = time;
  e.x = x;
  e.y = y;
  e.state = state;
  return event;
}
} // namespace

void XHost::SendButton(Window window, bool press, unsigned button, int x, int y, unsigned state, unsigned long time)
{
  XEvent event = PointerEvent(mDisplay, press ? ButtonPress : ButtonRelease, window, x, y, state, time);
  event.xbutton.button = button;
  event.xbutton.same_screen = True;
  // With propagate False, the event goes only to clients that selected the mask on this window
  // itself. The server marks it as sent, unlike XTEST input.
  XSendEvent(mDisplay, window, False, press ? ButtonPressMask : ButtonReleaseMask, &event);
  Sync();
}

void XHost::SendMotion(Window window, int x, int y, unsigned state, unsigned long time)
{
  XEvent event = PointerEvent(mDisplay, MotionNotify, window, x, y, state, time);
  // NotifyNormal marks a plain motion event, not a hint.
  event.xmotion.is_hint = NotifyNormal;
  event.xmotion.same_screen = True;
  XSendEvent(mDisplay, window, False, PointerMotionMask, &event);
  Sync();
}

// With discard False, this waits until the server has handled every request sent so far, so any
// errors they cause reach the handler before it returns.
void XHost::Sync() { XSync(mDisplay, False); }

} // namespace kelvo_test
