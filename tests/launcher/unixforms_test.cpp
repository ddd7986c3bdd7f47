/*
 * Checks the command built to open a terminal on Linux and macOS: its program, arguments and
 * working folder. The Linux tests pass in a lookup made by pathWith, so the emulators found depend
 * on the test and not on the machine. An empty setting is searched for in that lookup in a fixed
 * order, a named program is used as given, and a prompt travels as one more argument after the
 * command.
 */
#include <gtest/gtest.h>

#include <set>

#include "launcher/unixforms.h"
#include "ui/errortext.h"

namespace {

using Args = std::vector<std::string>;

// A PATH holding just these programs, in /opt/bin.
launcher::LookPath pathWith(std::set<std::string> present) {
    // The set is captured by value, because the returned function outlives the parameter of
    // pathWith.
    return [present](const std::string& name) -> std::optional<std::string> {
        if (present.count(name)) return "/opt/bin/" + name;
        return std::nullopt;
    };
}

TEST(LauncherLinuxForms, EachEmulatorGetsItsOwnFolderAndCommandOptions) {
    // The folder holds a blank and a two-byte ö. The expected arguments carry it unquoted, since
    // each element of args is already one word.
    const std::string dir = "/home/j\xC3\xB6rg/mein projekt";
    const struct {
        const char* emulator;
        Args withCommand;
        Args without;
    } cases[] = {
        {"x-terminal-emulator", {"-e", "codex"}, {}},
        {"gnome-terminal",
         {"--working-directory=" + dir, "--", "codex"},
         {"--working-directory=" + dir}},
        {"konsole", {"--workdir", dir, "-e", "codex"}, {"--workdir", dir}},
        {"xfce4-terminal",
         {"--working-directory=" + dir, "-x", "codex"},
         {"--working-directory=" + dir}},
        {"kitty", {"--directory", dir, "codex"}, {"--directory", dir}},
        {"alacritty", {"--working-directory", dir, "-e", "codex"}, {"--working-directory", dir}},
        {"xterm", {"-e", "codex"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.emulator);
        // With a single emulator to be found and an empty setting, each row can only get the form
        // of its own emulator.
        const auto lookup = pathWith({c.emulator});
        const auto with = launcher::linuxTerminalCommand(dir, "codex", "", lookup);
        ASSERT_TRUE(with.ok()) << with.error().message();
        EXPECT_EQ(with->program, std::string("/opt/bin/") + c.emulator);
        EXPECT_EQ(with->args, c.withCommand);
        // This matters most for x-terminal-emulator and xterm, whose arguments do not name the
        // folder.
        EXPECT_EQ(with->workDir, dir);
        EXPECT_EQ(launcher::linuxTerminalCommand(dir, "", "", lookup)->args, c.without);
    }
}

TEST(LauncherLinuxForms, EmptySettingTakesTheFirstEmulatorInOrder) {
    // The order inside the set has no effect; the result shows the order of asking,
    // x-terminal-emulator before konsole and konsole before xterm.
    auto cmd = launcher::linuxTerminalCommand("/p", "", "", pathWith({"xterm", "konsole"}));
    EXPECT_EQ(cmd->program, "/opt/bin/konsole");
    cmd = launcher::linuxTerminalCommand("/p", "", "",
                                         pathWith({"xterm", "x-terminal-emulator", "konsole"}));
    EXPECT_EQ(cmd->program, "/opt/bin/x-terminal-emulator");

    const auto none = launcher::linuxTerminalCommand("/p", "", "", pathWith({}));
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(ui::errorText(none.error()), "kein Terminalprogramm im Suchpfad gefunden");
}

TEST(LauncherLinuxForms, NamedProgramIsStartedAsGivenInTheFolder) {
    // Neither program named below is in this lookup: a named setting need not be found, and it
    // does not fall back to the gnome-terminal that is there.
    const auto lookup = pathWith({"gnome-terminal"});
    // A known emulator, named or by path, keeps its options and the command.
    auto cmd = launcher::linuxTerminalCommand("/p", "claude", "/usr/local/bin/Konsole", lookup);
    // The emulator is recognised without regard to folder or case, yet the program keeps the
    // spelling of the setting.
    EXPECT_EQ(cmd->program, "/usr/local/bin/Konsole");
    EXPECT_EQ(cmd->args, (Args{"--workdir", "/p", "-e", "claude"}));
    // Any other program is started in the folder, without arguments.
    cmd = launcher::linuxTerminalCommand("/p", "claude", "myterm", lookup);
    EXPECT_EQ(cmd->program, "myterm");
    EXPECT_EQ(cmd->args, Args{});
    EXPECT_EQ(cmd->workDir, "/p");
}

TEST(LauncherLinuxForms, PromptFollowsTheCommandWhereTheEmulatorTakesArguments) {
    auto cmd = launcher::linuxTerminalCommand("/p", "/opt/bin/codex", "", pathWith({"konsole"}),
                                              "L\xC3\xB6se den Konflikt.");
    ASSERT_TRUE(cmd.ok()) << cmd.error().message();
    EXPECT_EQ(cmd->args,
              (Args{"--workdir", "/p", "-e", "/opt/bin/codex", "L\xC3\xB6se den Konflikt."}));
    // tilix reads its command as one word by rules of its own: no prompt for it, and the empty
    // setting takes the next emulator instead.
    EXPECT_FALSE(
        launcher::linuxTerminalCommand("/p", "/opt/bin/codex", "tilix", pathWith({}), "Hallo")
            .ok());
    cmd = launcher::linuxTerminalCommand("/p", "/opt/bin/codex", "", pathWith({"tilix", "xterm"}),
                                         "Hallo");
    ASSERT_TRUE(cmd.ok()) << cmd.error().message();
    EXPECT_EQ(cmd->program, "/opt/bin/xterm");
    // The answers agree with the forms above: myterm is started without arguments and so cannot
    // carry a command.
    const struct {
        const char* program;
        bool starts;
    } cases[] = {{"", true}, {"/usr/bin/konsole", true}, {"tilix", false}, {"myterm", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(launcher::linuxStartsCommands(c.program), c.starts) << c.program;
    }
}

TEST(LauncherMacForms, OpenHandsTheFolderToTheTerminalApplication) {
    auto cmd = launcher::macTerminalCommand("/Users/j/p q", "");
    EXPECT_EQ(cmd.program, "open");
    EXPECT_EQ(cmd.args, (Args{"-a", "Terminal", "/Users/j/p q"}));
    cmd = launcher::macTerminalCommand("/p", "iTerm");
    EXPECT_EQ(cmd.args, (Args{"-a", "iTerm", "/p"}));
}

}  // namespace
