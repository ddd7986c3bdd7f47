#include "base/process.h"
#include "launcher/launcher.h"
#include "launcher/windowsforms.h"

namespace launcher {

base::Error openTerminal(const std::string& dir, const std::string& toolPath,
                         const std::string& program, const std::string& prompt) {
    auto cmd = windowsTerminalCommand(dir, toolPath, program, base::lookPath, prompt);
    if (!cmd) return cmd.error();
    return base::startDetached(cmd.value());
}

bool startsCommands(const std::string& program) {
    return windowsStartsCommands(program);
}

}  // namespace launcher
