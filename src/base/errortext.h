#pragma once

#include <string>
#include <system_error>

namespace base {

// The text of an error code as UTF-8, in the system's language: on Windows Windows' own text
// (FormatMessageW), not the C runtime's English or ANSI one; elsewhere the code's message.
std::string errorText(const std::error_code& ec);

}  // namespace base
