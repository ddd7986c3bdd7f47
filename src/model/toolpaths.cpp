/*
 * Fills in the tool paths, either by a fresh blocking lookup or from the results a system check
 * already has.
 */
#include "model/toolpaths.h"

#include "systemcheck/systemcheck.h"

namespace model {

namespace {

// An unknown name and a tool that cannot be located both give an empty string.
std::string locate(std::string_view name) {
    const systemcheck::Tool* tool = systemcheck::ToolNamed(name);
    return tool ? systemcheck::Locate(*tool).value_or("") : std::string();
}

}  // namespace

ToolPaths lookupTools() {
    return {locate("Git"), locate("Codex"), locate("Claude")};
}

ToolPaths toolPathsOf(const std::vector<systemcheck::Result>& results) {
    const auto path = [&](std::string_view name) {
        for (const systemcheck::Result& r : results) {
            if (r.Tool.Name == name) return r.Path;
        }
        // Also the outcome for an empty result list.
        return std::string();
    };
    return {path("Git"), path("Codex"), path("Claude")};
}

}  // namespace model
