#include <cstdint>

#include "base/process.h"
#include "installer/installer.h"

namespace installer {

InstallResult Install(const base::Context& ctx, const std::string& name) {
    const auto package = findPackage(name);
    if (!package) return {Outcome::UnknownTool, {}};
    return installWinGet(ctx, *package);
}

std::vector<std::string> winGetArgs(const Package& package, bool disableInteractivity) {
    std::vector<std::string> args{"install",
                                  "--id",
                                  package.WinGetID,
                                  "-e",
                                  "--source",
                                  "winget",
                                  "--accept-package-agreements",
                                  "--accept-source-agreements"};
    if (disableInteractivity) args.push_back("--disable-interactivity");
    return args;
}

InstallResult installWinGet(const base::Context& ctx, const Package& package) {
    const auto winget = base::lookPath("winget");
    if (!winget) return {Outcome::WinGetMissing, {}};
    auto runWinGet = [&](bool disableInteractivity) {
        base::Command cmd{*winget, winGetArgs(package, disableInteractivity), {}, {}, {}};
        // Closing the window must not kill an installation half done.
        cmd.killOnClose = false;
        base::RunOptions options;
        options.silenceLimit = kIdleLimit;
        options.mergeStreams = true;  // winget's lines in the order it wrote them
        return base::run(ctx, cmd, options);
    };
    base::RunOutput out = runWinGet(true);
    // winget 1.2 (older Windows 11 images) does not know --disable-interactivity.
    if (out.exitStatus && static_cast<std::uint32_t>(*out.exitStatus) == kInvalidArguments)
        out = runWinGet(false);
    const std::string text = cleanOutput(out.output);
    // Killed (deadline, idle limit) or not started: no status to read.
    if (!out.exitStatus) return {Outcome::Failed, text};
    return {outcomeOf(*out.exitStatus), text};
}

}  // namespace installer
