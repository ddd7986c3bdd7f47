#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/process.h"
#include "base/result.h"
#include "launcher/lookpath.h"

namespace launcher {

// The terminal emulators tried, in order, when no terminal program is set.
extern const std::vector<std::string> kLinuxTerminals;

// Linux: an empty setting takes the first of kLinuxTerminals found on PATH, with that
// emulator's own options for the working folder and the command. A named program that is one
// of those emulators gets the same options; any other is started without arguments. Every
// form also starts in `dir`. A prompt follows the command as its one argument; with a prompt the
// empty setting passes over emulators that take the command as a single word, and a named one of
// those is an error. An error too when no emulator is found.
base::Result<base::Command> linuxTerminalCommand(const std::string& dir, const std::string& command,
                                                 const std::string& program,
                                                 const LookPath& lookPath,
                                                 const std::string& prompt = {});

// True for the settings that run a command: empty, or one of the emulators above that takes the
// command's arguments.
bool linuxStartsCommands(const std::string& program);

// macOS: `open -a` hands the folder to Terminal (or the named application), which opens a
// window there. The command is not passed: a Terminal window cannot be told to run one without
// a script.
base::Command macTerminalCommand(const std::string& dir, const std::string& program);

}  // namespace launcher
