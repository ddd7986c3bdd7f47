/*
 * Binds the Windows terminal forms to the process's real PATH lookup; the forms themselves take
 * any LookPath and hold all the rules.
 */
#include "base/process.h"
#include "launcher/launcher.h"
#include "launcher/windowsforms.h"

namespace launcher {

base::Result<base::Command> terminalCommand(const std::string& dir, const std::string& toolPath,
                                            const std::string& program, const std::string& prompt) {
    return windowsTerminalCommand(dir, toolPath, program, base::lookPath, prompt);
}

bool startsCommands(const std::string& program) {
    return windowsStartsCommands(program);
}

}  // namespace launcher
