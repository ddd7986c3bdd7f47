/*
 * Builds the Linux terminal command with base::lookPath as its search and starts it detached; a
 * failed build starts nothing.
 */
#include "base/process.h"
#include "launcher/launcher.h"
#include "launcher/unixforms.h"

namespace launcher {

base::Error openTerminal(const std::string& dir, const std::string& toolPath,
                         const std::string& program) {
    auto cmd = linuxTerminalCommand(dir, toolPath, program, base::lookPath);
    if (!cmd) return cmd.error();
    return base::startDetached(cmd.value());
}

}  // namespace launcher
