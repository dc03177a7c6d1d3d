/*
 * Converts between UTF-8 and UTF-16 strings and counts UTF-16 units. Both converters write at most
 * dstSize units including a terminator and stop at the first character that would not fit. They
 * always terminate a usable buffer and return the count written, without the terminator. A null
 * source converts as an empty string.
 */
#include "pluginterfaces/base/ustring.h"

namespace Steinberg {

namespace {
// Decodes one UTF-8 sequence at *pp; invalid bytes decode as U+FFFD.
uint32 DecodeUtf8(const unsigned char*& p)
{
  const uint32 c = *p++;
  if (c < 0x80)
    return c;
  int extra = 0;
  uint32 cp = 0;
  if ((c & 0xE0) == 0xC0)
  {
    extra = 1;
    cp = c & 0x1F;
  }
  else if ((c & 0xF0) == 0xE0)
  {
    extra = 2;
    cp = c & 0x0F;
  }
  else if ((c & 0xF8) == 0xF0)
  {
    extra = 3;
    cp = c & 0x07;
  }
  else
    return 0xFFFD;
  for (int i = 0; i < extra; ++i)
  {
    // A bad continuation byte, including the terminator, is left unread, so the caller's loop sees
    // it next and stops there instead of reading past the end.
    if ((*p & 0xC0) != 0x80)
      return 0xFFFD;
    cp = (cp << 6) | (*p++ & 0x3F);
  }
  return cp > 0x10FFFF ? 0xFFFD : cp;
}
} // namespace

int32 str8ToStr16(char16* dst, const char8* src, int32 dstSize)
{
  if (!dst || dstSize <= 0)
    return 0;
  int32 n = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(src ? src : "");
  while (*p)
  {
    const uint32 cp = DecodeUtf8(p);
    // Code points above U+FFFF become a surrogate pair: U+1F600 gives 0xD83D and 0xDE00. Both
    // units must fit, so a pair is never split.
    if (cp >= 0x10000)
    {
      if (n + 2 > dstSize - 1)
        break;
      dst[n++] = static_cast<char16>(0xD800 + ((cp - 0x10000) >> 10));
      dst[n++] = static_cast<char16>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
    else
    {
      if (n + 1 > dstSize - 1)
        break;
      dst[n++] = static_cast<char16>(cp);
    }
  }
  dst[n] = 0;
  return n;
}

int32 str16ToStr8(char8* dst, const char16* src, int32 dstSize)
{
  if (!dst || dstSize <= 0)
    return 0;
  int32 n = 0;
  for (const char16* p = src; p && *p; ++p)
  {
    uint32 cp = *p;
    // A high surrogate followed by a low one joins into one code point before encoding. 0xE9 alone
    // encodes as 0xC3 0xA9.
    if (cp >= 0xD800 && cp < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000)
    {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint32>(p[1]) - 0xDC00);
      ++p;
    }
    char8 bytes[4];
    int len = 0;
    if (cp < 0x80)
      bytes[len++] = static_cast<char8>(cp);
    else if (cp < 0x800)
    {
      bytes[len++] = static_cast<char8>(0xC0 | (cp >> 6));
      bytes[len++] = static_cast<char8>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
      bytes[len++] = static_cast<char8>(0xE0 | (cp >> 12));
      bytes[len++] = static_cast<char8>(0x80 | ((cp >> 6) & 0x3F));
      bytes[len++] = static_cast<char8>(0x80 | (cp & 0x3F));
    }
    else
    {
      bytes[len++] = static_cast<char8>(0xF0 | (cp >> 18));
      bytes[len++] = static_cast<char8>(0x80 | ((cp >> 12) & 0x3F));
      bytes[len++] = static_cast<char8>(0x80 | ((cp >> 6) & 0x3F));
      bytes[len++] = static_cast<char8>(0x80 | (cp & 0x3F));
    }
    if (n + len > dstSize - 1)
      break;
    for (int i = 0; i < len; ++i)
      dst[n++] = bytes[i];
  }
  dst[n] = '\0';
  return n;
}

int32 strlen16(const char16* str)
{
  int32 n = 0;
  while (str && str[n])
    ++n;
  return n;
}

} // namespace Steinberg
