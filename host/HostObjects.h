// Objects a VST3 host hands to a plug-in: a memory stream for state, the parameter changes of a block,
// an empty event list, the host application context and a component handler that records what the
// plug-in asks of the host. They are owned by the host code: reference counting is honoured but never
// deletes them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace kelvo::host {

/** FUnknown for an object that implements one interface and is owned by the host code. */
template <class Interface>
class HostObject : public Interface
{
public:
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID _iid, void** obj) override
  {
    if (!obj)
      return Steinberg::kInvalidArgument;
    if (Steinberg::FUnknownPrivate::iidEqual(_iid, Steinberg::FUnknown::iid) ||
        Steinberg::FUnknownPrivate::iidEqual(_iid, Interface::iid))
    {
      addRef();
      *obj = static_cast<Interface*>(this);
      return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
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
  Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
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
  Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32, Steinberg::Vst::Event&) override { return Steinberg::kResultFalse; }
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

/** Records the plug-in's edit gestures and restart requests. Called on the plug-in's threads. */
class ComponentHandler : public HostObject<Steinberg::Vst::IComponentHandler>
{
public:
  struct Edit
  {
    char kind; // 'b'egin, 'p'erform, 'e'nd
    Steinberg::Vst::ParamID id;
    Steinberg::Vst::ParamValue value;
  };

  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue valueNormalized) override;
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

  const std::vector<Steinberg::int32>& Restarts() const { return mRestarts; }
  const std::vector<Edit>& Edits() const { return mEdits; }
  void Clear()
  {
    mRestarts.clear();
    mEdits.clear();
  }

private:
  std::vector<Steinberg::int32> mRestarts;
  std::vector<Edit> mEdits;
};

/** UTF-16 interface text as UTF-8. */
std::string ToUtf8(const Steinberg::char16* text);

} // namespace kelvo::host
