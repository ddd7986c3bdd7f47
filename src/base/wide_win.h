#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace base {

// UTF-8 ↔ UTF-16 at the boundary to Win32. Invalid input becomes U+FFFD rather than an error:
// the strings come from our own callers and from Windows itself.
std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view utf16);

// The system's text for a Win32 error code, without the trailing line break; empty when the
// system has none.
std::string systemMessage(DWORD code);
// The same, or "error <code>" when the system has no text (for the log and technical messages).
std::string systemErrorText(DWORD code);

}  // namespace base
