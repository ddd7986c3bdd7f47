#include <fstream>
#include <iterator>
#include <sstream>

#include "installer/installer.h"

namespace installer {

namespace {

// The value of KEY=value in an os-release text, quotes removed.
std::string field(std::string_view text, std::string_view key) {
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 ||
            line[key.size()] != '=')
            continue;
        std::string value = line.substr(key.size() + 1);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return value;
    }
    return {};
}

PackageManager managerOfId(const std::string& id) {
    if (id == "debian" || id == "ubuntu") return PackageManager::Apt;
    if (id == "fedora" || id == "rhel" || id == "centos") return PackageManager::Dnf;
    if (id == "arch") return PackageManager::Pacman;
    if (id == "opensuse" || id == "suse" || id.rfind("opensuse-", 0) == 0 || id == "sles")
        return PackageManager::Zypper;
    return PackageManager::Unknown;
}

struct Names {
    const char* git;
    const char* node;
    const char* npm;
    const char* php;
    const char* composer;
};

Names namesFor(PackageManager m) {
    switch (m) {
        case PackageManager::Apt:
        case PackageManager::Dnf:
            return {"git", "nodejs", "npm", "php-cli", "composer"};
        case PackageManager::Brew:
            return {"git", "node", "node", "php", "composer"};  // npm comes with node
        default:
            return {"git", "nodejs", "npm", "php", "composer"};
    }
}

// How the manager installs a package, up to the package's name; nullptr for none it knows.
const char* installPrefix(PackageManager m) {
    struct Entry {
        PackageManager manager;
        const char* prefix;
    };
    static constexpr Entry kPrefixes[] = {
        {PackageManager::Apt, "sudo apt install "},
        {PackageManager::Dnf, "sudo dnf install "},
        {PackageManager::Pacman, "sudo pacman -S "},
        {PackageManager::Zypper, "sudo zypper install "},
        {PackageManager::Brew, "brew install "},
    };
    for (const Entry& e : kPrefixes) {
        if (e.manager == m) return e.prefix;
    }
    return nullptr;
}

}  // namespace

PackageManager packageManagerOf(std::string_view osRelease) {
    std::vector<std::string> ids{field(osRelease, "ID")};
    std::istringstream like(field(osRelease, "ID_LIKE"));
    ids.insert(ids.end(), std::istream_iterator<std::string>(like), {});
    for (const std::string& id : ids) {
        if (const PackageManager m = managerOfId(id); m != PackageManager::Unknown) return m;
    }
    return PackageManager::Unknown;
}

PackageManager hostPackageManager() {
#if defined(_WIN32)
    return PackageManager::WinGet;
#elif defined(__APPLE__)
    return PackageManager::Brew;
#else
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(path);
        if (!in) continue;
        std::string text((std::istreambuf_iterator<char>(in)), {});
        return packageManagerOf(text);
    }
    return PackageManager::Unknown;
#endif
}

std::string installCommand(const std::string& tool, PackageManager manager) {
    if (manager == PackageManager::WinGet) return {};
    if (tool == "Codex") return "npm install -g @openai/codex";
    if (tool == "Claude") return "npm install -g @anthropic-ai/claude-code";
    const char* prefix = installPrefix(manager);
    if (!prefix) return {};
    const Names n = namesFor(manager);
    const char* name = tool == "Git"        ? n.git
                       : tool == "Node.js"  ? n.node
                       : tool == "npm"      ? n.npm
                       : tool == "PHP"      ? n.php
                       : tool == "Composer" ? n.composer
                                            : nullptr;
    return name ? prefix + std::string(name) : std::string();
}

}  // namespace installer
