/*
 * Implements the host-side VST3 objects: an in-memory byte stream, fixed-capacity parameter
 * queues, the host application context, and a component handler that records edits, restart
 * requests and popped-up menus. A context menu made by the handler stores items with one reference
 * to each target. On popup it sends the items' UTF-8 names to the handler's chooser and runs the
 * chosen item's target. The handler's "Reset to Default" item uses a ResetTarget, which finds the
 * parameter's default through the controller. CreateEditorView runs a host's checks before it
 * opens an editor and releases the view if any check fails.
 */
#include "HostObjects.h"

#include <algorithm>
#include <cstring>

#include "pluginterfaces/base/ustring.h"

using namespace Steinberg;

namespace kelvo::host {

tresult PLUGIN_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
  if (numBytes < 0 || (!buffer && numBytes > 0))
    return kInvalidArgument;
  // mPos may lie past the end after a seek, so the available count is clamped at 0: with 10 bytes
  // and mPos 12, the read delivers 0 bytes and still succeeds.
  const int64 available = std::max<int64>(0, static_cast<int64>(mData.size()) - mPos);
  const int32 n = static_cast<int32>(std::min<int64>(numBytes, available));
  if (n > 0)
    std::memcpy(buffer, mData.data() + mPos, static_cast<size_t>(n));
  // The position advances only by the bytes actually delivered.
  mPos += n;
  if (numBytesRead)
    *numBytesRead = n;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
  if (numBytes < 0 || (!buffer && numBytes > 0))
    return kInvalidArgument;
  // A write after a seek past the end fills the gap with zeros: with size 4, mPos 6 and 3 bytes,
  // the data grows to 9 bytes and bytes 4 and 5 are 0.
  const size_t end = static_cast<size_t>(mPos) + static_cast<size_t>(numBytes);
  if (end > mData.size())
    mData.resize(end, 0);
  if (numBytes > 0)
    std::memcpy(mData.data() + mPos, buffer, static_cast<size_t>(numBytes));
  mPos += numBytes;
  if (numBytesWritten)
    *numBytesWritten = numBytes;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek(int64 pos, int32 mode, int64* result)
{
  int64 base = 0;
  if (mode == IBStream::kIBSeekCur)
    base = mPos;
  else if (mode == IBStream::kIBSeekEnd)
    base = static_cast<int64>(mData.size());
  else if (mode != IBStream::kIBSeekSet)
    return kInvalidArgument;
  // Only a negative target is refused, so positions beyond the end are allowed: on 10 bytes,
  // kIBSeekEnd with +5 gives 15, and with -20 it fails.
  if (base + pos < 0)
    return kInvalidArgument;
  mPos = base + pos;
  if (result)
    *result = mPos;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell(int64* pos)
{
  if (!pos)
    return kInvalidArgument;
  *pos = mPos;
  return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
  if (index < 0 || index >= mCount)
    return kInvalidArgument;
  sampleOffset = mOffsets[index];
  value = mValues[index];
  return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, Vst::ParamValue value, int32& index)
{
  // Points are kept in offset order; a point at an existing offset replaces it.
  int32 i = 0;
  // Stops at the first point whose offset is not below the new one: with offsets {0,32,64}, adding
  // 40 stops at i=2.
  while (i < mCount && mOffsets[i] < sampleOffset)
    ++i;
  if (i < mCount && mOffsets[i] == sampleOffset)
  {
    mValues[i] = value;
    index = i;
    return kResultOk;
  }
  // Replacing a value still works when the queue is full; only a new offset needs a free slot.
  if (mCount >= kMaxPoints)
    return kResultFalse;
  // Shifts the tail right to open slot i, so in the example above 64 moves to index 3.
  for (int32 j = mCount; j > i; --j)
  {
    mOffsets[j] = mOffsets[j - 1];
    mValues[j] = mValues[j - 1];
  }
  mOffsets[i] = sampleOffset;
  mValues[i] = value;
  ++mCount;
  index = i;
  return kResultOk;
}

bool ParameterChanges::Add(Vst::ParamID id, int32 sampleOffset, Vst::ParamValue value)
{
  int32 index = 0;
  // Fails when all 64 queues are taken or when the parameter's queue is full.
  Vst::IParamValueQueue* pQueue = addParameterData(id, index);
  int32 pointIndex = 0;
  return pQueue && pQueue->addPoint(sampleOffset, value, pointIndex) == kResultOk;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index)
{
  return index >= 0 && index < mCount ? &mQueues[index] : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const Vst::ParamID& id, int32& index)
{
  // A linear search by id keeps one queue per parameter, so repeated ids add to the same queue.
  for (int32 i = 0; i < mCount; ++i)
  {
    if (mQueues[i].getParameterId() == id)
    {
      index = i;
      return &mQueues[i];
    }
  }
  if (mCount >= kMaxQueues)
    return nullptr;
  // Clear only zeroes the count, so a reused slot must drop the points from the previous block.
  mQueues[mCount].Reset(id);
  index = mCount;
  return &mQueues[mCount++];
}

tresult PLUGIN_API HostApplication::getName(Vst::String128 name)
{
  if (!name)
    return kInvalidArgument;
  // The name is converted into the 128-element String128 buffer.
  str8ToStr16(name, mName.c_str(), 128);
  return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance(TUID, TUID, void** obj)
{
  if (obj)
    *obj = nullptr;
  return kResultFalse;
}

tresult PLUGIN_API ComponentHandler::queryInterface(const TUID _iid, void** obj)
{
  // HostObject answers only FUnknown and IComponentHandler, so IComponentHandler3 is handed out
  // here through a cast to that base.
  if (obj && FUnknownPrivate::iidEqual(_iid, Vst::IComponentHandler3::iid))
  {
    addRef();
    *obj = static_cast<Vst::IComponentHandler3*>(this);
    return kResultOk;
  }
  return HostObject::queryInterface(_iid, obj);
}

tresult PLUGIN_API ComponentHandler::beginEdit(Vst::ParamID id)
{
  // Gestures are stored in call order; begin and end carry the value 0.
  mEdits.push_back({'b', id, 0.});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(Vst::ParamID id, Vst::ParamValue valueNormalized)
{
  mEdits.push_back({'p', id, valueNormalized});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit(Vst::ParamID id)
{
  mEdits.push_back({'e', id, 0.});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent(int32 flags)
{
  // The flags are only recorded; nothing is restarted.
  mRestarts.push_back(flags);
  return kResultOk;
}

namespace {
// The host's "Reset to Default" of one parameter: sets the parameter's default through the controller.
// Reference counted, since the plug-in may take it out of the menu and keep it.
class ResetTarget final : public RefCountedObject<ResetTarget, Vst::IContextMenuTarget>
{
public:
  ResetTarget(Vst::IEditController* controller, Vst::ParamID id) : mController(controller), mId(id) {}

  tresult PLUGIN_API executeMenuItem(int32 tag) override
  {
    // Only this target's own tag is answered, and only when a controller was set.
    if (tag != ComponentHandler::kResetToDefaultTag || !mController)
      return kResultFalse;
    // The controller reports its parameter infos by index only, so every index is scanned for mId;
    // an unknown id returns kResultFalse.
    for (int32 i = 0; i < mController->getParameterCount(); ++i)
    {
      Vst::ParameterInfo info{};
      if (mController->getParameterInfo(i, info) == kResultOk && info.id == mId)
        return mController->setParamNormalized(mId, info.defaultNormalizedValue);
    }
    return kResultFalse;
  }

private:
  Vst::IEditController* mController;
  Vst::ParamID mId;
};
} // namespace

Vst::IContextMenu* PLUGIN_API ComponentHandler::createContextMenu(IPlugView*, const Vst::ParamID* paramID)
{
  // The menu is returned with its initial reference, which belongs to the caller.
  auto* menu = new ContextMenu(*this, paramID != nullptr, paramID ? *paramID : Vst::kNoParamId);
  if (paramID)
  {
    Vst::IContextMenuItem item{};
    str8ToStr16(item.name, "Reset to Default", 128);
    item.tag = kResetToDefaultTag;
    // The target starts with one reference and addItem takes a second; the release below leaves
    // only the menu's reference.
    auto* target = new ResetTarget(mController, *paramID);
    menu->addItem(item, target);
    target->release(); // the menu holds it now
  }
  return menu;
}

int ComponentHandler::Show(MenuShown menu)
{
  // Without a chooser the index is -1, so the menu is recorded and nothing runs.
  menu.chosen = mChooser ? mChooser(menu) : -1;
  mMenus.push_back(menu);
  return menu.chosen;
}

ContextMenu::ContextMenu(ComponentHandler& handler, bool forParam, Vst::ParamID id)
: mHandler(handler), mForParam(forParam), mId(id)
{}

ContextMenu::~ContextMenu()
{
  // Gives back the references that addItem took.
  for (auto& entry : mEntries)
  {
    if (entry.target)
      entry.target->release();
  }
}

tresult PLUGIN_API ContextMenu::getItem(int32 index, Item& item, Vst::IContextMenuTarget** target)
{
  if (index < 0 || index >= getItemCount())
    return kInvalidArgument;
  const Entry& entry = mEntries[static_cast<size_t>(index)];
  item = entry.item;
  // The returned target carries an extra reference, which the caller must release.
  if (target)
  {
    *target = entry.target;
    if (entry.target)
      entry.target->addRef();
  }
  return kResultOk;
}

tresult PLUGIN_API ContextMenu::addItem(const Item& item, Vst::IContextMenuTarget* target)
{
  if (target)
    target->addRef();
  mEntries.push_back({item, target});
  return kResultOk;
}

tresult PLUGIN_API ContextMenu::removeItem(const Item& item, Vst::IContextMenuTarget* target)
{
  for (auto it = mEntries.begin(); it != mEntries.end(); ++it)
  {
    // An entry matches on both tag and target pointer; only the first match is removed.
    if (it->item.tag == item.tag && it->target == target)
    {
      if (it->target)
        it->target->release();
      mEntries.erase(it);
      return kResultOk;
    }
  }
  return kResultFalse;
}

// Shows the items to the host's chooser and runs the chosen one; separators, group ends and disabled items
// cannot be chosen.
tresult PLUGIN_API ContextMenu::popup(UCoord x, UCoord y)
{
  ComponentHandler::MenuShown shown{mForParam, mId, x, y, {}, -1};
  for (const auto& entry : mEntries)
    shown.items.push_back(ToUtf8(entry.item.name));
  const int chosen = mHandler.Show(std::move(shown));
  // No choice, or an index out of range, returns kResultOk without running anything.
  if (chosen < 0 || chosen >= getItemCount())
    return kResultOk;
  const Entry& entry = mEntries[static_cast<size_t>(chosen)];
  const int32 unselectable = Item::kIsSeparator | Item::kIsDisabled;
  // Separator or disabled flags, or an entry without a target, refuse the choice.
  if ((entry.item.flags & unselectable) || !entry.target)
    return kResultFalse;
  return entry.target->executeMenuItem(entry.item.tag);
}

std::string ToUtf8(const char16* text)
{
  char8 buffer[512];
  // The conversion is bounded by the 512-byte buffer.
  str16ToStr8(buffer, text, sizeof(buffer));
  return buffer;
}

IPlugView* CreateEditorView(Vst::IEditController* controller, FIDString platformType, float contentScale,
                            ViewRect& size, std::string& error)
{
  if (!controller)
  {
    error = "no edit controller";
    return nullptr;
  }
  IPlugView* view = controller->createView(Vst::ViewType::kEditor);
  if (!view)
  {
    error = "the controller has no editor view";
    return nullptr;
  }
  // The checks run in order, and the first failure sets the message and falls through to the
  // release below; a contentScale of 0 or less skips scaling.
  if (view->isPlatformTypeSupported(platformType) != kResultTrue)
    error = std::string("the view does not embed in a window of type ") + platformType;
  else if (contentScale > 0.f && !SetViewContentScale(view, contentScale))
    error = "the view does not take a content scale";
  else if (view->getSize(&size) != kResultOk || size.getWidth() <= 0 || size.getHeight() <= 0)
    error = "the view reports no size";
  else
    return view;
  view->release();
  return nullptr;
}

bool SetViewContentScale(IPlugView* view, float factor)
{
  IPlugViewContentScaleSupport* pScale = nullptr;
  // A successful queryInterface hands out a reference, which is released after the call.
  if (!view ||
      view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&pScale)) != kResultOk ||
      !pScale)
    return false;
  // Only kResultTrue counts as accepting the factor.
  const bool taken = pScale->setContentScaleFactor(factor) == kResultTrue;
  pScale->release();
  return taken;
}

} // namespace kelvo::host
