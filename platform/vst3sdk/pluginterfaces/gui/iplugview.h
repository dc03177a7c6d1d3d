// IPlugView (the editor view a controller hands to the host), IPlugFrame (the host's side of it) and the
// Linux run loop that the host lends to the view.
#pragma once

#include "../base/funknown.h"

namespace Steinberg {

struct ViewRect
{
  int32 left;
  int32 top;
  int32 right;
  int32 bottom;

  int32 getWidth() const { return right - left; }
  int32 getHeight() const { return bottom - top; }
};
static_assert(sizeof(ViewRect) == 16, "ViewRect layout");

/** Platform type strings for IPlugView::isPlatformTypeSupported and attached. */
static constexpr FIDString kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";
/** The parent is a Windows window handle (HWND). */
static constexpr FIDString kPlatformTypeHWND = "HWND";

class IPlugFrame;

class IPlugView : public FUnknown
{
public:
  virtual tresult PLUGIN_API isPlatformTypeSupported(FIDString type) = 0;
  virtual tresult PLUGIN_API attached(void* parent, FIDString type) = 0;
  virtual tresult PLUGIN_API removed() = 0;
  virtual tresult PLUGIN_API onWheel(float distance) = 0;
  virtual tresult PLUGIN_API onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
  virtual tresult PLUGIN_API onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
  virtual tresult PLUGIN_API getSize(ViewRect* size) = 0;
  virtual tresult PLUGIN_API onSize(ViewRect* newSize) = 0;
  virtual tresult PLUGIN_API onFocus(TBool state) = 0;
  virtual tresult PLUGIN_API setFrame(IPlugFrame* frame) = 0;
  virtual tresult PLUGIN_API canResize() = 0;
  virtual tresult PLUGIN_API checkSizeConstraint(ViewRect* rect) = 0;

  static constexpr TUID iid = SMTG_INLINE_UID(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
};

class IPlugFrame : public FUnknown
{
public:
  virtual tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) = 0;

  static constexpr TUID iid = SMTG_INLINE_UID(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
};

/** Offered by a view (queryInterface) that can draw at the scale of the screen its window is on: the host tells
 *  it the factor (1 for 96 DPI on Windows, 2 for a screen of twice the density), before or after attaching it
 *  and whenever it changes. A view that takes it sizes itself in pixels at that factor and asks the frame to
 *  resize it. */
class IPlugViewContentScaleSupport : public FUnknown
{
public:
  using ScaleFactor = float;
  virtual tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) = 0;

  static constexpr TUID iid = SMTG_INLINE_UID(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);
};

/** Linux has no run loop of the system's: the host lends its own to the plug-in, through the IPlugFrame it
 *  gives a view (queryInterface) or through the host context. Everything runs on the host's UI thread. */
namespace Linux {

using FileDescriptor = int;
using TimerInterval = uint64;

class IEventHandler : public FUnknown
{
public:
  /** The descriptor can be read. */
  virtual void PLUGIN_API onFDIsSet(FileDescriptor fd) = 0;

  static constexpr TUID iid = SMTG_INLINE_UID(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
};

class ITimerHandler : public FUnknown
{
public:
  virtual void PLUGIN_API onTimer() = 0;

  static constexpr TUID iid = SMTG_INLINE_UID(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
};

class IRunLoop : public FUnknown
{
public:
  virtual tresult PLUGIN_API registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
  virtual tresult PLUGIN_API unregisterEventHandler(IEventHandler* handler) = 0;
  virtual tresult PLUGIN_API registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
  virtual tresult PLUGIN_API unregisterTimer(ITimerHandler* handler) = 0;

  static constexpr TUID iid = SMTG_INLINE_UID(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
};

} // namespace Linux

/** Virtual key codes of IPlugView::onKeyDown / onKeyUp (the first entries of the published list). */
enum VirtualKeyCodes
{
  KEY_BACK = 1,
  KEY_TAB,
  KEY_CLEAR,
  KEY_RETURN,
  KEY_PAUSE,
  KEY_ESCAPE,
  KEY_SPACE,
  KEY_NEXT,
  KEY_END,
  KEY_HOME,
  KEY_LEFT,
  KEY_UP,
  KEY_RIGHT,
  KEY_DOWN,
  KEY_PAGEUP,
  KEY_PAGEDOWN,
  KEY_SELECT,
  KEY_PRINT,
  KEY_ENTER,
  KEY_SNAPSHOT,
  KEY_INSERT,
  KEY_DELETE
};

} // namespace Steinberg
