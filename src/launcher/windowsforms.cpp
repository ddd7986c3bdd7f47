#include "launcher/windowsforms.h"

#include "launcher/launcher.h"
#include "launcher/shellname.h"

namespace launcher {

namespace {

bool quotable(const std::string& s) {
    for (char c : s) {
        if (c == '"' || (static_cast<unsigned char>(c) < 0x20)) return false;
    }
    return true;
}

base::Error unquotable(const std::string& s) {
    return base::Error::withPayload("path holds a character a command line cannot quote: " + s,
                                    UnquotablePath{s});
}

// PowerShell's literal string: nothing inside single quotes is read, a ' is written twice.
std::string singleQuoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

base::Result<std::string> find(const LookPath& lookPath, const std::string& name) {
    if (auto path = lookPath(name)) return *path;
    return base::notFoundError(name);
}

}  // namespace

bool windowsStartsCommands(const std::string& program) {
    const std::string shell = shellName(program);
    return shell.empty() || shell == "cmd" || shell == "pwsh" || shell == "powershell" ||
           shell == "wt";
}

base::Result<base::Command> windowsTerminalCommand(const std::string& dir,
                                                   const std::string& toolPath,
                                                   const std::string& program,
                                                   const LookPath& lookPath,
                                                   const std::string& prompt) {
    if (!quotable(toolPath)) return unquotable(toolPath);
    if (!prompt.empty() && !quotable(prompt)) return unquotable(prompt);
    const std::string shell = shellName(program);
    const std::pair<std::string, std::string> noCurrentFolder{"NoDefaultCurrentDirectoryInExePath",
                                                              "1"};
    // PowerShell's call of the tool, with the prompt as a literal string.
    const auto powerShellCall = [&] {
        return "& " + singleQuoted(toolPath) + (prompt.empty() ? "" : " " + singleQuoted(prompt));
    };

    if (windowsStartsCommands(program)) {
        const auto path = find(lookPath, program.empty() ? "cmd" : program);
        if (!path) return path.error();
        base::Command cmd{*path, {}, {}, {noCurrentFolder}, {}};
        if (shell == "wt") {
            cmd.args = {"-d", dir};
            if (!toolPath.empty()) {
                const auto shellPath = find(lookPath, prompt.empty() ? "cmd" : "powershell");
                if (!shellPath) return shellPath.error();
                if (prompt.empty()) {
                    cmd.args.insert(cmd.args.end(), {*shellPath, "/K", toolPath});
                } else {
                    cmd.args.insert(cmd.args.end(),
                                    {*shellPath, "-NoExit", "-Command", powerShellCall()});
                }
            }
            return cmd;
        }
        // A console of its own, opened in the folder: no "cd" and no folder in any script.
        cmd.workDir = dir;
        cmd.ownConsole = true;
        if (shell.empty() || shell == "cmd") {
            // /S: cmd takes away exactly the outer pair of quotes and runs the rest as it stands.
            if (!toolPath.empty()) {
                const std::string call =
                    quote(toolPath) + (prompt.empty() ? "" : " " + quote(prompt));
                cmd.windowsCommandLine = "cmd /S /K \"" + call + "\"";
            }
        } else if (!toolPath.empty()) {
            cmd.args = {"-NoExit", "-Command", powerShellCall()};
        }
        return cmd;
    }

    // Any other terminal: "start" opens it in the folder; the tool is not passed.
    if (!quotable(dir)) return unquotable(dir);
    if (!quotable(program)) return unquotable(program);
    base::Command cmd{"cmd", {"/c", "start", "", "/D", dir, program}, {}, {noCurrentFolder}, {}};
    cmd.windowsCommandLine = "cmd /c start \"\" /D " + quote(dir) + " " + quote(program);
    return cmd;
}

}  // namespace launcher
