/*
 * Checks how a terminal setting is cut down to a bare program name and how a word is put in double
 * quotes. Both are tables or pairs of input and expected result, with no lookup and no state
 * between them.
 */
#include <gtest/gtest.h>

#include "launcher/shellname.h"

namespace {

TEST(LauncherShellName, ReducesTheSettingToALowerCaseNameWithoutExtension) {
    const struct {
        const char* program;
        const char* name;
    } cases[] = {
        {"", ""},
        {"wt", "wt"},
        {"WT.EXE", "wt"},
        {"wt.exe", "wt"},
        {R"(C:\Users\me\AppData\Local\Microsoft\WindowsApps\wt.exe)", "wt"},
        {"Cmd.EXE", "cmd"},
        {R"(C:\Program Files\PowerShell\7\pwsh.exe)", "pwsh"},
        {"powershell", "powershell"},
        {R"(C:\Tools\alacritty.exe)", "alacritty"},
        {"/usr/bin/konsole", "konsole"},
        {R"(C:\Tools\wt\)", "wt"},  // separators at the end are ignored
        {"C:/Tools//kitty.exe//", "kitty"},
        {"C:wt.exe", "wt"},  // a drive prefix is not part of the name
        {"C:", ""},
        {".exe", ""},
        {"my.term.exe", "my.term"},
    };
    for (const auto& c : cases) EXPECT_EQ(launcher::shellName(c.program), c.name) << c.program;
}

TEST(LauncherQuote, EnclosesWithoutEscaping) {
    EXPECT_EQ(launcher::quote(R"(C:\a b\)"), R"("C:\a b\")");
    EXPECT_EQ(launcher::quote(""), R"("")");
}

}  // namespace
