// The editor view of the VST3 wrapper (IPlugView), built with the editor. The host embeds it in a window of
// its own: on Linux the editor opens as a child of the host's X11 window ("X11EmbedWindowID") and runs on
// the run loop that the host lends through the view's frame; on Windows it opens as a child window of the
// host's HWND ("HWND") and runs on the host's message loop. The view's size is in pixels: the editor's size
// at its drawing scale times the content scale the host reports (IPlugViewContentScaleSupport; 1 until it
// says otherwise). The host cannot resize it; the editor's corner handle and a new content scale ask the
// host for the new size through the frame.
//
// Threads: every call comes from the host's user-interface thread.
#pragma once

#include <atomic>
#include <memory>

#include "IPlugPlatform.h"
#include "pluginterfaces/gui/iplugview.h"

BEGIN_IPLUG_NAMESPACE

class IPlugVST3;

class IPlugVST3View final : public Steinberg::IPlugView, public Steinberg::IPlugViewContentScaleSupport
{
public:
  /** Holds a reference on the plug-in object until the view is destroyed. The new view holds one reference,
   *  the caller's. */
  explicit IPlugVST3View(IPlugVST3& plug);
  IPlugVST3View(const IPlugVST3View&) = delete;
  IPlugVST3View& operator=(const IPlugVST3View&) = delete;

  // FUnknown
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID _iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  // IPlugView
  Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
  /** Opens the editor inside parent and lays it out. Fails when the type is not supported, the editor is open
   *  in another view, or no run loop comes with the frame (or the host context). */
  Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
  /** Closes the editor; its size and scale are kept for the next opening. */
  Steinberg::tresult PLUGIN_API removed() override;
  Steinberg::tresult PLUGIN_API onWheel(float distance) override;
  /** Keys the host passes on while it keeps the keyboard focus: they reach an open value entry. */
  Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) override;
  Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                                        Steinberg::int16 modifiers) override;
  /** The editor's size in pixels at its current scale and the content scale, open or not. */
  Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
  Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
  Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
  /** The host cannot resize the editor. */
  Steinberg::tresult PLUGIN_API canResize() override;
  /** A size the host proposes is answered with the current one. */
  Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

  // IPlugViewContentScaleSupport
  /** The scale of the screen the host's window is on (0.25 to 8; anything else is refused). The editor draws at
   *  it (with the images made for it) and, when attached, asks the host for its size in pixels at the new scale. */
  Steinberg::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

  /** The editor changed its size on screen: asks the host to resize the view to the current size. True when the
   *  host agreed. */
  bool RequestResize();

private:
  class RunLoop;

  ~IPlugVST3View();
  void CurrentSize(int& width, int& height) const;
  /** Opens the editor in the platform's window, parent; false when it could not. */
  bool OpenEditor(void* parent);

  std::atomic<Steinberg::uint32> mRefCount{1};
  IPlugVST3& mPlug;
  Steinberg::IPlugFrame* mFrame = nullptr;
  std::unique_ptr<RunLoop> mRunLoop;
  bool mAttached = false;
  float mContentScale = 0.f; // 0: the host reported none
};

END_IPLUG_NAMESPACE
