/*
 * Cuts output at its first line break; without one, npos keeps it all.
 */
#include "systemcheck/firstline.h"

#include "base/trim.h"

namespace systemcheck {

std::string firstLine(std::string_view output) {
    return base::trimSpace(output.substr(0, output.find_first_of("\r\n")));
}

}  // namespace systemcheck
