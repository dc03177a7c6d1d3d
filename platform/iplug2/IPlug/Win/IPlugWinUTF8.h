// Text between the framework's UTF-8 and the UTF-16 that Windows' wide-character functions take.
#pragma once

#include <string>

#include "IPlugPlatform.h"

BEGIN_IPLUG_NAMESPACE

/** UTF-16 of UTF-8 text; empty for null or invalid text. */
std::wstring UTF8ToUTF16(const char* utf8);
/** UTF-8 of UTF-16 text; empty for null or invalid text. */
std::string UTF16ToUTF8(const wchar_t* utf16);

END_IPLUG_NAMESPACE
