#include "launcher/launcher.h"

#include "base/process.h"

namespace launcher {

bool Available(const std::string& name) {
    return base::lookPath(name).has_value();
}

base::Error OpenTerminal(const std::string& dir, const std::string& command,
                         const std::string& program) {
    if (command.empty()) return openTerminal(dir, {}, program);
    const auto toolPath = base::lookPath(command);
    if (!toolPath) return base::notFoundError(command);
    return openTerminal(dir, *toolPath, program);
}

base::Error OpenTerminal(const std::string& dir, const std::string& command,
                         const std::string& program, const std::string& toolPath) {
    if (!command.empty() && toolPath.empty()) return base::notFoundError(command);
    return openTerminal(dir, command.empty() ? std::string() : toolPath, program);
}

}  // namespace launcher
