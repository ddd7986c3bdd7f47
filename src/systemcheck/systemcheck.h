// systemcheck: which of the tools (git, Codex, Claude, …) are installed, and their versions.
// Named after the system check tab that shows it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace systemcheck {

// One command-line tool the projects need, and how to ask it for its version.
struct Tool {
    std::string Name;                   // display name; also the installer's key
    std::vector<std::string> Commands;  // program names, in order of preference
    std::vector<std::string> Args;      // arguments of the version query
};

// What the check found out about one tool. Not found: Version and Error are empty. Found: at
// most one of them is set, and both may be empty (a tool that printed nothing useful).
struct Result {
    systemcheck::Tool Tool;
    bool Found = false;
    std::string Version;  // first output line of a successful version query
    std::string Error;    // first output line of a failed one (English when it gave no answer)
    std::string Path;     // the full path found; a terminal starts the tool by it
    // Set when the query outlasted this limit and was killed (ui words it for the user).
    std::chrono::milliseconds NoAnswerAfter{0};
};

// The tools of ToolTable (tooltable.h), its names, programs and version arguments, in its order.
extern const std::vector<Tool> Tools;

// How long a version query may take before it is killed.
inline constexpr std::chrono::milliseconds kVersionQueryLimit = std::chrono::seconds(10);

// Reads the search path anew (a tool installed meanwhile is found), checks every row of Tools
// (the queries run side by side) and returns the results in table order. Never fails as a whole.
std::vector<Result> Check(std::chrono::milliseconds limit = kVersionQueryLimit);

// The tool of Tools with this display name, or nullptr.
const Tool* ToolNamed(std::string_view name);

// The full path of the first of the tool's names found on the search path: the one lookup of
// a tool's program, shared by the check and the project rows' buttons.
std::optional<std::string> Locate(const Tool& tool);

// Looks the tool's names up on PATH and runs the first one found with its version arguments.
Result checkOne(const Tool& tool, std::chrono::milliseconds limit = kVersionQueryLimit);

}  // namespace systemcheck
