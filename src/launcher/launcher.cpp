#include "launcher/launcher.h"

#include "base/process.h"

namespace launcher {

bool Available(const std::string& name) {
    return base::lookPath(name).has_value();
}

base::Error OpenTerminal(const std::string& dir, const std::string& command,
                         const std::string& program) {
    return openTerminal(dir, command, program);
}

}  // namespace launcher
