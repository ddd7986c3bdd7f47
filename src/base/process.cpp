#include "base/process_platform.h"

namespace base {

const Error ErrNoOutput = Error::make("keine Ausgabe mehr");

Error notFoundError(const std::string& name) {
    return Error::make("Programm \"" + name + "\" wurde im Suchpfad nicht gefunden");
}

RunOutput run(const Context& ctx, const Command& cmd) {
    if (Error e = ctx.err()) return {{}, e, {}};
    const auto path = lookPath(cmd.program);
    if (!path) return {{}, notFoundError(cmd.program), {}};
    return platform::runProgram(ctx, *path, cmd);
}

Error startDetached(const Command& cmd) {
    const auto path = lookPath(cmd.program);
    if (!path) return notFoundError(cmd.program);
    return platform::startProgram(*path, cmd);
}

namespace platform {

Error startFailed(const std::string& reason) {
    return Error::make("Programm konnte nicht gestartet werden: " + reason);
}

Error exitedWith(long long status) {
    return Error::make("Programm endete mit Status " + std::to_string(status));
}

}  // namespace platform

}  // namespace base
