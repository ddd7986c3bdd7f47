/*
 * Turns a terminal setting, folder, command and prompt into a process description for Linux and
 * macOS, without starting anything. On Linux one table holds the emulators' option forms: an empty
 * setting walks it in order with the caller's lookup, a named program is matched through
 * shellName, and both end in the same builder. An unknown program gets no arguments, only the
 * working folder.
 */
#include "launcher/unixforms.h"

#include <algorithm>

#include "launcher/launcher.h"
#include "launcher/shellname.h"

namespace launcher {

namespace {

// How one emulator is told its working folder and the command to run.
struct Emulator {
    const char* name;
    // nullptr: the emulator has no folder option and starts in its own working folder.
    const char* dirOption;
    // true: "--option=<dir>"; false: "--option" "<dir>".
    bool joined;
    // Written before the command.
    std::vector<std::string> commandPrefix;
    // false: the option takes the command as one word and reads it by rules of its own.
    bool takesArguments = true;
};

// The row order is the search order for an empty setting. A new row also makes its name a setting
// that receives commands, unless takesArguments is false.
const std::vector<Emulator> kEmulators = {
    {"x-terminal-emulator", nullptr, false, {"-e"}},
    {"gnome-terminal", "--working-directory", true, {"--"}},
    {"konsole", "--workdir", false, {"-e"}},
    {"xfce4-terminal", "--working-directory", true, {"-x"}},
    {"mate-terminal", "--working-directory", true, {"-x"}},
    {"tilix", "--working-directory", true, {"-e"}, false},
    {"terminator", "--working-directory", true, {"-x"}},
    {"kitty", "--directory", false, {}},
    {"alacritty", "--working-directory", false, {"-e"}},
    {"foot", "--working-directory", true, {}},
    {"xterm", nullptr, false, {"-e"}},
};

const Emulator* findEmulator(const std::string& name) {
    const auto it = std::find_if(kEmulators.begin(), kEmulators.end(),
                                 [&](const Emulator& e) { return name == e.name; });
    // Points into the constant table, so the pointer stays valid after the call.
    return it == kEmulators.end() ? nullptr : &*it;
}

base::Result<base::Command> emulatorCommand(const Emulator& e, const std::string& path,
                                            const std::string& dir, const std::string& command,
                                            const std::string& prompt) {
    if (!prompt.empty() && !e.takesArguments) {
        return launcher::ErrPromptNotPassable;
    }
    // The folder is also the process's own working folder, which is all that xterm and
    // x-terminal-emulator get.
    base::Command cmd{path, {}, dir, {}, {}};
    if (e.dirOption && e.joined) {
        cmd.args.push_back(std::string(e.dirOption) + "=" + dir);
    } else if (e.dirOption) {
        cmd.args.insert(cmd.args.end(), {e.dirOption, dir});
    }
    // With folder /p and command /bin/codex, konsole gets --workdir /p -e /bin/codex. Without a
    // command the prefix and a prompt are dropped too.
    if (!command.empty()) {
        cmd.args.insert(cmd.args.end(), e.commandPrefix.begin(), e.commandPrefix.end());
        cmd.args.push_back(command);
        if (!prompt.empty()) cmd.args.push_back(prompt);
    }
    return cmd;
}

}  // namespace

// Built from kEmulators, which must stay defined above it: globals of one file are initialised in
// order of definition.
const std::vector<std::string> kLinuxTerminals = [] {
    std::vector<std::string> names;
    for (const Emulator& e : kEmulators) names.emplace_back(e.name);
    return names;
}();

base::Result<base::Command> linuxTerminalCommand(const std::string& dir, const std::string& command,
                                                 const std::string& program,
                                                 const LookPath& lookPath,
                                                 const std::string& prompt) {
    if (program.empty()) {
        for (const Emulator& e : kEmulators) {
            if (!prompt.empty() && !e.takesArguments) continue;
            if (const auto path = lookPath(e.name)) {
                return emulatorCommand(e, *path, dir, command, prompt);
            }
        }
        return ErrNoTerminal;
    }
    // The reduced name only selects the row; the setting itself is started, so /opt/kitty gets
    // kitty's options and keeps its path.
    if (const Emulator* e = findEmulator(shellName(program))) {
        return emulatorCommand(*e, program, dir, command, prompt);
    }
    return base::Command{program, {}, dir, {}, {}};
}

bool linuxStartsCommands(const std::string& program) {
    if (program.empty()) return true;
    const Emulator* e = findEmulator(shellName(program));
    return e && e->takesArguments;
}

base::Command macTerminalCommand(const std::string& dir, const std::string& program) {
    return {"open", {"-a", program.empty() ? "Terminal" : program, dir}, {}, {}, {}};
}

}  // namespace launcher
