// The editor delegate of the graphics layer: creates the surface through the plug-in's make-graphics
// function, lays it out through the layout function, opens and closes it keeping its size and scale,
// keeps its controls in step with the parameters, and carries edit gestures from the controls to the host.
//
// Threads. The surface belongs to the user-interface thread (the thread that opens the editor). Parameter
// updates for the editor that arrive on any other thread (a state or preset restore, a host's parameter
// update) never touch the surface: they set the parameter's bit in a lock-free mask, and the surface's frame
// timer (on the user-interface thread) brings the controls of each marked parameter up to the parameter's
// current value and runs the editor reaction (OnParamChangeUI) there. Updates on the user-interface thread
// act at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "IGraphicsConstants.h"
#include "IPlugEditorDelegate.h"

BEGIN_IPLUG_NAMESPACE
BEGIN_IGRAPHICS_NAMESPACE

class IGraphics;

class IGEditorDelegate : public IEditorDelegate
{
public:
  explicit IGEditorDelegate(int nParams);
  ~IGEditorDelegate() override;

  /** Creates the surface if there is none (resized to the size and scale of the last closed one) and opens its
   *  window inside pParent (a platform window; null for a surface without one). Returns the platform's view.
   *  When the window could not be made no surface is kept. User-interface thread. */
  void* OpenWindow(void* pParent) override;
  /** Keeps the surface's size and scale, closes its window and deletes it with its controls. */
  void CloseWindow() override;

  /** Editor side of a parameter change: the controls bound to it take the value, then the editor reaction runs.
   *  Called on another thread, it is handed to the user-interface thread (see above). */
  void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override;
  /** The change handler for every parameter, each followed by the editor reaction (handed to the
   *  user-interface thread when called elsewhere). */
  void OnParamReset(EParamSource source) override;

  /** The screen scale a host reports for the editor's window (see IGraphics::SetHostScreenScale; 0 for none): given
   *  to the open surface at once and to every surface made from now on, before its layout. */
  void SetHostScreenScale(float scale);

  /** The surface from the make-graphics function, or null when none is installed. */
  virtual IGraphics* CreateGraphics();
  /** Runs the layout function on a new surface; does nothing when none is installed. */
  virtual void LayoutUI(IGraphics* pGraphics);

  /** While OpenWindow creates a surface: the parent it was given, null otherwise. The make-graphics function
   *  reads it to choose the platform's surface (a window, or an image when there is no parent). */
  void* GetOpeningParentWindow() const { return mOpeningParent; }

  /** The current surface; null while the editor is closed. User-interface thread. */
  IGraphics* GetUI() const { return mGraphics.get(); }

  /** Brings every control up to date with its parameter, running the editor reaction for each parameter in
   *  index order. The surface calls it when its window opens. */
  void SendCurrentParamValuesToUI();
  /** Applies the updates handed over from other threads. User-interface thread; the surface's frame timer
   *  calls it. */
  void ProcessParamChangesForUI();
  /** True on the thread that opened the editor. */
  bool IsUIThread() const { return std::this_thread::get_id() == mUIThread.load(std::memory_order_acquire); }

  std::function<IGraphics*()> mMakeGraphicsFunc = nullptr;
  std::function<void(IGraphics*)> mLayoutFunc = nullptr;

private:
  void MarkForUI(int paramIdx);

  std::unique_ptr<IGraphics> mGraphics;
  void* mOpeningParent = nullptr;
  int mLastWidth = 0;
  int mLastHeight = 0;
  float mLastScale = 0.f;
  float mHostScreenScale = 0.f;
  std::atomic<std::thread::id> mUIThread{};
  int mNPendingWords;
  std::unique_ptr<std::atomic<uint64_t>[]> mPendingForUI;
};

END_IGRAPHICS_NAMESPACE
END_IPLUG_NAMESPACE
