// A small growable C string in the shape of the framework's WDL_String.
// The buffer grows in steps of 128 bytes and is freed with the object.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

class WDL_String
{
public:
  WDL_String() = default;
  explicit WDL_String(const char* str) { Set(str); }
  WDL_String(const WDL_String& other) { Set(other.Get()); }
  WDL_String& operator=(const WDL_String& other)
  {
    if (this != &other)
      Set(other.Get());
    return *this;
  }
  ~WDL_String() { std::free(mBuf); }

  const char* Get() const { return mBuf ? mBuf : ""; }
  int GetLength() const { return mLength; }

  void Set(const char* str, int maxLen = 0)
  {
    if (!str)
      str = "";
    const int len = Length(str, maxLen);
    Reserve(len + 1);
    std::memmove(mBuf, str, static_cast<size_t>(len));
    mBuf[len] = 0;
    mLength = len;
  }

  void Append(const char* str, int maxLen = 0)
  {
    if (!str)
      return;
    const int len = Length(str, maxLen);
    Reserve(mLength + len + 1);
    std::memcpy(mBuf + mLength, str, static_cast<size_t>(len));
    mLength += len;
    mBuf[mLength] = 0;
  }

  void SetFormatted(int maxLen, const char* fmt, ...)
  {
    Set("");
    va_list args;
    va_start(args, fmt);
    AppendV(maxLen, fmt, args);
    va_end(args);
  }

  void AppendFormatted(int maxLen, const char* fmt, ...)
  {
    va_list args;
    va_start(args, fmt);
    AppendV(maxLen, fmt, args);
    va_end(args);
  }

  void Clear() { Set(""); }

private:
  static constexpr int kGranularity = 128;

  // The length of str, reading at most maxLen bytes when maxLen > 0: the source need not be terminated within them.
  static int Length(const char* str, int maxLen)
  {
    if (maxLen <= 0)
      return static_cast<int>(std::strlen(str));
    int len = 0;
    while (len < maxLen && str[len])
      ++len;
    return len;
  }

  void AppendV(int maxLen, const char* fmt, va_list args)
  {
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (needed <= 0)
      return;
    int len = needed;
    if (maxLen > 0 && len > maxLen)
      len = maxLen;
    Reserve(mLength + len + 1);
    // vsnprintf writes at most len characters plus the terminator.
    std::vsnprintf(mBuf + mLength, static_cast<size_t>(len) + 1, fmt, args);
    mLength += len;
  }

  void Reserve(int bytes)
  {
    if (bytes <= mCapacity)
      return;
    const int newCap = ((bytes + kGranularity - 1) / kGranularity) * kGranularity;
    char* p = static_cast<char*>(std::realloc(mBuf, static_cast<size_t>(newCap)));
    if (!p)
      std::abort();
    if (!mBuf)
      p[0] = 0;
    mBuf = p;
    mCapacity = newCap;
  }

  char* mBuf = nullptr;
  int mLength = 0;
  int mCapacity = 0;
};
