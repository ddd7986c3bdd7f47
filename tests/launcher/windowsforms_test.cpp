#include <gtest/gtest.h>

#include "base/wincmdline.h"
#include "launcher/windowsforms.h"

namespace {

// What Windows receives: the raw command line when the form carries one, otherwise the
// standard quoting of program and arguments.
std::string commandLine(const base::Command& cmd) {
    if (cmd.windowsCommandLine) return *cmd.windowsCommandLine;
    std::vector<std::string> words{cmd.program};
    words.insert(words.end(), cmd.args.begin(), cmd.args.end());
    return base::windowsCommandLine(words);
}

TEST(LauncherWindowsForms, CommandLinesOfEveryForm) {
    const std::string folder = "C:\\Users\\J\xC3\xB6rg Meier\\a & b^c";  // blanks, &, ^, ö
    const struct {
        const char* command;
        const char* program;
        const char* started;
        std::string line;
    } cases[] = {
        {"", "", "cmd", R"(cmd /c start "" /D ")" + folder + R"(" cmd)"},
        {"codex", "", "cmd", R"(cmd /c start "" /D ")" + folder + R"(" cmd /K codex)"},
        {"claude", "Cmd.EXE", "cmd", R"(cmd /c start "" /D ")" + folder + R"(" cmd /K claude)"},
        {"", R"(C:\Program Files\PowerShell\7\pwsh.exe)", "cmd",
         R"(cmd /c start "" /D ")" + folder + R"(" pwsh)"},
        {"codex", R"(C:\Program Files\PowerShell\7\pwsh.exe)", "cmd",
         R"(cmd /c start "" /D ")" + folder + R"(" pwsh -NoExit -Command codex)"},
        {"claude", "powershell", "cmd",
         R"(cmd /c start "" /D ")" + folder + R"(" powershell -NoExit -Command claude)"},
        {"", "powershell.exe", "cmd", R"(cmd /c start "" /D ")" + folder + R"(" powershell)"},
        // The last form starts the setting as it is, in quotes; the command is not passed.
        {"codex", "alacritty", "cmd", R"(cmd /c start "" /D ")" + folder + R"(" "alacritty")"},
        {"", R"(C:\Program Files\Alacritty\alacritty.exe)", "cmd",
         R"(cmd /c start "" /D ")" + folder + R"(" "C:\Program Files\Alacritty\alacritty.exe")"},
        // wt reads its command line by the standard quoting.
        {"", "WT", "wt", R"(wt -d ")" + folder + R"(")"},
        {"codex", R"(C:\x\wt.exe)", "wt", R"(wt -d ")" + folder + R"(" cmd /K codex)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " / " + c.command);
        const auto cmd = launcher::windowsTerminalCommand(folder, c.command, c.program);
        ASSERT_TRUE(cmd.ok()) << cmd.error().message();
        EXPECT_EQ(cmd->program, c.started);
        EXPECT_EQ(commandLine(*cmd), c.line);
        EXPECT_EQ(cmd->workDir, "");  // the child inherits the current folder
        EXPECT_TRUE(cmd->env.empty());
    }
}

TEST(LauncherWindowsForms, ArgumentListsOfTheStartAndWtForms) {
    using Args = std::vector<std::string>;
    EXPECT_EQ(launcher::windowsTerminalCommand(R"(C:\p)", "codex", "")->args,
              (Args{"/c", "start", "", "/D", R"(C:\p)", "cmd", "/K", "codex"}));
    EXPECT_EQ(launcher::windowsTerminalCommand(R"(C:\p)", "", "alacritty")->args,
              (Args{"/c", "start", "", "/D", R"(C:\p)", "alacritty"}));
    // Without a command, wt gets exactly the folder.
    EXPECT_EQ(launcher::windowsTerminalCommand(R"(C:\p q)", "", "wt")->args,
              (Args{"-d", R"(C:\p q)"}));
}

TEST(LauncherWindowsForms, RefusesWhatCouldEndCmdsQuoting) {
    // Neither a double quote nor a control character can be part of a Windows file name.
    const struct {
        std::string dir;
        std::string program;
    } cases[] = {
        {R"(C:\a" & calc & ")", ""},
        {"C:\\a\nb", "pwsh"},
        {R"(C:\p)", R"(x" & calc & ")"},
    };
    for (const auto& c : cases) {
        const auto cmd = launcher::windowsTerminalCommand(c.dir, "", c.program);
        ASSERT_FALSE(cmd.ok()) << c.dir << " " << c.program;
        EXPECT_NE(cmd.error().message().find("unzulässiges Zeichen"), std::string::npos);
    }
    // wt does not go through cmd; its arguments get the standard quoting.
    EXPECT_TRUE(launcher::windowsTerminalCommand(R"(C:\a"b)", "", "wt").ok());
}

}  // namespace
