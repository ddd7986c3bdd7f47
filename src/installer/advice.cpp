/*
 * Turns a tool's name and a package manager into the command line a user can run, and finds out
 * which manager this machine has. On Linux the os-release text is reduced to distribution ids, and
 * the first id with a known manager wins. The command is then put together from a fixed prefix per
 * manager and the package name in the tool's table row. Nothing is run here; an empty string means
 * there is no command to show.
 */
#include <fstream>
#include <iterator>
#include <sstream>

#include "installer/installer.h"
#include "systemcheck/tooltable.h"

namespace installer {

namespace {

// The value of KEY=value in an os-release text, quotes removed.
std::string field(std::string_view text, std::string_view key) {
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The size check keeps the index of the "=" test inside the line. That test also stops a
        // key from matching a longer one: "ID" does not match "ID_LIKE=debian", where the next
        // character is "_".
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
    // rfind with position 0 is a prefix test, so "opensuse-leap" and "opensuse-tumbleweed" both
    // match.
    if (id == "opensuse" || id == "suse" || id.rfind("opensuse-", 0) == 0 || id == "sles")
        return PackageManager::Zypper;
    return PackageManager::Unknown;
}

// The tool's package under that manager; empty for none.
const std::string& packageFor(const systemcheck::SystemPackages& p, PackageManager m) {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string none;
    switch (m) {
        case PackageManager::Apt:
            return p.Apt;
        case PackageManager::Dnf:
            return p.Dnf;
        case PackageManager::Pacman:
            return p.Pacman;
        case PackageManager::Zypper:
            return p.Zypper;
        case PackageManager::Brew:
            return p.Brew;
        case PackageManager::WinGet:
        case PackageManager::Unknown:
            break;
    }
    return none;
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
    // ID goes first so that the distribution's own name outranks its relatives. ID=linuxmint with
    // ID_LIKE="ubuntu debian" is unknown at the first id and becomes Apt at "ubuntu". A missing ID
    // adds an empty string, which matches no manager.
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
        // The first file that opens decides, even when its text leads to Unknown.
        return packageManagerOf(text);
    }
    return PackageManager::Unknown;
#endif
}

std::string installCommand(const std::string& tool, PackageManager manager) {
    const systemcheck::ToolRow* row = systemcheck::RowNamed(tool);
    if (!row || manager == PackageManager::WinGet) return {};
    // Comes before the prefix lookup, so a tool with an npm package gets this command under every
    // manager but WinGet, Unknown included.
    if (!row->Npm.empty()) return "npm install -g " + row->Npm;
    const char* prefix = installPrefix(manager);
    const std::string& name = packageFor(row->Packages, manager);
    return prefix && !name.empty() ? prefix + name : std::string();
}

}  // namespace installer
