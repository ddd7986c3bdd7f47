#pragma once

#include <string>

#include "base/error.h"

namespace launcher {

// True when `name` is found on the search path; false for every lookup failure.
bool Available(const std::string& name);

// Opens a new terminal window in `dir`, running `command` there when it is not empty, in the
// terminal program the user chose (empty: the system's usual one). The command is looked up on
// the search path and started by its full path. Returns once the terminal is started; an error
// when it could not be started or the command is not found.
base::Error OpenTerminal(const std::string& dir, const std::string& command,
                         const std::string& program);

// The same for a caller that already looked the command up (in a worker): `toolPath` is its
// full path, empty when there is no command.
base::Error OpenTerminal(const std::string& dir, const std::string& command,
                         const std::string& program, const std::string& toolPath);

// This platform's way of doing OpenTerminal (one implementation per platform, chosen in CMake).
// `toolPath` is the full path of one of the program's own commands ("codex", "claude"), never
// outside text; empty for a plain terminal.
base::Error openTerminal(const std::string& dir, const std::string& toolPath,
                         const std::string& program);

}  // namespace launcher
