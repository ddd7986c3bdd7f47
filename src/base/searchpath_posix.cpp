#include <cstdlib>

#include "base/searchpath.h"

namespace base {

// Nothing to rebuild here: an installation on these systems does not announce new folders.
std::string searchPath() {
    const char* path = std::getenv("PATH");
    return path ? path : "";
}

void refreshSearchPath() {}

}  // namespace base
