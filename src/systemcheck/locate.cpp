/*
 * Finds a tool by its exact display name, and its program by trying the command names in order
 * until base::lookPath finds one.
 */
#include "base/process.h"
#include "systemcheck/systemcheck.h"

namespace systemcheck {

const Tool* ToolNamed(std::string_view name) {
    for (const Tool& tool : Tools) {
        if (tool.Name == name) return &tool;
    }
    return nullptr;
}

std::optional<std::string> Locate(const Tool& tool) {
    for (const std::string& name : tool.Commands) {
        if (auto path = base::lookPath(name)) return path;
    }
    return std::nullopt;
}

}  // namespace systemcheck
