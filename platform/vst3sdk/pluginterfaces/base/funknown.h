// The root interface FUnknown, interface identifiers (TUID/FUID) and the result codes.
//
// An identifier is written as four 32-bit words (the 32 hexadecimal digits hosts show are those words in order);
// its 16 bytes in memory differ by system, as hosts on each system expect them:
// - Linux and macOS: each word most significant byte first.
// - Windows (COM GUID layout): the first word least significant byte first; the second word as two 16-bit halves,
//   upper half first, each least significant byte first; the third and fourth words most significant byte first.
// The result codes are the COM HRESULT values on Windows and small integers elsewhere.
// PLUGIN_API is __stdcall on Windows, which the x86-64 compilers ignore (that platform has one calling convention);
// elsewhere it is empty.
#pragma once

#include <cstring>

#include "ftypes.h"

#if defined(_WIN32)
  #define PLUGIN_API __stdcall
  #define SMTG_EXPORT_SYMBOL __declspec(dllexport)
#else
  #define PLUGIN_API
  #define SMTG_EXPORT_SYMBOL __attribute__((visibility("default")))
#endif

#define SMTG_UID_BYTE_(l, shift) static_cast<::Steinberg::int8>(((l) >> (shift)) & 0xFF)
#define SMTG_UID_WORD_MSB_FIRST_(l)                                                                                    \
  SMTG_UID_BYTE_(l, 24), SMTG_UID_BYTE_(l, 16), SMTG_UID_BYTE_(l, 8), SMTG_UID_BYTE_(l, 0)

/** The 16 bytes of an identifier given as four 32-bit words, in the system's layout (see above). */
#if defined(_WIN32)
  #define SMTG_INLINE_UID(l1, l2, l3, l4)                                                                              \
    {                                                                                                                  \
      SMTG_UID_BYTE_(l1, 0), SMTG_UID_BYTE_(l1, 8), SMTG_UID_BYTE_(l1, 16), SMTG_UID_BYTE_(l1, 24),                    \
        SMTG_UID_BYTE_(l2, 16), SMTG_UID_BYTE_(l2, 24), SMTG_UID_BYTE_(l2, 0), SMTG_UID_BYTE_(l2, 8),                  \
        SMTG_UID_WORD_MSB_FIRST_(l3), SMTG_UID_WORD_MSB_FIRST_(l4)                                                     \
    }
#else
  #define SMTG_INLINE_UID(l1, l2, l3, l4)                                                                              \
    {                                                                                                                  \
      SMTG_UID_WORD_MSB_FIRST_(l1), SMTG_UID_WORD_MSB_FIRST_(l2), SMTG_UID_WORD_MSB_FIRST_(l3),                        \
        SMTG_UID_WORD_MSB_FIRST_(l4)                                                                                   \
    }
#endif

namespace Steinberg {

typedef int8 TUID[16];

// Result codes.
#if defined(_WIN32)
enum : tresult
{
  kNoInterface = static_cast<tresult>(0x80004002u),
  kResultOk = 0,
  kResultTrue = kResultOk,
  kResultFalse = 1,
  kInvalidArgument = static_cast<tresult>(0x80070057u),
  kNotImplemented = static_cast<tresult>(0x80004001u),
  kInternalError = static_cast<tresult>(0x80004005u),
  kNotInitialized = static_cast<tresult>(0x8000FFFFu),
  kOutOfMemory = static_cast<tresult>(0x8007000Eu)
};
#else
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
#endif

/** Where each of an identifier's 16 bytes comes from: the bit position, within its word, of the byte stored at
 *  that place (byte i belongs to word i / 4). The same layout as SMTG_INLINE_UID. */
#if defined(_WIN32)
constexpr int kUidByteShift[16] = {0, 8, 16, 24, 16, 24, 0, 8, 24, 16, 8, 0, 24, 16, 8, 0};
#else
constexpr int kUidByteShift[16] = {24, 16, 8, 0, 24, 16, 8, 0, 24, 16, 8, 0, 24, 16, 8, 0};
#endif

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

/** A 16-byte class or interface identifier built from, and read back as, four 32-bit words; its string form is
 *  those words in order, so that an identifier made from the same words reads the same on every system. */
class FUID
{
public:
  FUID() : data{} {}
  FUID(uint32 l1, uint32 l2, uint32 l3, uint32 l4) { from4Int(l1, l2, l3, l4); }
  explicit FUID(const TUID uid) { std::memcpy(data, uid, sizeof(TUID)); }

  void from4Int(uint32 l1, uint32 l2, uint32 l3, uint32 l4)
  {
    const uint32 words[4] = {l1, l2, l3, l4};
    for (int i = 0; i < 16; ++i)
      data[i] = static_cast<int8>((words[i / 4] >> kUidByteShift[i]) & 0xFF);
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

  /** The four words as 32 upper-case hexadecimal digits, and a terminating zero (33 bytes). */
  void toString(char8* string) const
  {
    static const char hex[] = "0123456789ABCDEF";
    for (int w = 0; w < 4; ++w)
    {
      const uint32 v = word(w);
      for (int d = 0; d < 8; ++d)
        string[8 * w + d] = hex[(v >> (28 - 4 * d)) & 0xF];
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
    for (int b = 4 * w; b < 4 * w + 4; ++b)
      v |= static_cast<uint32>(static_cast<uint8>(data[b])) << kUidByteShift[b];
    return v;
  }

  TUID data;
};

static_assert(sizeof(FUID) == 16, "FUID is its 16 bytes");

} // namespace Steinberg
