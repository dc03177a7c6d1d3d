// Objects a VST3 host hands to a plug-in: a memory stream for state, the parameter changes of a block,
// an empty event list, the host application context and a component handler that records what the
// plug-in asks of the host. They are owned by the host code: reference counting is honoured but never
// deletes them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace kelvo::host {

/** queryInterface of an object that offers FUnknown and one interface. */
template <class Interface>
Steinberg::tresult QueryOne(Interface* self, const Steinberg::TUID _iid, void** obj)
{
  if (!obj)
    return Steinberg::kInvalidArgument;
  if (Steinberg::FUnknownPrivate::iidEqual(_iid, Steinberg::FUnknown::iid) ||
      Steinberg::FUnknownPrivate::iidEqual(_iid, Interface::iid))
  {
    self->addRef();
    *obj = self;
    return Steinberg::kResultOk;
  }
  *obj = nullptr;
  return Steinberg::kNoInterface;
}

/** FUnknown for an object that implements one interface and is owned by the host code. */
template <class Interface>
class HostObject : public Interface
{
public:
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID _iid, void** obj) override
  {
    return QueryOne<Interface>(this, _iid, obj);
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefCount; }
  Steinberg::uint32 PLUGIN_API release() override { return --mRefCount; }
  Steinberg::uint32 RefCount() const { return mRefCount; }

protected:
  HostObject() = default;
  ~HostObject() = default;

private:
  std::atomic<Steinberg::uint32> mRefCount{1};
};

/** A growable byte stream in memory. Reads past the end deliver fewer (or no) bytes and succeed. */
class MemoryStream : public HostObject<Steinberg::IBStream>
{
public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8_t> bytes) : mData(std::move(bytes)) {}

  Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
  Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes,
                                      Steinberg::int32* numBytesWritten) override;
  Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
  Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override;

  const std::vector<uint8_t>& Data() const { return mData; }
  void Rewind() { mPos = 0; }

private:
  std::vector<uint8_t> mData;
  Steinberg::int64 mPos = 0;
};

/** The points of one parameter within a block; fixed capacity, so adding never allocates. */
class ParamValueQueue : public HostObject<Steinberg::Vst::IParamValueQueue>
{
public:
  static constexpr int kMaxPoints = 64;

  void Reset(Steinberg::Vst::ParamID id)
  {
    mId = id;
    mCount = 0;
  }

  Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
  Steinberg::int32 PLUGIN_API getPointCount() override { return mCount; }
  Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                         Steinberg::Vst::ParamValue& value) override;
  Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                         Steinberg::int32& index) override;

private:
  Steinberg::Vst::ParamID mId = Steinberg::Vst::kNoParamId;
  Steinberg::int32 mCount = 0;
  Steinberg::int32 mOffsets[kMaxPoints] = {};
  Steinberg::Vst::ParamValue mValues[kMaxPoints] = {};
};

/** The parameter changes of one block: one queue per parameter; fixed capacity. */
class ParameterChanges : public HostObject<Steinberg::Vst::IParameterChanges>
{
public:
  static constexpr int kMaxQueues = 64;

  /** Adds a point for a parameter (creating its queue); false when full. Never allocates. */
  bool Add(Steinberg::Vst::ParamID id, Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value);
  void Clear() { mCount = 0; }
  bool Empty() const { return mCount == 0; }

  Steinberg::int32 PLUGIN_API getParameterCount() override { return mCount; }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                Steinberg::int32& index) override;

private:
  Steinberg::int32 mCount = 0;
  ParamValueQueue mQueues[kMaxQueues];
};

/** An event list without events. */
class EmptyEventList : public HostObject<Steinberg::Vst::IEventList>
{
public:
  Steinberg::int32 PLUGIN_API getEventCount() override { return 0; }
  Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32, Steinberg::Vst::Event&) override
  {
    return Steinberg::kResultFalse;
  }
  Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event&) override { return Steinberg::kResultFalse; }
};

/** The host context passed to initialize: a name, and no host-created objects. */
class HostApplication : public HostObject<Steinberg::Vst::IHostApplication>
{
public:
  explicit HostApplication(std::string name) : mName(std::move(name)) {}
  Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID _iid, void** obj) override;

private:
  std::string mName;
};

/** FUnknown for an object that implements one interface and that the plug-in may keep: it deletes itself
 *  (as Derived) with its last reference. */
template <class Derived, class Interface>
class RefCountedObject : public Interface
{
public:
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID _iid, void** obj) override
  {
    return QueryOne<Interface>(this, _iid, obj);
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefCount; }
  Steinberg::uint32 PLUGIN_API release() override
  {
    const Steinberg::uint32 count = --mRefCount;
    if (count == 0)
      delete static_cast<Derived*>(this);
    return count;
  }

protected:
  RefCountedObject() = default;
  ~RefCountedObject() = default;

private:
  std::atomic<Steinberg::uint32> mRefCount{1};
};

class ComponentHandler;

/** A context menu the host makes for the plug-in: the host's own items, then those the plug-in adds. Its
 *  popup shows the items through the handler (see ComponentHandler::SetMenuChooser) and runs the chosen
 *  one. Reference counted: it deletes itself with its last reference. */
class ContextMenu final : public RefCountedObject<ContextMenu, Steinberg::Vst::IContextMenu>
{
public:
  ContextMenu(ComponentHandler& handler, bool forParam, Steinberg::Vst::ParamID id);

  Steinberg::int32 PLUGIN_API getItemCount() override { return static_cast<Steinberg::int32>(mEntries.size()); }
  Steinberg::tresult PLUGIN_API getItem(Steinberg::int32 index, Item& item,
                                        Steinberg::Vst::IContextMenuTarget** target) override;
  Steinberg::tresult PLUGIN_API addItem(const Item& item, Steinberg::Vst::IContextMenuTarget* target) override;
  Steinberg::tresult PLUGIN_API removeItem(const Item& item, Steinberg::Vst::IContextMenuTarget* target) override;
  Steinberg::tresult PLUGIN_API popup(Steinberg::UCoord x, Steinberg::UCoord y) override;

private:
  struct Entry
  {
    Item item;
    Steinberg::Vst::IContextMenuTarget* target; // one reference held, or null
  };

  friend class RefCountedObject<ContextMenu, Steinberg::Vst::IContextMenu>;
  ~ContextMenu();

  ComponentHandler& mHandler;
  bool mForParam;
  Steinberg::Vst::ParamID mId;
  std::vector<Entry> mEntries;
};

/** Records the plug-in's edit gestures, restart requests and context menus. Called on the plug-in's
 *  threads. It offers IComponentHandler3: a parameter's menu starts with the host's item "Reset to
 *  Default" (which sets the parameter's default through the controller, see SetController). */
class ComponentHandler : public HostObject<Steinberg::Vst::IComponentHandler>, public Steinberg::Vst::IComponentHandler3
{
public:
  struct Edit
  {
    char kind; // 'b'egin, 'p'erform, 'e'nd
    Steinberg::Vst::ParamID id;
    Steinberg::Vst::ParamValue value;
  };

  /** A menu the plug-in popped up: for which parameter, where, its items' names, and the index chosen (-1: none). */
  struct MenuShown
  {
    bool forParam;
    Steinberg::Vst::ParamID id;
    int x, y;
    std::vector<std::string> items;
    int chosen;
  };
  /** Picks the item to run from a menu that pops up (its index), or -1 for none. */
  using MenuChooser = std::function<int(const MenuShown& menu)>;

  /** The host's item of a parameter's menu. */
  static constexpr Steinberg::int32 kResetToDefaultTag = 1;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID _iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return HostObject::addRef(); }
  Steinberg::uint32 PLUGIN_API release() override { return HostObject::release(); }

  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                            Steinberg::Vst::ParamValue valueNormalized) override;
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

  // IComponentHandler3
  Steinberg::Vst::IContextMenu* PLUGIN_API createContextMenu(Steinberg::IPlugView* plugView,
                                                             const Steinberg::Vst::ParamID* paramID) override;

  /** The controller whose parameters the host's own menu items act on (not referenced; may be null). */
  void SetController(Steinberg::Vst::IEditController* controller) { mController = controller; }
  /** Without a chooser a menu that pops up is recorded and nothing is run. */
  void SetMenuChooser(MenuChooser chooser) { mChooser = std::move(chooser); }

  const std::vector<Steinberg::int32>& Restarts() const { return mRestarts; }
  const std::vector<Edit>& Edits() const { return mEdits; }
  const std::vector<MenuShown>& Menus() const { return mMenus; }
  void Clear()
  {
    mRestarts.clear();
    mEdits.clear();
    mMenus.clear();
  }

private:
  friend class ContextMenu;

  /** Records the menu and returns the index chosen. */
  int Show(MenuShown menu);

  std::vector<Steinberg::int32> mRestarts;
  std::vector<Edit> mEdits;
  std::vector<MenuShown> mMenus;
  MenuChooser mChooser;
  Steinberg::Vst::IEditController* mController = nullptr;
};

/** UTF-16 interface text as UTF-8. */
std::string ToUtf8(const Steinberg::char16* text);

/** What a host does before it opens an editor: creates the controller's "editor" view, checks that it embeds in a
 *  window of platformType, tells it the content scale when above 0 (see SetViewContentScale) and reads its size.
 *  The view (its one reference the caller's), or null with a message. */
Steinberg::IPlugView* CreateEditorView(Steinberg::Vst::IEditController* controller, Steinberg::FIDString platformType,
                                       float contentScale, Steinberg::ViewRect& size, std::string& error);

/** Tells a view the scale of the screen its window is on, as a host does through IPlugViewContentScaleSupport.
 *  False when the view offers no such interface or refuses the factor. */
bool SetViewContentScale(Steinberg::IPlugView* view, float factor);

} // namespace kelvo::host
