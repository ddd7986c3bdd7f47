#pragma once

#include <string>

#include "base/error.h"
#include "model/project.h"

namespace model {

// "clone", "sync", "resolve" for the support log.
const char* operationName(Operation op);

// One log line for an operation's end: the project, how it ended and, for a failure, the
// error with git's output.
void logOutcome(Operation op, const std::string& slug, Outcome outcome, const base::Error& err);

}  // namespace model
