// Basic integer, character and result types of the VST3 binary interface (Linux x86_64 widths).
#pragma once

#include <cstdint>

namespace Steinberg {

typedef char int8;
typedef uint8_t uint8;
typedef unsigned char uchar;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef long long int64;
typedef unsigned long long uint64;
typedef int64 TSize;
typedef int32 tresult;
typedef uintptr_t TPtrInt;
typedef uint8 TBool;

typedef char char8;
typedef char16_t char16;

typedef const char8* FIDString;
typedef int32 UCoord;

static constexpr int32 kMaxInt32 = INT32_MAX;
static constexpr int32 kMinInt32 = INT32_MIN;

static_assert(sizeof(int64) == 8 && sizeof(uint64) == 8, "64-bit integers");
static_assert(sizeof(char16) == 2, "UTF-16 code units");

} // namespace Steinberg
