#include <gtest/gtest.h>

#include <map>

#include "base/wincmdline.h"
#include "launcher/windowsforms.h"
#include "ui/errortext.h"

namespace {

// What Windows receives: the raw command line when the form carries one, otherwise the
// standard quoting of program and arguments.
std::string commandLine(const base::Command& cmd) {
    if (cmd.windowsCommandLine) return *cmd.windowsCommandLine;
    std::vector<std::string> words{cmd.program};
    words.insert(words.end(), cmd.args.begin(), cmd.args.end());
    return base::windowsCommandLine(words);
}

// The shells where a Windows machine has them; an absolute setting is taken as it is.
std::optional<std::string> fakeLookPath(const std::string& name) {
    static const std::map<std::string, std::string> found = {
        {"cmd", R"(C:\Windows\System32\cmd.exe)"},
        {"Cmd.EXE", R"(C:\Windows\System32\cmd.exe)"},
        {"powershell", R"(C:\Windows\System32\WindowsPowerShell\v1.0\powershell.exe)"},
        {"pwsh", R"(C:\Program Files\PowerShell\7\pwsh.exe)"},
        {"WT", R"(C:\Users\J\AppData\Local\Microsoft\WindowsApps\wt.exe)"},
    };
    if (name.size() > 2 && name[1] == ':') return name;
    const auto it = found.find(name);
    if (it == found.end()) return std::nullopt;
    return it->second;
}

const std::string kFolder = "C:\\Users\\J\xC3\xB6rg Meier\\a & b^c";  // blanks, &, ^, ö
const std::string kCodex = R"(C:\Users\J\AppData\Roaming\npm\codex.cmd)";
const std::string kClaude = R"(C:\Program Files (x86)\O'Brien & Co\claude.exe)";

TEST(LauncherWindowsForms, ShellsStartByFullPathInTheFolderWithTheToolsFullPath) {
    const struct {
        std::string tool;
        const char* program;
        const char* started;
        std::string line;
        bool ownConsole;
    } cases[] = {
        {"", "", R"(C:\Windows\System32\cmd.exe)", R"(C:\Windows\System32\cmd.exe)", true},
        {kCodex, "", R"(C:\Windows\System32\cmd.exe)", "cmd /S /K \"\"" + kCodex + "\"\"", true},
        {kClaude, "Cmd.EXE", R"(C:\Windows\System32\cmd.exe)", "cmd /S /K \"\"" + kClaude + "\"\"",
         true},
        {"", "pwsh", R"(C:\Program Files\PowerShell\7\pwsh.exe)",
         R"("C:\Program Files\PowerShell\7\pwsh.exe")", true},
        // PowerShell runs the path itself; a single quote in it is doubled.
        {kClaude, R"(C:\Program Files\PowerShell\7\pwsh.exe)",
         R"(C:\Program Files\PowerShell\7\pwsh.exe)",
         R"("C:\Program Files\PowerShell\7\pwsh.exe" -NoExit -Command "& 'C:\Program Files (x86)\O''Brien & Co\claude.exe'")",
         true},
        {kCodex, "powershell", R"(C:\Windows\System32\WindowsPowerShell\v1.0\powershell.exe)",
         R"(C:\Windows\System32\WindowsPowerShell\v1.0\powershell.exe -NoExit -Command "& 'C:\Users\J\AppData\Roaming\npm\codex.cmd'")",
         true},
        // wt draws its own window and takes the folder and the command as arguments.
        {"", "WT", R"(C:\Users\J\AppData\Local\Microsoft\WindowsApps\wt.exe)",
         R"(C:\Users\J\AppData\Local\Microsoft\WindowsApps\wt.exe -d ")" + kFolder + "\"", false},
        {kCodex, "WT", R"(C:\Users\J\AppData\Local\Microsoft\WindowsApps\wt.exe)",
         R"(C:\Users\J\AppData\Local\Microsoft\WindowsApps\wt.exe -d ")" + kFolder +
             R"(" C:\Windows\System32\cmd.exe /K )" + kCodex,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " / " + c.tool);
        const auto cmd = launcher::windowsTerminalCommand(kFolder, c.tool, c.program, fakeLookPath);
        ASSERT_TRUE(cmd.ok()) << cmd.error().message();
        EXPECT_EQ(cmd->program, c.started);
        EXPECT_EQ(commandLine(*cmd), c.line);
        EXPECT_EQ(cmd->ownConsole, c.ownConsole);
        EXPECT_EQ(cmd->workDir, c.ownConsole ? kFolder : "");
        // cmd, and the npm shims it runs, must not pick programs from the project folder.
        const std::vector<std::pair<std::string, std::string>> env{
            {"NoDefaultCurrentDirectoryInExePath", "1"}};
        EXPECT_EQ(cmd->env, env);
    }
}

TEST(LauncherWindowsForms, PromptFollowsTheToolAsItsOneArgument) {
    const std::string prompt = "L\xC3\xB6se den Konflikt, bitte (mit git status).";
    const struct {
        const char* program;
        std::string line;
    } cases[] = {
        {"", "cmd /S /K \"\"" + kCodex + "\" \"" + prompt + "\"\""},
        {"pwsh",
         R"("C:\Program Files\PowerShell\7\pwsh.exe" -NoExit -Command "& 'C:\Users\J\AppData\Roaming\npm\codex.cmd' ')" +
             prompt + "'\""},
        // wt joins the words of its command anew: PowerShell reads them alike either way.
        {"WT",
         R"(C:\Users\J\AppData\Local\Microsoft\WindowsApps\wt.exe -d ")" + kFolder +
             R"(" C:\Windows\System32\WindowsPowerShell\v1.0\powershell.exe -NoExit -Command "& 'C:\Users\J\AppData\Roaming\npm\codex.cmd' ')" +
             prompt + "'\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const auto cmd =
            launcher::windowsTerminalCommand(kFolder, kCodex, c.program, fakeLookPath, prompt);
        ASSERT_TRUE(cmd.ok()) << cmd.error().message();
        EXPECT_EQ(commandLine(*cmd), c.line);
    }
    EXPECT_TRUE(launcher::windowsStartsCommands(R"(C:\Program Files\PowerShell\7\pwsh.exe)"));
    EXPECT_TRUE(launcher::windowsStartsCommands(""));
    EXPECT_FALSE(launcher::windowsStartsCommands(R"(C:\Program Files\Alacritty\alacritty.exe)"));
}

TEST(LauncherWindowsForms, OtherProgramsOpenThroughStartWithoutTheTool) {
    const auto cmd = launcher::windowsTerminalCommand(
        kFolder, kCodex, R"(C:\Program Files\Alacritty\alacritty.exe)", fakeLookPath);
    ASSERT_TRUE(cmd.ok()) << cmd.error().message();
    EXPECT_EQ(cmd->program, "cmd");
    EXPECT_FALSE(cmd->ownConsole);  // "start" opens the window; cmd itself shows none
    EXPECT_EQ(commandLine(*cmd), R"(cmd /c start "" /D ")" + kFolder +
                                     R"(" "C:\Program Files\Alacritty\alacritty.exe")");
}

TEST(LauncherWindowsForms, RefusesWhatCouldEndCmdsQuotingAndMissingShells) {
    // Neither a double quote nor a control character can be part of a Windows file name.
    const struct {
        std::string dir, tool, program;
    } refused[] = {
        {R"(C:\a" & calc & ")", "", "alacritty"},
        {R"(C:\p)", R"(C:\x" & calc & "\codex.cmd)", ""},
        {R"(C:\p)", "C:\\x\n\\codex.cmd", "pwsh"},
        {R"(C:\p)", "", R"(x" & calc & ")"},
    };
    for (const auto& c : refused) {
        const auto cmd = launcher::windowsTerminalCommand(c.dir, c.tool, c.program, fakeLookPath);
        ASSERT_FALSE(cmd.ok()) << c.dir << " " << c.tool << " " << c.program;
        EXPECT_NE(ui::errorText(cmd.error()).find("unzulässiges Zeichen"), std::string::npos);
    }
    // A folder is never part of a command line of the shells: anything goes.
    EXPECT_TRUE(launcher::windowsTerminalCommand(R"(C:\a"b)", "", "", fakeLookPath).ok());

    const auto noWt = launcher::windowsTerminalCommand(R"(C:\p)", "", "wt", fakeLookPath);
    ASSERT_FALSE(noWt.ok());
    EXPECT_EQ(ui::errorText(noWt.error()), "Programm \"wt\" wurde im Suchpfad nicht gefunden");
}

}  // namespace
