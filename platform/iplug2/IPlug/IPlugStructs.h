// Framework records: the byte chunk, the configuration record, buses and channel data, preset slots.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "IPlugConstants.h"
#include "IPlugUtilities.h"
#include "wdlstring.h"

BEGIN_IPLUG_NAMESPACE

/** A growable block of bytes holding little-endian values.
 *  Storage grows in steps of 4096 bytes; Size() is always the exact size of the data. */
class IByteChunk
{
public:
  static constexpr int kGranularity = 4096;

  /** Appends a value in little-endian byte order; returns the new size. */
  template <class T>
  int Put(const T* pVal)
  {
    static_assert(std::is_arithmetic<T>::value, "Put takes arithmetic values");
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, pVal, sizeof(T));
    if (!kHostLittleEndian)
      ReverseBytes(bytes, sizeof(T));
    return PutBytes(bytes, static_cast<int>(sizeof(T)));
  }

  /** Reads a value at startPos; returns the position after it, or -1 when the chunk is too short. */
  template <class T>
  int Get(T* pDst, int startPos) const
  {
    static_assert(std::is_arithmetic<T>::value, "Get takes arithmetic values");
    uint8_t bytes[sizeof(T)];
    const int pos = GetBytes(bytes, static_cast<int>(sizeof(T)), startPos);
    if (pos < 0)
      return -1;
    if (!kHostLittleEndian)
      ReverseBytes(bytes, sizeof(T));
    std::memcpy(pDst, bytes, sizeof(T));
    return pos;
  }

  int PutBytes(const void* pSrc, int nBytes)
  {
    if (nBytes <= 0)
      return Size();
    const int n = Size();
    Resize(n + nBytes);
    std::memcpy(mBytes.data() + n, pSrc, static_cast<size_t>(nBytes));
    return Size();
  }

  int GetBytes(void* pDst, int nBytesToCopy, int startPos) const
  {
    if (startPos < 0 || nBytesToCopy < 0 || static_cast<int64_t>(startPos) + nBytesToCopy > Size())
      return -1;
    std::memcpy(pDst, mBytes.data() + startPos, static_cast<size_t>(nBytesToCopy));
    return startPos + nBytesToCopy;
  }

  /** Appends a string as a 32-bit length followed by its bytes. */
  int PutStr(const char* str)
  {
    const int32_t len = static_cast<int32_t>(std::strlen(str));
    Put(&len);
    return PutBytes(str, len);
  }

  int GetStr(WDL_String& str, int startPos) const
  {
    int32_t len = 0;
    const int strStartPos = Get(&len, startPos);
    if (strStartPos < 0 || len < 0 || static_cast<int64_t>(strStartPos) + len > Size())
      return -1;
    // The stored bytes carry no terminator; an empty string reads none of the bytes after its length.
    if (len == 0)
      str.Set("");
    else
      str.Set(reinterpret_cast<const char*>(mBytes.data() + strStartPos), len);
    return strStartPos + len;
  }

  int PutChunk(const IByteChunk* pRHS) { return PutBytes(pRHS->GetData(), pRHS->Size()); }

  void Clear() { mBytes.clear(); }

  int Size() const { return static_cast<int>(mBytes.size()); }

  /** Sets the size; new bytes are zero. Capacity grows in whole steps of kGranularity. */
  int Resize(int newSize)
  {
    if (newSize < 0)
      newSize = 0;
    const size_t want = static_cast<size_t>(newSize);
    if (want > mBytes.capacity())
      mBytes.reserve(((want + kGranularity - 1) / kGranularity) * kGranularity);
    mBytes.resize(want, 0);
    return Size();
  }

  size_t Capacity() const { return mBytes.capacity(); }

  uint8_t* GetData() { return mBytes.data(); }
  const uint8_t* GetData() const { return mBytes.data(); }

  bool IsEqual(const IByteChunk& other) const { return mBytes == other.mBytes; }

private:
  static constexpr bool kHostLittleEndian =
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    false;
#else
    true;
#endif

  static void ReverseBytes(uint8_t* p, size_t n)
  {
    for (size_t i = 0; i < n / 2; ++i)
    {
      const uint8_t t = p[i];
      p[i] = p[n - 1 - i];
      p[n - 1 - i] = t;
    }
  }

  std::vector<uint8_t> mBytes;
};

/** What the format layer knows about the instance it creates. Nothing the framework reads today. */
struct InstanceInfo
{};

/** The plug-in's identity and configuration, handed to the base-class constructor. */
struct Config
{
  int nParams;
  int nPresets;
  const char* channelIOStr;
  const char* pluginName;
  const char* productName;
  const char* mfrName;
  int vendorVersion;
  int uniqueID;
  int mfrID;
  int latency;
  bool plugDoesMidiIn;
  bool plugDoesMidiOut;
  bool plugDoesMPE;
  bool plugDoesChunks;
  int plugType;
  bool plugHasUI;
  int plugWidth;
  int plugHeight;
  int plugMinWidth;
  int plugMaxWidth;
  int plugMinHeight;
  int plugMaxHeight;
  bool plugHostResize;
  const char* bundleID;

  Config(int nParams_, int nPresets_, const char* channelIOStr_, const char* pluginName_, const char* productName_,
         const char* mfrName_, int vendorVersion_, int uniqueID_, int mfrID_, int latency_, bool plugDoesMidiIn_,
         bool plugDoesMidiOut_, bool plugDoesMPE_, bool plugDoesChunks_, int plugType_, bool plugHasUI_, int plugWidth_,
         int plugHeight_, int plugMinWidth_, int plugMaxWidth_, int plugMinHeight_, int plugMaxHeight_,
         bool plugHostResize_, const char* bundleID_)
  : nParams(nParams_), nPresets(nPresets_), channelIOStr(channelIOStr_), pluginName(pluginName_),
    productName(productName_), mfrName(mfrName_), vendorVersion(vendorVersion_), uniqueID(uniqueID_), mfrID(mfrID_),
    latency(latency_), plugDoesMidiIn(plugDoesMidiIn_), plugDoesMidiOut(plugDoesMidiOut_), plugDoesMPE(plugDoesMPE_),
    plugDoesChunks(plugDoesChunks_), plugType(plugType_), plugHasUI(plugHasUI_), plugWidth(plugWidth_),
    plugHeight(plugHeight_), plugMinWidth(plugMinWidth_), plugMaxWidth(plugMaxWidth_), plugMinHeight(plugMinHeight_),
    plugMaxHeight(plugMaxHeight_), plugHostResize(plugHostResize_), bundleID(bundleID_)
  {}
};

/** One bus of a channel configuration. */
struct IBusInfo
{
  ERoute mDirection;
  int mNChans;
  WDL_String mLabel;

  IBusInfo(ERoute direction, int nChans) : mDirection(direction), mNChans(nChans)
  {
    mLabel.Set(direction == kInput ? "Input" : "Output");
  }
};

/** One channel configuration: the input and output buses of e.g. "2-2". */
struct IOConfig
{
  std::vector<IBusInfo> mBusInfo[2];

  void AddBusInfo(ERoute direction, int nChans) { mBusInfo[direction].emplace_back(direction, nChans); }

  const IBusInfo* GetBusInfo(ERoute direction, int index) const
  {
    if (index < 0 || index >= NBuses(direction))
      return nullptr;
    return &mBusInfo[direction][static_cast<size_t>(index)];
  }

  int NChansOnBusSAFE(ERoute direction, int index) const
  {
    const IBusInfo* pBus = GetBusInfo(direction, index);
    return pBus ? pBus->mNChans : 0;
  }

  int NBuses(ERoute direction) const { return static_cast<int>(mBusInfo[direction].size()); }

  int GetTotalNChannels(ERoute direction) const
  {
    int total = 0;
    for (const auto& bus : mBusInfo[direction])
      total += bus.mNChans;
    return total;
  }
};

/** Per-channel state kept by the processor: connection flag (read on the audio thread) and label. */
struct IChannelData
{
  std::atomic<bool> mConnected{false};
  WDL_String mLabel;
};

/** A preset slot: in-use flag, name and the chunk of parameter values. */
struct IPreset
{
  bool mInitialized = false;
  char mName[MAX_PRESET_NAME_LEN];
  IByteChunk mChunk;

  IPreset() { CopyCString(mName, "empty", MAX_PRESET_NAME_LEN); }
};

END_IPLUG_NAMESPACE

BEGIN_IPLUG_NAMESPACE

/** A parameter index with a value, as handed between threads (e.g. host updates queued for the editor). */
struct ParamTuple
{
  int idx = -1;
  double value = 0.0;
};

END_IPLUG_NAMESPACE
