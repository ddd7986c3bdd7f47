#pragma once

#include <string>
#include <string_view>

namespace base {

// The text without white space at both ends: ASCII white space and the other Unicode spaces
// (NEL, no-break space, the U+2000 block, line and paragraph separators, …) written in UTF-8.
// Other bytes, valid UTF-8 or not, are kept as they are; line breaks inside stay.
std::string trimSpace(std::string_view text);

}  // namespace base
