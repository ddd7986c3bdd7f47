/*
 * Pins the tool table against a full written-out copy, then checks that the list used by the
 * system check and the two lookups by name agree with it. A change to a row therefore has to be
 * repeated here on purpose. Both tests compare sizes with ASSERT first, because the loops index
 * two tables with the same counter.
 */
#include <gtest/gtest.h>

#include "systemcheck/systemcheck.h"
#include "systemcheck/tooltable.h"

namespace {

using systemcheck::ToolRow;

// Compares field by field, so a field added to SystemPackages must be added here too, or a
// difference in it goes unnoticed.
bool operator==(const systemcheck::SystemPackages& a, const systemcheck::SystemPackages& b) {
    return a.Apt == b.Apt && a.Dnf == b.Dnf && a.Pacman == b.Pacman && a.Zypper == b.Zypper &&
           a.Brew == b.Brew;
}

// Every tool, whole, in the order the check shows them: a new tool is one row here too.
TEST(ToolTable, RowsInOrder) {
    // clang-format off
    const std::vector<ToolRow> want = {
        {"Git",      {"git"},      {"--version"}, "Git.Git",              {"git",     "git",     "git",    "git",      "git"},      ""},
        {"Node.js",  {"node"},     {"--version"}, "OpenJS.NodeJS",        {"nodejs",  "nodejs",  "nodejs", "nodejs",   "node"},     ""},
        {"npm",      {"npm"},      {"--version"}, "OpenJS.NodeJS",        {"npm",     "npm",     "npm",    "npm",      "node"},     ""},
        {"PHP",      {"php"},      {"--version"}, "PHP.PHP",              {"php-cli", "php-cli", "php",    "php",      "php"},      ""},
        {"Composer", {"composer"}, {"--version"}, "Composer.Composer",    {"composer","composer","composer","composer", "composer"}, ""},
        {"Codex",    {"codex"},    {"--version"}, "OpenAI.Codex",         {},                                                       "@openai/codex"},
        {"Claude",   {"claude"},   {"--version"}, "Anthropic.ClaudeCode", {},                                                       "@anthropic-ai/claude-code"},
    };
    // clang-format on
    const std::vector<ToolRow>& table = systemcheck::ToolTable();
    ASSERT_EQ(table.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].Name);
        EXPECT_EQ(table[i].Name, want[i].Name);
        EXPECT_EQ(table[i].Commands, want[i].Commands);
        EXPECT_EQ(table[i].Args, want[i].Args);
        EXPECT_EQ(table[i].WinGetID, want[i].WinGetID);
        // EXPECT_TRUE with a written-out comparison is needed here: EXPECT_EQ compares inside
        // gtest's own namespace, where the operator defined above would not be found.
        EXPECT_TRUE(table[i].Packages == want[i].Packages);
        EXPECT_EQ(table[i].Npm, want[i].Npm);
    }
}

// The check's table is the tool table's names, programs and version arguments, row for row.
TEST(ToolTable, ToolsAreItsView) {
    // Has to be a reference, since the address checks below would fail against a copy.
    const std::vector<ToolRow>& table = systemcheck::ToolTable();
    ASSERT_EQ(systemcheck::Tools.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(systemcheck::Tools[i].Name, table[i].Name);
        EXPECT_EQ(systemcheck::Tools[i].Commands, table[i].Commands);
        EXPECT_EQ(systemcheck::Tools[i].Args, table[i].Args);
        // Comparing addresses shows that a lookup returns the table's own entry. It also proves
        // names unique, as a lookup cannot return two different rows for one name.
        EXPECT_EQ(systemcheck::ToolNamed(table[i].Name), &systemcheck::Tools[i]);
        EXPECT_EQ(systemcheck::RowNamed(table[i].Name), &table[i]);
    }
    // "git" differs from "Git" in case alone, and "Git " by a trailing blank. Both lookups must
    // give nullptr.
    EXPECT_EQ(systemcheck::RowNamed("git"), nullptr);  // names are exact
    EXPECT_EQ(systemcheck::ToolNamed("Git "), nullptr);
}

}  // namespace
