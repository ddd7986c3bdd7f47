#pragma once

#include <string>

#include "base/error.h"

namespace launcher {

// True when `name` is found on PATH; false for every lookup failure.
bool Available(const std::string& name);

// Opens a new terminal window in `dir`, running `command` there when it is not empty, in the
// terminal program the user chose (empty: the system's usual one). Returns once the terminal is
// started; an error only when it could not be started.
base::Error OpenTerminal(const std::string& dir, const std::string& command,
                         const std::string& program);

// This platform's way of doing OpenTerminal (one implementation per platform, chosen in CMake).
// `command` is one of the program's own command names ("codex", "claude"), never outside text.
base::Error openTerminal(const std::string& dir, const std::string& command,
                         const std::string& program);

}  // namespace launcher
