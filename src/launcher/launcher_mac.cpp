#include "base/process.h"
#include "launcher/launcher.h"
#include "launcher/unixforms.h"

namespace launcher {

base::Error openTerminal(const std::string& dir, const std::string&, const std::string& program) {
    return base::startDetached(macTerminalCommand(dir, program));
}

}  // namespace launcher
