/*
 * Converts text between UTF-8 and UTF-16 in two calls each: the first measures the length
 * including the terminator, the second fills a string of that size, which is then trimmed.
 */
#include "IPlugWinUTF8.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

BEGIN_IPLUG_NAMESPACE

std::wstring UTF8ToUTF16(const char* utf8)
{
  if (!utf8 || !*utf8)
    return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
  // n counts the terminator, and 0 means failure, including invalid UTF-8 under
  // MB_ERR_INVALID_CHARS.
  if (n <= 1)
    return std::wstring();
  std::wstring utf16(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, &utf16[0], n);
  utf16.resize(static_cast<size_t>(n - 1)); // without the terminating zero
  return utf16;
}

std::string UTF16ToUTF8(const wchar_t* utf16)
{
  if (!utf16 || !*utf16)
    return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, utf16, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1)
    return std::string();
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16, -1, &utf8[0], n, nullptr, nullptr);
  utf8.resize(static_cast<size_t>(n - 1));
  return utf8;
}

END_IPLUG_NAMESPACE
