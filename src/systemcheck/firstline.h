#pragma once

#include <string>
#include <string_view>

namespace systemcheck {

// The text before the first "\r" or "\n", with white space trimmed at both ends. Output that
// starts with a line break gives an empty line.
std::string firstLine(std::string_view output);

// The text without white space at both ends: ASCII white space and the other Unicode spaces
// (NEL, no-break space, the U+2000 block, line and paragraph separators, …) written in UTF-8.
// Other bytes, valid UTF-8 or not, are kept as they are.
std::string trimSpace(std::string_view text);

}  // namespace systemcheck
