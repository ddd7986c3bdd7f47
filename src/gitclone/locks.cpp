// The lock files a git run of ours leaves when it had to be ended hard, and the check that no
// other git works in the folder before any of them is removed.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#ifdef _WIN32
#include <cwchar>
// clang-format off
#include <windows.h>
#include <tlhelp32.h>  // needs windows.h first
// clang-format on
#endif

#include "base/fspath.h"
#include "gitclone/internal.h"

namespace gitclone {

namespace {

namespace fs = std::filesystem;

// The subcommand after the global options ("-c name=value" takes two arguments).
std::string subcommand(const std::vector<std::string>& args) {
    size_t i = 0;
    while (i < args.size() && args[i].starts_with("-")) i += args[i] == "-c" ? 2 : 1;
    return i < args.size() ? args[i] : std::string();
}

bool has(const std::vector<std::string>& args, std::string_view prefix) {
    return std::any_of(args.begin(), args.end(),
                       [&](const std::string& a) { return a.starts_with(prefix); });
}

unsigned kindOf(const fs::path& relative) {
    if (relative == "index.lock") return kIndexLock;
    if (relative == "config.lock") return kConfigLock;
    // HEAD.lock, ORIG_HEAD.lock, packed-refs.lock, refs/…/x.lock and the like.
    return kRefLocks;
}

#ifndef _WIN32
bool inside(const fs::path& p, const fs::path& folder) {
    return std::mismatch(folder.begin(), folder.end(), p.begin(), p.end()).first == folder.end();
}
#endif

}  // namespace

unsigned locksWrittenBy(const std::vector<std::string>& args) {
    const std::string command = subcommand(args);
    static const std::vector<std::string> kIndexOnly = {"add",          "rm",        "mv",
                                                        "update-index", "read-tree", "restore"};
    static const std::vector<std::string> kIndexAndRefs = {
        "commit", "merge",  "checkout", "switch", "reset", "cherry-pick",
        "revert", "rebase", "am",       "stash",  "pull"};
    static const std::vector<std::string> kRefsOnly = {"fetch", "push", "update-ref", "tag"};
    const auto in = [&](const std::vector<std::string>& list) {
        return std::find(list.begin(), list.end(), command) != list.end();
    };
    if (command == "clone") return kIndexLock | kRefLocks | kConfigLock;
    if (in(kIndexAndRefs)) return kIndexLock | kRefLocks;
    if (in(kIndexOnly)) return kIndexLock;
    if (in(kRefsOnly)) return kRefLocks;
    if (command == "config" || command == "remote") return kConfigLock;
    if (command == "branch") {
        return has(args, "--set-upstream-to") || has(args, "-u") ? kConfigLock | kRefLocks
                                                                 : kRefLocks;
    }
    // Anything else: its locks are left to the stale-lock question.
    return 0;
}

bool otherGitRunsIn(const std::string& dir) {
#ifdef _WIN32
    // Another process's folder cannot be read here: any git running counts.
    (void)dir;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return true;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    bool found = false;
    for (BOOL ok = Process32FirstW(snap, &entry); ok && !found; ok = Process32NextW(snap, &entry)) {
        found = _wcsicmp(entry.szExeFile, L"git.exe") == 0;
    }
    CloseHandle(snap);
    return found;
#else
    std::error_code ec;
    fs::path folder = fs::weakly_canonical(base::fsPath(dir), ec);
    if (ec) return true;
    if (!folder.has_filename()) folder = folder.parent_path();  // "…/wc/"
    fs::directory_iterator it("/proc", ec), end;
    if (ec) return true;  // cannot tell: nothing is removed
    for (; it != end; it.increment(ec)) {
        if (ec) return true;
        const std::string pid = it->path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string name;
        std::getline(std::ifstream(it->path() / "comm"), name);
        // git, git-remote-https, git-upload-pack, …
        if (!name.starts_with("git")) continue;
        std::error_code cwdEc;
        const fs::path cwd = fs::read_symlink(it->path() / "cwd", cwdEc);
        if (!cwdEc && inside(cwd, folder)) return true;
    }
    return false;
#endif
}

void removeLocksOf(const std::string& dir, const std::vector<std::string>& args,
                   fs::file_time_type since) {
    const unsigned kinds = locksWrittenBy(args);
    if (kinds == 0 || otherGitRunsIn(dir)) return;
    std::error_code ec;
    const fs::path gitDir = base::fsPath(dir) / ".git";
    fs::recursive_directory_iterator it(gitDir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        // Objects are written whole and renamed into place: no locks among them.
        if (it.depth() == 0 && p.filename() == "objects") {
            it.disable_recursion_pending();
            continue;
        }
        std::error_code fileEc;
        if (p.extension() != ".lock" || !it->is_regular_file(fileEc)) continue;
        if ((kindOf(p.lexically_relative(gitDir)) & kinds) == 0) continue;
        const auto written = fs::last_write_time(p, fileEc);
        if (!fileEc && written >= since) fs::remove(p, fileEc);
    }
}

}  // namespace gitclone
