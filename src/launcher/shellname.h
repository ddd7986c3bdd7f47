#pragma once

#include <string>
#include <string_view>

namespace launcher {

// The terminal program setting reduced to what selects the terminal form: the last path element
// ("\" and "/" separate, trailing separators and a drive prefix ignored), without its
// extension, in lower case. "C:\Program Files\PowerShell\7\pwsh.exe" → "pwsh"; "" → "".
std::string shellName(std::string_view program);

// s between two double quotes, nothing inside escaped.
std::string quote(std::string_view s);

}  // namespace launcher
