// The company-network settings of one transfer: the system's certificate store and proxy, each
// unless the user's own git configuration decides it.
#include "gitclone/internal.h"
#include "gitnetwork/gitnetwork.h"

#include <cstdlib>
#include <mutex>

namespace gitclone {

namespace {

std::mutex readerLock;
std::function<gitnetwork::SystemSettings()> systemReader;

gitnetwork::SystemSettings readSystem() {
    std::function<gitnetwork::SystemSettings()> reader;
    {
        std::lock_guard lock(readerLock);
        reader = systemReader;
    }
    return reader ? reader() : gitnetwork::ReadSystemSettings();
}

}  // namespace

void setSystemNetworkReader(std::function<gitnetwork::SystemSettings()> reader) {
    std::lock_guard lock(readerLock);
    systemReader = std::move(reader);
}

std::vector<std::string> networkArgs(const base::Context& ctx, Step step, const std::string& dir) {
    const gitnetwork::SystemSettings system = readSystem();
    if (!system.certificateStore && !system.proxy) return {};
    // The user's configuration as git reads it in that folder (system, global, the project's).
    GitRun read{step, dir, {"config", "--get-regexp", "^http\\."}};
    read.exitOneIsNo = true;  // no such entry
    auto out = runGit(ctx, read);
    // Unknown, so nothing of ours overrides what the user may have set.
    if (!out.ok()) return {};
    const gitnetwork::UserSettings user = gitnetwork::UserSettingsFrom(
        out->no ? std::string() : out->out,
        [](const std::string& name) -> std::optional<std::string> {
            const char* value = std::getenv(name.c_str());
            return value ? std::optional<std::string>(value) : std::nullopt;
        });
    std::vector<std::string> args;
    for (const auto& [name, value] : gitnetwork::ForTransfer(system, user)) {
        args.push_back("-c");
        args.push_back(name + "=" + value);
    }
    return args;
}

}  // namespace gitclone
