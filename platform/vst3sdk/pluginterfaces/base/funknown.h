// The root interface FUnknown, interface identifiers (TUID/FUID) and the result codes.
//
// On Linux and macOS the 16 bytes of an identifier are its four 32-bit words, each most significant byte
// first; only Windows builds use the COM GUID byte order, which this layer does not target.
// Methods use the platform's default calling convention (PLUGIN_API is empty outside 32-bit Windows).
#pragma once

#include <cstring>

#include "ftypes.h"

#define PLUGIN_API
#define SMTG_EXPORT_SYMBOL __attribute__((visibility("default")))

#define SMTG_UID_WORD_BYTES_(l)                                                                                        \
  static_cast<::Steinberg::int8>(((l) >> 24) & 0xFF), static_cast<::Steinberg::int8>(((l) >> 16) & 0xFF),              \
    static_cast<::Steinberg::int8>(((l) >> 8) & 0xFF), static_cast<::Steinberg::int8>((l)&0xFF)

/** The 16 bytes of an identifier given as four 32-bit words. */
#define SMTG_INLINE_UID(l1, l2, l3, l4)                                                                                \
  {                                                                                                                    \
    SMTG_UID_WORD_BYTES_(l1), SMTG_UID_WORD_BYTES_(l2), SMTG_UID_WORD_BYTES_(l3), SMTG_UID_WORD_BYTES_(l4)             \
  }

namespace Steinberg {

typedef int8 TUID[16];

// Result codes (non-COM values, as used on Linux and macOS).
enum : tresult
{
  kNoInterface = -1,
  kResultOk = 0,
  kResultTrue = kResultOk,
  kResultFalse = 1,
  kInvalidArgument = 2,
  kNotImplemented = 3,
  kInternalError = 4,
  kNotInitialized = 5,
  kOutOfMemory = 6
};

namespace FUnknownPrivate {
inline bool iidEqual(const void* iid1, const void* iid2) { return std::memcmp(iid1, iid2, sizeof(TUID)) == 0; }
} // namespace FUnknownPrivate

/** The base of every interface: reference counting and interface queries. */
class FUnknown
{
public:
  virtual tresult PLUGIN_API queryInterface(const TUID _iid, void** obj) = 0;
  virtual uint32 PLUGIN_API addRef() = 0;
  virtual uint32 PLUGIN_API release() = 0;

  static constexpr TUID iid = SMTG_INLINE_UID(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
};

/** A 16-byte class or interface identifier built from, and read back as, four 32-bit words. */
class FUID
{
public:
  FUID() : data{} {}
  FUID(uint32 l1, uint32 l2, uint32 l3, uint32 l4) { from4Int(l1, l2, l3, l4); }
  explicit FUID(const TUID uid) { std::memcpy(data, uid, sizeof(TUID)); }

  void from4Int(uint32 l1, uint32 l2, uint32 l3, uint32 l4)
  {
    const uint32 words[4] = {l1, l2, l3, l4};
    for (int w = 0; w < 4; ++w)
      for (int b = 0; b < 4; ++b)
        data[4 * w + b] = static_cast<int8>((words[w] >> (24 - 8 * b)) & 0xFF);
  }

  uint32 getLong1() const { return word(0); }
  uint32 getLong2() const { return word(1); }
  uint32 getLong3() const { return word(2); }
  uint32 getLong4() const { return word(3); }

  bool isValid() const
  {
    static const TUID nil = {};
    return std::memcmp(data, nil, sizeof(TUID)) != 0;
  }

  void toTUID(TUID result) const { std::memcpy(result, data, sizeof(TUID)); }
  const TUID& toTUID() const { return data; }

  /** 32 upper-case hexadecimal digits and a terminating zero (33 bytes). */
  void toString(char8* string) const
  {
    static const char hex[] = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i)
    {
      const uint8 b = static_cast<uint8>(data[i]);
      string[2 * i] = hex[b >> 4];
      string[2 * i + 1] = hex[b & 0xF];
    }
    string[32] = '\0';
  }

  bool operator==(const FUID& other) const { return FUnknownPrivate::iidEqual(data, other.data); }
  bool operator!=(const FUID& other) const { return !(*this == other); }
  operator FIDString() const { return data; }

private:
  uint32 word(int w) const
  {
    uint32 v = 0;
    for (int b = 0; b < 4; ++b)
      v = (v << 8) | static_cast<uint8>(data[4 * w + b]);
    return v;
  }

  TUID data;
};

static_assert(sizeof(FUID) == 16, "FUID is its 16 bytes");

} // namespace Steinberg
