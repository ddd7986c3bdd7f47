#pragma once

// The per-platform halves of process.h: they get the program already looked up on PATH.

#include <string>

#include "base/process.h"

namespace base::platform {

RunOutput runProgram(const Context& ctx, const std::string& path, const Command& cmd);
Error startProgram(const std::string& path, const Command& cmd);

// The texts both platforms use.
Error startFailed(const std::string& reason);
Error exitedWith(long long status);

}  // namespace base::platform
