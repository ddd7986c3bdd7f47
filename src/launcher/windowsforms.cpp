#include "launcher/windowsforms.h"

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
    return base::Error::make("Pfad enthält ein unzulässiges Zeichen: " + s);
}

}  // namespace

base::Result<base::Command> windowsTerminalCommand(const std::string& dir,
                                                   const std::string& command,
                                                   const std::string& program) {
    const std::string shell = shellName(program);
    if (shell == "wt") {
        base::Command wt{"wt", {"-d", dir}, {}, {}, {}};
        if (!command.empty()) wt.args.insert(wt.args.end(), {"cmd", "/K", command});
        return wt;
    }

    if (!quotable(dir)) return unquotable(dir);
    // What "start" runs in the new window, as words on cmd's command line.
    std::vector<std::string> started;
    std::string startedLine;
    if (shell.empty() || shell == "cmd" || shell == "pwsh" || shell == "powershell") {
        started.push_back(shell.empty() ? "cmd" : shell);
        if (!command.empty()) {
            if (started.front() == "cmd") {
                started.insert(started.end(), {"/K", command});
            } else {
                started.insert(started.end(), {"-NoExit", "-Command", command});
            }
        }
        for (const std::string& word : started) startedLine += " " + word;
    } else {
        if (!quotable(program)) return unquotable(program);
        started.push_back(program);
        startedLine = " " + quote(program);
    }

    base::Command cmd{"cmd", {"/c", "start", "", "/D", dir}, {}, {}, {}};
    cmd.args.insert(cmd.args.end(), started.begin(), started.end());
    cmd.windowsCommandLine = "cmd /c start \"\" /D " + quote(dir) + startedLine;
    return cmd;
}

}  // namespace launcher
