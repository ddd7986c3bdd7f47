#pragma once

#include <string>

namespace model {

// The programs a row offers, looked up on the search path in a worker; empty: not found.
struct ToolPaths {
    std::string git;
    std::string codex;
    std::string claude;
};

// Looks them up the way the system check does (blocking: call it in a worker).
ToolPaths lookupTools();

}  // namespace model
