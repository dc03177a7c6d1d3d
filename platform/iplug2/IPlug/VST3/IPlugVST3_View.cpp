#include "IPlugVST3_View.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "IGraphics.h"
#include "IPlugVST3.h"
#if defined(OS_LINUX)
  #include "IGraphicsLinux.h"
#elif defined(OS_WIN)
  #include "IGraphicsWin.h"
#endif

using namespace Steinberg;

BEGIN_IPLUG_NAMESPACE

#if defined(OS_LINUX)
// The graphics layer's run-loop interface over the host's IRunLoop. Each handler of the editor is handed to
// the host as an object of its own, which the host may keep referenced; once unregistered it is cut off from
// the editor, so a late call from the host reaches nothing.
class IPlugVST3View::RunLoop : public igraphics::ILinuxRunLoop
{
public:
  /** Takes over the reference the caller holds on the host's loop. */
  explicit RunLoop(Linux::IRunLoop* pHostLoop) : mHostLoop(pHostLoop) {}
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  ~RunLoop() override
  {
    while (!mEventProxies.empty())
      UnregisterEventHandler(mEventProxies.back()->GetTarget());
    while (!mTimerProxies.empty())
      UnregisterTimer(mTimerProxies.back()->GetTarget());
    mHostLoop->release();
  }

  bool RegisterEventHandler(EventHandler* pHandler, int fd) override
  {
    return Register(mEventProxies, new EventProxy(pHandler),
                    [&](EventProxy* pProxy) { return mHostLoop->registerEventHandler(pProxy, fd); });
  }
  bool UnregisterEventHandler(EventHandler* pHandler) override
  {
    return Unregister(mEventProxies, pHandler, [&](EventProxy* pProxy) { mHostLoop->unregisterEventHandler(pProxy); });
  }
  bool RegisterTimer(TimerHandler* pHandler, int milliseconds) override
  {
    return Register(mTimerProxies, new TimerProxy(pHandler), [&](TimerProxy* pProxy) {
      return mHostLoop->registerTimer(pProxy, static_cast<Linux::TimerInterval>(milliseconds));
    });
  }
  bool UnregisterTimer(TimerHandler* pHandler) override
  {
    return Unregister(mTimerProxies, pHandler, [&](TimerProxy* pProxy) { mHostLoop->unregisterTimer(pProxy); });
  }

private:
  template <class Interface, class TTarget>
  class Proxy : public Interface
  {
  public:
    explicit Proxy(TTarget* pTarget) : mTarget(pTarget) {}
    tresult PLUGIN_API queryInterface(const TUID _iid, void** obj) override
    {
      if (!obj)
        return kInvalidArgument;
      if (FUnknownPrivate::iidEqual(_iid, FUnknown::iid) || FUnknownPrivate::iidEqual(_iid, Interface::iid))
      {
        addRef();
        *obj = static_cast<Interface*>(this);
        return kResultOk;
      }
      *obj = nullptr;
      return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++mRefCount; }
    uint32 PLUGIN_API release() override
    {
      const uint32 count = --mRefCount;
      if (count == 0)
        delete this;
      return count;
    }
    TTarget* GetTarget() const { return mTarget; }
    void Detach() { mTarget = nullptr; }

  protected:
    virtual ~Proxy() = default;
    TTarget* mTarget;

  private:
    std::atomic<uint32> mRefCount{1};
  };

  class EventProxy : public Proxy<Linux::IEventHandler, EventHandler>
  {
  public:
    using Proxy::Proxy;
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor fd) override
    {
      if (mTarget)
        mTarget->OnFDIsSet(fd);
    }
  };

  class TimerProxy : public Proxy<Linux::ITimerHandler, TimerHandler>
  {
  public:
    using Proxy::Proxy;
    void PLUGIN_API onTimer() override
    {
      if (mTarget)
        mTarget->OnTimer();
    }
  };

  template <class P, class HostRegister>
  static bool Register(std::vector<P*>& proxies, P* pProxy, HostRegister hostRegister)
  {
    if (hostRegister(pProxy) != kResultOk)
    {
      pProxy->release();
      return false;
    }
    proxies.push_back(pProxy);
    return true;
  }

  template <class P, class T, class HostUnregister>
  static bool Unregister(std::vector<P*>& proxies, T* pTarget, HostUnregister hostUnregister)
  {
    for (auto it = proxies.begin(); it != proxies.end(); ++it)
    {
      P* pProxy = *it;
      if (pProxy->GetTarget() != pTarget)
        continue;
      proxies.erase(it);
      hostUnregister(pProxy);
      pProxy->Detach();
      pProxy->release();
      return true;
    }
    return false;
  }

  Linux::IRunLoop* mHostLoop;
  std::vector<EventProxy*> mEventProxies;
  std::vector<TimerProxy*> mTimerProxies;
};
#else
class IPlugVST3View::RunLoop
{};
#endif

IPlugVST3View::IPlugVST3View(IPlugVST3& plug) : mPlug(plug) { mPlug.addRef(); }

IPlugVST3View::~IPlugVST3View()
{
  removed(); // a host that lets go of an attached view
  mPlug.release();
}

namespace {
// The content scales a view takes: from a quarter to eight times the density of a 96 DPI screen.
constexpr float kMinContentScale = 0.25f;
constexpr float kMaxContentScale = 8.f;

#if defined(OS_WIN)
// The Windows surface forgives a thousandth of a pixel before it rounds its size up.
constexpr float kRoundingSlack = 1e-3f;
#else
constexpr float kRoundingSlack = 0.f;
#endif
} // namespace

tresult PLUGIN_API IPlugVST3View::queryInterface(const TUID _iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  if (FUnknownPrivate::iidEqual(_iid, FUnknown::iid) || FUnknownPrivate::iidEqual(_iid, IPlugView::iid))
  {
    addRef();
    *obj = static_cast<IPlugView*>(this);
    return kResultOk;
  }
  if (FUnknownPrivate::iidEqual(_iid, IPlugViewContentScaleSupport::iid))
  {
    addRef();
    *obj = static_cast<IPlugViewContentScaleSupport*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 PLUGIN_API IPlugVST3View::addRef() { return ++mRefCount; }

uint32 PLUGIN_API IPlugVST3View::release()
{
  const uint32 count = --mRefCount;
  if (count == 0)
    delete this;
  return count;
}

tresult PLUGIN_API IPlugVST3View::isPlatformTypeSupported(FIDString type)
{
#if defined(OS_LINUX)
  if (type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0)
    return kResultTrue;
#elif defined(OS_WIN)
  if (type && std::strcmp(type, kPlatformTypeHWND) == 0)
    return kResultTrue;
#endif
  (void)type;
  return kResultFalse;
}

tresult PLUGIN_API IPlugVST3View::attached(void* parent, FIDString type)
{
  if (!parent)
    return kInvalidArgument;
  if (isPlatformTypeSupported(type) != kResultTrue || mAttached || mPlug.GetUI())
    return kResultFalse;
  int reportedWidth = 0, reportedHeight = 0;
  CurrentSize(reportedWidth, reportedHeight);
  mPlug.SetHostScreenScale(mContentScale);
  if (!OpenEditor(parent))
  {
    mRunLoop.reset();
    return kResultFalse;
  }
  mAttached = true;
  mPlug.SetAttachedView(this);
  // A surface that reads a scale of its own from the window (Windows, without a content scale from the host) may
  // open at another size than the one reported before: the host is asked to follow.
  int width = 0, height = 0;
  CurrentSize(width, height);
  if (width != reportedWidth || height != reportedHeight)
    RequestResize();
  return kResultOk;
}

bool IPlugVST3View::OpenEditor(void* parent)
{
#if defined(OS_LINUX)
  // Linux hosts lend their run loop through the frame; some offer it through the host context instead.
  Linux::IRunLoop* pHostLoop = nullptr;
  if (!mFrame || mFrame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&pHostLoop)) != kResultOk)
    pHostLoop = nullptr;
  FUnknown* pContext = mPlug.getHostContext();
  if (!pHostLoop &&
      (!pContext || pContext->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&pHostLoop)) != kResultOk))
    pHostLoop = nullptr;
  if (!pHostLoop)
    return false;
  mRunLoop.reset(new RunLoop(pHostLoop));

  igraphics::IGraphicsLinux::ParentWindow parentWindow;
  parentWindow.windowID = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parent));
  parentWindow.pRunLoop = mRunLoop.get();
  return mPlug.OpenWindow(&parentWindow) != nullptr;
#elif defined(OS_WIN)
  // The editor is a child window of the host's; the host's message loop drives it.
  if (!mPlug.OpenWindow(parent))
    return false;
  if (auto* pGraphics = dynamic_cast<igraphics::IGraphicsWin*>(mPlug.GetUI()))
    pGraphics->SetFocusReturnWindow(parent);
  return true;
#else
  (void)parent;
  return false;
#endif
}

tresult PLUGIN_API IPlugVST3View::removed()
{
  if (mAttached)
  {
    mAttached = false;
    mPlug.SetAttachedView(nullptr);
    mPlug.CloseWindow();
  }
  mRunLoop.reset();
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3View::onWheel(float) { return kResultFalse; }

tresult PLUGIN_API IPlugVST3View::onKeyDown(char16 key, int16 keyCode, int16)
{
#if defined(OS_LINUX)
  auto* pGraphics = mAttached ? dynamic_cast<igraphics::IGraphicsLinux*>(mPlug.GetUI()) : nullptr;
  if (!pGraphics)
    return kResultFalse;
  using EKey = igraphics::IGraphicsLinux::ETextEntryKey;
  bool taken = false;
  switch (keyCode)
  {
    case KEY_BACK:
    case KEY_DELETE:
      taken = pGraphics->OnTextEntryKey(EKey::Backspace);
      break;
    case KEY_RETURN:
    case KEY_ENTER:
      taken = pGraphics->OnTextEntryKey(EKey::Return);
      break;
    case KEY_ESCAPE:
      taken = pGraphics->OnTextEntryKey(EKey::Escape);
      break;
    default:
      // Printable ASCII is all a value entry takes.
      if (key >= 0x20 && key < 0x7F)
        taken = pGraphics->OnTextEntryKey(EKey::Character, static_cast<char>(key));
      break;
  }
  return taken ? kResultTrue : kResultFalse;
#else
  (void)key;
  (void)keyCode;
  return kResultFalse;
#endif
}

tresult PLUGIN_API IPlugVST3View::onKeyUp(char16, int16, int16)
{
#if defined(OS_LINUX)
  // The release of a key that the open entry or menu took belongs to it as well.
  auto* pGraphics = mAttached ? dynamic_cast<igraphics::IGraphicsLinux*>(mPlug.GetUI()) : nullptr;
  if (pGraphics && (pGraphics->GetTextEntry().open || pGraphics->GetOpenPopupMenu()))
    return kResultTrue;
#endif
  return kResultFalse;
}

void IPlugVST3View::CurrentSize(int& width, int& height) const
{
  const igraphics::IGraphics* pGraphics = mPlug.GetUI();
  if (mAttached && pGraphics)
  {
    width = pGraphics->PixelWidth();
    height = pGraphics->PixelHeight();
    return;
  }
  // Not open here: the size and scale the editor has (the design size at scale 1 before the first opening) at
  // this view's content scale, rounded to pixels as an open editor rounds them.
  const float scale = mPlug.GetEditorScale() * (mContentScale > 0.f ? mContentScale : 1.f);
  width = static_cast<int>(std::ceil(static_cast<float>(mPlug.GetEditorWidth()) * scale - kRoundingSlack));
  height = static_cast<int>(std::ceil(static_cast<float>(mPlug.GetEditorHeight()) * scale - kRoundingSlack));
}

tresult PLUGIN_API IPlugVST3View::getSize(ViewRect* size)
{
  if (!size)
    return kInvalidArgument;
  int width = 0, height = 0;
  CurrentSize(width, height);
  *size = ViewRect{0, 0, width, height};
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3View::onSize(ViewRect* newSize)
{
  // The host reports the size it gave the view; the editor keeps its own (it cannot be resized from outside).
  return newSize ? kResultTrue : kInvalidArgument;
}

tresult PLUGIN_API IPlugVST3View::onFocus(TBool) { return kResultOk; }

tresult PLUGIN_API IPlugVST3View::setFrame(IPlugFrame* frame)
{
  mFrame = frame;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3View::canResize() { return kResultFalse; }

tresult PLUGIN_API IPlugVST3View::checkSizeConstraint(ViewRect* rect)
{
  if (!rect)
    return kInvalidArgument;
  int width = 0, height = 0;
  CurrentSize(width, height);
  rect->right = rect->left + width;
  rect->bottom = rect->top + height;
  return kResultTrue;
}

tresult PLUGIN_API IPlugVST3View::setContentScaleFactor(ScaleFactor factor)
{
  if (!(factor >= kMinContentScale && factor <= kMaxContentScale))
    return kInvalidArgument;
  if (factor == mContentScale)
    return kResultTrue;
  int oldWidth = 0, oldHeight = 0;
  CurrentSize(oldWidth, oldHeight);
  mContentScale = factor;
  if (mAttached)
  {
    mPlug.SetHostScreenScale(factor);
    int width = 0, height = 0;
    CurrentSize(width, height);
    if (width != oldWidth || height != oldHeight)
      RequestResize();
  }
  return kResultTrue;
}

bool IPlugVST3View::RequestResize()
{
  if (!mAttached || !mFrame)
    return false;
  int width = 0, height = 0;
  CurrentSize(width, height);
  ViewRect rect{0, 0, width, height};
  return mFrame->resizeView(this, &rect) == kResultOk;
}

END_IPLUG_NAMESPACE
