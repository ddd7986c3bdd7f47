// The one table of the tools the projects need: everything the check, the installer, the
// install advice and the screens know about a tool. Adding a tool is one row here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace systemcheck {

// A tool's package as each package manager outside Windows names it; empty: it has none.
struct SystemPackages {
    std::string Apt;
    std::string Dnf;
    std::string Pacman;
    std::string Zypper;
    std::string Brew;
};

struct ToolRow {
    std::string Name;                   // display name, the key every other table uses
    std::vector<std::string> Commands;  // program names, in order of preference
    std::vector<std::string> Args;      // arguments of the version query
    std::string WinGetID;               // the winget package that installs it
    SystemPackages Packages;
    std::string Npm;  // when set, installed with npm outside Windows instead of Packages
};

// The rows in the order the system check shows them. Built on first use, so the tables made
// from it at start-up (Tools, installer::packages) never see it unbuilt.
const std::vector<ToolRow>& ToolTable();

// The row with this display name (exactly), or nullptr.
const ToolRow* RowNamed(std::string_view name);

}  // namespace systemcheck
