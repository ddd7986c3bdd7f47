// browseropen: hands a web address or a folder to the system's default handler.
// Named after its first use, the sign-in page in the browser; folders go the same way.
#pragma once

#include <string>

#include "base/error.h"

namespace browseropen {

// Hands a web address or a folder path, unchanged, to the system's default handler (browser or
// file manager). No command interpreter reads it, so "&", "^", "%" and blanks have no special
// meaning. Returns without waiting for the handler; an error only when the request is refused.
base::Error Open(const std::string& target);

// Windows: the payload of a request the shell refused, worded for the user in ui. Elsewhere
// the request is a started program, and its errors are base's.
struct Refused {
    enum class Reason {
        OutOfMemory,
        SharingViolation,
        NoAssociation,
        NotResponding,
        LibraryMissing,
        System
    };
    Reason reason = Reason::System;
    std::string systemText;        // Reason::System: the system's words, empty when it has none
    unsigned long systemCode = 0;  // Reason::System: the Win32 error code
};

}  // namespace browseropen
