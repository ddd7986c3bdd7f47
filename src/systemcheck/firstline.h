#pragma once

#include <string>
#include <string_view>

namespace systemcheck {

// The text before the first "\r" or "\n", trimmed with base::trimSpace. Output that
// starts with a line break gives an empty line.
std::string firstLine(std::string_view output);

}  // namespace systemcheck
