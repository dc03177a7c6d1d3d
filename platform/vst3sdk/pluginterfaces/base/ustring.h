// Conversions between 8-bit (UTF-8) text and the UTF-16 strings of the interface.
#pragma once

#include "ftypes.h"

namespace Steinberg {

/** Copies UTF-8 text into a UTF-16 buffer of dstSize units, always terminating it. Returns the units written. */
int32 str8ToStr16(char16* dst, const char8* src, int32 dstSize);

/** Copies UTF-16 text into a UTF-8 buffer of dstSize bytes, always terminating it; never splits a character. */
int32 str16ToStr8(char8* dst, const char16* src, int32 dstSize);

/** Number of UTF-16 units before the terminating zero. */
int32 strlen16(const char16* str);

} // namespace Steinberg
