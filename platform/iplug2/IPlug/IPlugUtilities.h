// Small helpers used across the framework.
#pragma once

#include <cmath>
#include <cstring>

#include "IPlugPlatform.h"

BEGIN_IPLUG_NAMESPACE

template <typename T>
inline T Clip(T x, T lo, T hi)
{
  return x < lo ? lo : (x > hi ? hi : x);
}

inline bool CStringHasContents(const char* str) { return str && str[0] != '\0'; }

/** Copies at most n - 1 characters and always terminates. */
inline void CopyCString(char* dst, const char* src, size_t n)
{
  if (!n)
    return;
  std::strncpy(dst, src ? src : "", n - 1);
  dst[n - 1] = '\0';
}

/** Packs four characters into a 32-bit code, the first character in the most significant byte. */
constexpr int FourCC(const char (&s)[5])
{
  return static_cast<int>((static_cast<unsigned>(static_cast<unsigned char>(s[0])) << 24) |
                          (static_cast<unsigned>(static_cast<unsigned char>(s[1])) << 16) |
                          (static_cast<unsigned>(static_cast<unsigned char>(s[2])) << 8) |
                          static_cast<unsigned>(static_cast<unsigned char>(s[3])));
}

END_IPLUG_NAMESPACE
