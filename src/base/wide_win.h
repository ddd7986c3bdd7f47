#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace base {

// UTF-8 ↔ UTF-16 at the boundary to Win32. Invalid input becomes U+FFFD rather than an error:
// the strings come from our own callers and from Windows itself.
std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view utf16);

// The system's text for a Win32 error code, without the trailing line break.
std::string systemErrorText(DWORD code);

}  // namespace base
