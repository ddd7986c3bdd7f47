/*
 * Holds the tool table and derives from it the shorter list of tools to check. ToolTable owns the
 * full rows; Tools copies the name, commands and arguments out of them at start-up and keeps their
 * order. RowNamed searches the full rows, so it also gives the package names that Tools leaves
 * out.
 */
#include "systemcheck/systemcheck.h"
#include "systemcheck/tooltable.h"

namespace systemcheck {

// The static is built once, at the first call, and never changed, so references and the pointers
// from RowNamed stay valid while the program runs.
const std::vector<ToolRow>& ToolTable() {
    // clang-format off
    static const std::vector<ToolRow> table = {
        // name       commands      version        winget                  apt / dnf / pacman / zypper / brew                        npm
        {"Git",      {"git"},      {"--version"}, "Git.Git",              {"git",     "git",     "git",    "git",      "git"},      ""},
        {"Node.js",  {"node"},     {"--version"}, "OpenJS.NodeJS",        {"nodejs",  "nodejs",  "nodejs", "nodejs",   "node"},     ""},
        {"npm",      {"npm"},      {"--version"}, "OpenJS.NodeJS",        {"npm",     "npm",     "npm",    "npm",      "node"},     ""},
        {"PHP",      {"php"},      {"--version"}, "PHP.PHP",              {"php-cli", "php-cli", "php",    "php",      "php"},      ""},
        {"Composer", {"composer"}, {"--version"}, "Composer.Composer",    {"composer","composer","composer","composer", "composer"}, ""},
        {"Codex",    {"codex"},    {"--version"}, "OpenAI.Codex",         {},                                                       "@openai/codex"},
        {"Claude",   {"claude"},   {"--version"}, "Anthropic.ClaudeCode", {},                                                       "@anthropic-ai/claude-code"},
    };
    // clang-format on
    return table;
}

namespace {

std::vector<Tool> toolsOf(const std::vector<ToolRow>& table) {
    std::vector<Tool> tools;
    for (const ToolRow& row : table) tools.push_back({row.Name, row.Commands, row.Args});
    return tools;
}

}  // namespace

// Start-up code in another source file must not read Tools, which may still be empty then; calling
// ToolTable() works at that point too.
const std::vector<Tool> Tools = toolsOf(ToolTable());

const ToolRow* RowNamed(std::string_view name) {
    for (const ToolRow& row : ToolTable()) {
        if (row.Name == name) return &row;
    }
    return nullptr;
}

}  // namespace systemcheck
