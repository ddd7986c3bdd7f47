/*
 * Copies names and winget ids from the system check's table into a list of its own at program
 * start, and looks tools up there by exact name.
 */
#include "installer/installer.h"
#include "systemcheck/tooltable.h"

namespace installer {

namespace {

std::vector<Package> packagesOf(const std::vector<systemcheck::ToolRow>& table) {
    std::vector<Package> rows;
    for (const systemcheck::ToolRow& row : table) rows.push_back({row.Name, row.WinGetID});
    return rows;
}

}  // namespace

// Filled during static initialization, so initializers in other source files cannot count on it.
const std::vector<Package> packages = packagesOf(systemcheck::ToolTable());

std::optional<Package> findPackage(const std::string& name) {
    for (const Package& p : packages) {
        if (p.Name == name) return p;
    }
    return std::nullopt;
}

}  // namespace installer
