#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace config {

// A service that mirrors a folder to the cloud. Such a service damages git's folder (.git):
// refs duplicated as "main 2", conflict copies, placeholders for files not on disk.
enum class SyncService { None, OneDrive, Dropbox, GoogleDrive };

// Where sync services keep their folders on this machine.
struct SyncEnvironment {
    // Windows paths compare without regard to case, with either separator.
    bool windows = false;
    std::vector<std::pair<SyncService, std::string>> folders;
};

// The folders named by the environment: OneDrive's variables (`OneDrive`, `OneDriveConsumer`,
// `OneDriveCommercial`) and, below the home folder, the folders the Dropbox and Google Drive
// clients use where they exist. env: a variable's value (nothing when unset); isDir: whether a
// folder exists.
SyncEnvironment SyncEnvironmentFrom(
    const std::function<std::optional<std::string>(const std::string&)>& env,
    const std::optional<std::string>& home, const std::function<bool(const std::string&)>& isDir,
    bool windows);

// This machine's environment.
SyncEnvironment CurrentSyncEnvironment();

// The service whose folder holds `path` (the folder itself or anything below it), or None.
SyncService SyncedBy(const SyncEnvironment& environment, const std::string& path);

}  // namespace config
