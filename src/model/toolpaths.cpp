#include "model/toolpaths.h"

#include "systemcheck/systemcheck.h"

namespace model {

namespace {

std::string locate(std::string_view name) {
    const systemcheck::Tool* tool = systemcheck::ToolNamed(name);
    return tool ? systemcheck::Locate(*tool).value_or("") : std::string();
}

}  // namespace

ToolPaths lookupTools() {
    return {locate("Git"), locate("Codex"), locate("Claude")};
}

}  // namespace model
