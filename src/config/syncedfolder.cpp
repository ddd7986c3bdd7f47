/*
 * Tells whether a path lies in a folder that a cloud service mirrors. SyncEnvironmentFrom collects
 * the candidate folders through the functions it is given, so it touches neither the real
 * environment nor the disk itself; CurrentSyncEnvironment supplies the real ones. SyncedBy then
 * compares text only, after bringing both sides to the same form. The folder list keeps its order,
 * and the first match decides.
 */
#include "config/syncedfolder.h"

#include <algorithm>

#include <QFileInfo>

#include "config/config.h"

namespace config {

namespace {

// A path compared by its parts: separators unified, trailing ones dropped, case folded on
// Windows (ASCII only, as the file system's own folding of other letters is not ours to guess).
std::string comparable(std::string path, bool windows) {
    // Elsewhere a backslash can be part of a file name, so it must not turn into a separator.
    if (windows) {
        std::replace(path.begin(), path.end(), '\\', '/');
        std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
        });
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Expects both arguments in the form comparable() returns.
bool within(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.size() < folder.size()) return false;
    if (path.compare(0, folder.size(), folder) != 0) return false;
    // A shared prefix is not enough: for the folder "/home/a/Dropbox", the path
    // "/home/a/Dropbox2/x" has '2' in the next position and fails, while "/home/a/Dropbox/x" has
    // '/'. The last test serves the root "/", which keeps its slash.
    return path.size() == folder.size() || path[folder.size()] == '/' || folder.back() == '/';
}

}  // namespace

SyncEnvironment SyncEnvironmentFrom(
    const std::function<std::optional<std::string>(const std::string&)>& env,
    const std::optional<std::string>& home, const std::function<bool(const std::string&)>& isDir,
    bool windows) {
    SyncEnvironment out;
    out.windows = windows;
    for (const char* name : {"OneDrive", "OneDriveConsumer", "OneDriveCommercial"}) {
        // An empty variable is passed over like an unset one. Two variables may name the same
        // folder; the duplicate does not change what SyncedBy answers.
        if (auto value = env(name); value && !value->empty()) {
            out.folders.emplace_back(SyncService::OneDrive, *value);
        }
    }
    if (home && !home->empty()) {
        const std::string sep = windows ? "\\" : "/";
        const std::pair<SyncService, const char*> beside[] = {
            {SyncService::Dropbox, "Dropbox"},
            {SyncService::GoogleDrive, "Google Drive"},
            {SyncService::GoogleDrive, "GoogleDrive"},
            {SyncService::GoogleDrive, "My Drive"},
        };
        for (const auto& [service, name] : beside) {
            const std::string folder = *home + sep + name;
            if (isDir(folder)) out.folders.emplace_back(service, folder);
        }
    }
    return out;
}

SyncEnvironment CurrentSyncEnvironment() {
    const auto home = HomeDir();
    return SyncEnvironmentFrom(
        [](const std::string& name) -> std::optional<std::string> {
            if (!qEnvironmentVariableIsSet(name.c_str())) return std::nullopt;
            return qEnvironmentVariable(name.c_str()).toStdString();
        },
        home ? std::optional(home->toStdString()) : std::nullopt,
        [](const std::string& folder) { return QFileInfo(QString::fromStdString(folder)).isDir(); },
#ifdef Q_OS_WIN
        true
#else
        false
#endif
    );
}

SyncService SyncedBy(const SyncEnvironment& environment, const std::string& path) {
    const std::string p = comparable(path, environment.windows);
    for (const auto& [service, folder] : environment.folders) {
        if (within(p, comparable(folder, environment.windows))) return service;
    }
    return SyncService::None;
}

}  // namespace config
