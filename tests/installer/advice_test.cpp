/*
 * Pins the two lookups behind the advice on installing a tool by hand: the text of an os-release
 * file leads to a package manager, and a tool's name with a manager leads to a command line. Both
 * are checked from tables and run no program, so the results are the same on any system. What
 * finds no match has a defined answer in both: PackageManager::Unknown in the first, an empty
 * command in the second.
 */
#include <gtest/gtest.h>

#include "installer/installer.h"

namespace {

using installer::PackageManager;

// Real os-release files (cut to the lines that matter) and what they lead to.
TEST(InstallAdvice, PackageManagerFromOsRelease) {
    // ID and ID_LIKE both count, and ID_LIKE may be a list: Linux Mint reaches Apt through "ubuntu
    // debian". Values come with or without quotes, and a line may end in \r\n, as Fedora's does.
    // Keys must match whole: VARIANT_ID and MY_ID only end in "ID" and lead nowhere.
    const std::vector<std::pair<std::string, PackageManager>> cases = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nID=debian\n",
         PackageManager::Apt},
        {"NAME=\"Ubuntu\"\nID=ubuntu\nID_LIKE=debian\n", PackageManager::Apt},
        {"NAME=\"Linux Mint\"\nID=linuxmint\nID_LIKE=\"ubuntu debian\"\n", PackageManager::Apt},
        {"NAME=\"Fedora Linux\"\nID=fedora\r\nVERSION_ID=40\r\n", PackageManager::Dnf},
        {"NAME=\"Rocky Linux\"\nID=\"rocky\"\nID_LIKE=\"rhel centos fedora\"\n",
         PackageManager::Dnf},
        {"NAME=\"Arch Linux\"\nID=arch\n", PackageManager::Pacman},
        {"NAME=\"EndeavourOS\"\nID=endeavouros\nID_LIKE=arch\n", PackageManager::Pacman},
        {"NAME=\"openSUSE Tumbleweed\"\nID=\"opensuse-tumbleweed\"\nID_LIKE=\"opensuse suse\"\n",
         PackageManager::Zypper},
        {"NAME=\"NixOS\"\nID=nixos\n", PackageManager::Unknown},
        {"ID_LIKE=debian\n", PackageManager::Apt},  // no ID of its own
        {"VARIANT_ID=debian\nMY_ID=fedora\n", PackageManager::Unknown},
        {"", PackageManager::Unknown},
    };
    for (const auto& [text, want] : cases) {
        EXPECT_EQ(installer::packageManagerOf(text), want) << text;
    }
}

TEST(InstallAdvice, CommandPerToolAndManager) {
    struct Case {
        std::string tool;
        PackageManager manager;
        std::string command;
    };
    // Package names differ by manager: PHP is php-cli for Apt and Dnf but php for Pacman, and with
    // Brew both Node.js and npm come from node. Codex and Claude are installed through npm, so
    // their command stays the same even when the manager is Unknown.
    const std::vector<Case> cases = {
        {"Git", PackageManager::Apt, "sudo apt install git"},
        {"PHP", PackageManager::Apt, "sudo apt install php-cli"},
        {"npm", PackageManager::Apt, "sudo apt install npm"},
        {"Node.js", PackageManager::Dnf, "sudo dnf install nodejs"},
        {"PHP", PackageManager::Dnf, "sudo dnf install php-cli"},
        {"PHP", PackageManager::Pacman, "sudo pacman -S php"},
        {"Composer", PackageManager::Zypper, "sudo zypper install composer"},
        {"Node.js", PackageManager::Brew, "brew install node"},
        {"npm", PackageManager::Brew, "brew install node"},
        {"Codex", PackageManager::Apt, "npm install -g @openai/codex"},
        {"Claude", PackageManager::Brew, "npm install -g @anthropic-ai/claude-code"},
        {"Claude", PackageManager::Unknown, "npm install -g @anthropic-ai/claude-code"},
        {"Git", PackageManager::Unknown, ""},  // the help page instead
        {"Git", PackageManager::WinGet, ""},   // winget installs it
        {"git", PackageManager::Apt, ""},      // names are exact
    };
    for (const Case& c : cases) {
        EXPECT_EQ(installer::installCommand(c.tool, c.manager), c.command) << c.tool;
    }
}

}  // namespace
