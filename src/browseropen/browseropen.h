#pragma once

#include <string>

#include "base/error.h"

namespace browseropen {

// Hands a web address or a folder path, unchanged, to the system's default handler (browser or
// file manager). No command interpreter reads it, so "&", "^", "%" and blanks have no special
// meaning. Returns without waiting for the handler; an error only when the request is refused.
base::Error Open(const std::string& target);

}  // namespace browseropen
