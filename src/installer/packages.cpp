#include "installer/installer.h"

namespace installer {

const std::vector<Package> packages = {
    {"Git", "Git.Git"},
    {"Node.js", "OpenJS.NodeJS"},
    {"npm", "OpenJS.NodeJS"},
    {"PHP", "PHP.PHP"},
    {"Composer", "Composer.Composer"},
    {"Codex", "OpenAI.Codex"},
    {"Claude", "Anthropic.ClaudeCode"},
};

std::optional<Package> findPackage(const std::string& name) {
    for (const Package& p : packages) {
        if (p.Name == name) return p;
    }
    return std::nullopt;
}

}  // namespace installer
