// A text value passed between host and plug-in (parameter ids, names, value strings).
#pragma once

#include <cstdint>
#include <string>

class AAX_CString
{
public:
  AAX_CString() = default;
  explicit AAX_CString(const char* inString) : mString(inString ? inString : "") {}

  const char* Get() const { return mString.c_str(); }
  void Set(const char* inString) { mString = inString ? inString : ""; }
  uint32_t Length() const { return static_cast<uint32_t>(mString.size()); }
  /** Keeps at most inLength characters. */
  void Truncate(uint32_t inLength)
  {
    if (inLength < mString.size())
      mString.resize(inLength);
  }
  bool operator==(const char* inOther) const { return inOther && mString == inOther; }

private:
  std::string mString;
};
