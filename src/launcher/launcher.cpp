#include "launcher/launcher.h"

#include "base/process.h"
#include "launcher/unixforms.h"
#include "launcher/windowsforms.h"

namespace launcher {

const base::Error ErrPromptNotPassable =
    base::Error::make("the prompt cannot be handed to this terminal");
const base::Error ErrNoTerminal = base::Error::make("no terminal program on the search path");

namespace {

// This platform's command line for a terminal: the forms of every platform are built and tested
// everywhere, the one used is chosen here. `toolPath` is the full path of one of the program's
// own commands ("codex", "claude"), never outside text; empty for a plain terminal. `prompt` is
// passable or empty.
base::Result<base::Command> terminalCommand(const std::string& dir, const std::string& toolPath,
                                            const std::string& program, const std::string& prompt) {
#if defined(_WIN32)
    return windowsTerminalCommand(dir, toolPath, program, base::lookPath, prompt);
#elif defined(__APPLE__)
    (void)toolPath, (void)prompt;  // a Terminal window cannot be told to run a command
    return macTerminalCommand(dir, program);
#else
    return linuxTerminalCommand(dir, toolPath, program, base::lookPath, prompt);
#endif
}

// The same for StartsCommands.
bool startsCommands(const std::string& program) {
#if defined(_WIN32)
    return windowsStartsCommands(program);
#elif defined(__APPLE__)
    (void)program;
    return false;
#else
    return linuxStartsCommands(program);
#endif
}

base::Error openTerminal(const std::string& dir, const std::string& toolPath,
                         const std::string& program, const std::string& prompt) {
    auto cmd = terminalCommand(dir, toolPath, program, prompt);
    if (!cmd) return cmd.error();
    return base::startDetached(cmd.value());
}

}  // namespace

bool Available(const std::string& name) {
    return base::lookPath(name).has_value();
}

base::Error OpenTerminal(const std::string& dir, const std::string& command,
                         const std::string& program) {
    if (command.empty()) return openTerminal(dir, {}, program, {});
    const auto toolPath = base::lookPath(command);
    if (!toolPath) return base::notFoundError(command);
    return openTerminal(dir, *toolPath, program, {});
}

base::Error OpenTerminal(const std::string& dir, const std::string& command,
                         const std::string& program, const std::string& toolPath,
                         const std::string& prompt) {
    if (!command.empty() && toolPath.empty()) return base::notFoundError(command);
    if (!prompt.empty()) {
        // Only the app's own texts come here; a refusal is a fault of the caller.
        if (command.empty() || !PassablePrompt(prompt) || !StartsCommands(program)) {
            return ErrPromptNotPassable;
        }
    }
    return openTerminal(dir, command.empty() ? std::string() : toolPath, program, prompt);
}

bool StartsCommands(const std::string& program) {
    return startsCommands(program);
}

bool PassablePrompt(std::string_view prompt) {
    if (prompt.empty()) return false;
    for (char c : prompt) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return false;
        if (std::string_view(";&%^\"!").find(c) != std::string_view::npos) return false;
    }
    return true;
}

}  // namespace launcher
