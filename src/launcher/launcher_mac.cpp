#include "base/process.h"
#include "launcher/launcher.h"
#include "launcher/unixforms.h"

namespace launcher {

base::Result<base::Command> terminalCommand(const std::string& dir, const std::string&,
                                            const std::string& program, const std::string&) {
    return macTerminalCommand(dir, program);
}

// A Terminal window cannot be told to run a command.
bool startsCommands(const std::string&) {
    return false;
}

}  // namespace launcher
