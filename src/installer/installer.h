// installer: installs a missing tool (winget on Windows, advice elsewhere) and reads how it went.
// Named for its one job.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"

namespace installer {

// Which winget package installs a tool of the system check.
struct Package {
    std::string Name;      // the tool's display name, as in systemcheck::Tools
    std::string WinGetID;  // passed after "--id"
};

// The package table: systemcheck::ToolTable's names and winget ids, in its order. "npm" comes
// with Node.js.
extern const std::vector<Package> packages;

// How an installation ended. The first three are successes.
enum class Outcome {
    Installed,
    AlreadyInstalled,
    RestartRequired,  // installed; Windows must restart to finish
    Cancelled,        // e.g. the administrator prompt was declined
    Busy,             // another installation is running
    InUse,            // a program or file to replace is in use
    Failed,
    WinGetMissing,
    UnknownTool,
};

struct InstallResult {
    Outcome outcome = Outcome::Failed;
    // winget's output without progress frames, shortened to its first and last lines.
    std::string output;

    bool succeeded() const {
        return outcome == Outcome::Installed || outcome == Outcome::AlreadyInstalled ||
               outcome == Outcome::RestartRequired;
    }
};

// An installation ends after this long without any output from winget, and after kTotalLimit
// in all (the caller's context carries that one).
inline constexpr std::chrono::milliseconds kIdleLimit = std::chrono::seconds(300);
inline constexpr std::chrono::milliseconds kTotalLimit = std::chrono::minutes(30);

// Installs the tool with this display name through winget, bound to ctx. winget runs in a job
// that this program's end does not kill, with kIdleLimit.
InstallResult Install(const base::Context& ctx, const std::string& name);

// The first row of packages whose Name equals name exactly (case matters, nothing trimmed).
std::optional<Package> findPackage(const std::string& name);

// Runs one non-interactive winget installation of the package, bound to ctx.
InstallResult installWinGet(const base::Context& ctx, const Package& package);

// winget's arguments for the package; without --disable-interactivity for the winget versions
// that do not know it.
std::vector<std::string> winGetArgs(const Package& package, bool disableInteractivity);

// winget's exit status read as an outcome.
Outcome outcomeOf(long long exitStatus);

// winget's exit status when it refuses an argument it does not know.
inline constexpr long long kInvalidArguments = 0x8A150002;

// The output as a person reads it: carriage-return overwrites resolved to their last frame,
// lines of spinner characters and block progress bars dropped, blank lines dropped; then the
// first line and the last `tail` lines, with "…" where lines were left out.
std::string cleanOutput(std::string_view raw, std::size_t tail = 5);

// s in double quotes with backslash escapes, as a "%q" format writes it: \" and \\, the usual
// escapes of control characters, \xNN for bytes that are not UTF-8, \uNNNN for invisible
// characters; everything printable (umlauts too) stays as it is.
std::string quoted(std::string_view s);

}  // namespace installer

namespace installer {

// Who installs tools on this machine: winget on Windows, elsewhere the platform's package
// manager, which the user runs (the program only shows the command).
enum class PackageManager { WinGet, Apt, Dnf, Pacman, Zypper, Brew, Unknown };

// The package manager a Linux distribution uses, from the text of its os-release file (ID, then
// ID_LIKE in order); Unknown when none of them is known.
PackageManager packageManagerOf(std::string_view osRelease);

// This machine's: WinGet on Windows, Brew on macOS, on Linux from /etc/os-release (or
// /usr/lib/os-release). Reads a file: call it once, at start.
PackageManager hostPackageManager();

// The command that installs the tool with that manager ("sudo apt install git"); the assistants
// come through npm everywhere but on Windows. Empty for WinGet, for Unknown (the help page
// serves) and for a tool without a package.
std::string installCommand(const std::string& tool, PackageManager manager);

}  // namespace installer
