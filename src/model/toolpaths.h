#pragma once

#include <string>
#include <vector>

#include "systemcheck/systemcheck.h"

namespace model {

// The programs a row offers, looked up on the search path in a worker; empty: not found.
struct ToolPaths {
    std::string git;
    std::string codex;
    std::string claude;
};

// Looks them up the way the system check does (blocking: call it in a worker).
ToolPaths lookupTools();

// The same, read from the system check's results.
ToolPaths toolPathsOf(const std::vector<systemcheck::Result>& results);

}  // namespace model
