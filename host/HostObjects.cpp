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
  const int64 available = std::max<int64>(0, static_cast<int64>(mData.size()) - mPos);
  const int32 n = static_cast<int32>(std::min<int64>(numBytes, available));
  if (n > 0)
    std::memcpy(buffer, mData.data() + mPos, static_cast<size_t>(n));
  mPos += n;
  if (numBytesRead)
    *numBytesRead = n;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
  if (numBytes < 0 || (!buffer && numBytes > 0))
    return kInvalidArgument;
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
  while (i < mCount && mOffsets[i] < sampleOffset)
    ++i;
  if (i < mCount && mOffsets[i] == sampleOffset)
  {
    mValues[i] = value;
    index = i;
    return kResultOk;
  }
  if (mCount >= kMaxPoints)
    return kResultFalse;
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
  mQueues[mCount].Reset(id);
  index = mCount;
  return &mQueues[mCount++];
}

tresult PLUGIN_API HostApplication::getName(Vst::String128 name)
{
  if (!name)
    return kInvalidArgument;
  str8ToStr16(name, mName.c_str(), 128);
  return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance(TUID, TUID, void** obj)
{
  if (obj)
    *obj = nullptr;
  return kResultFalse;
}

tresult PLUGIN_API ComponentHandler::beginEdit(Vst::ParamID id)
{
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
  mRestarts.push_back(flags);
  return kResultOk;
}

std::string ToUtf8(const char16* text)
{
  char8 buffer[512];
  str16ToStr8(buffer, text, sizeof(buffer));
  return buffer;
}

} // namespace kelvo::host
