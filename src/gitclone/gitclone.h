#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "base/context.h"
#include "base/error.h"
#include "base/result.h"

// Drives the external git program for the project rows: clone, pull, push, local changes,
// commit and merge conflicts. Every call runs synchronously in the caller's worker, bounded by
// its context; nothing here keeps state.
namespace gitclone {

// The GitLab login of the signed-in account. Both may be empty.
struct Credentials {
    std::string Username;
    std::string Password;
};

enum class Step { Clone, CleanRemote, Fetch, Merge, Push, Status, Conflicts, Add, Commit, Identity, WorkingCopy, Abort, Checkout };
enum class Failure { NotInstalled, InvalidURL, TargetExists, NotTopLevel, DubiousOwnership, Canceled, Deadline, Stalled, GitFailed };
struct GitError { Step step; Failure failure; std::string detail; };
struct Progress { int percent; int phase; };
using ProgressFn = std::function<void(const Progress&)>;
inline constexpr std::chrono::milliseconds kStepLimit = std::chrono::seconds(120);
inline constexpr std::chrono::milliseconds kTransferSilenceLimit = std::chrono::seconds(120);
inline constexpr std::chrono::milliseconds kTransferLimit = std::chrono::minutes(30);
base::Error Clone(const base::Context& ctx, const std::string& rawURL, const std::string& target,
                  Credentials creds, ProgressFn progress);
base::Error Fetch(const base::Context&, const std::string& dir, const std::string& rawURL, Credentials, ProgressFn = {});
base::Error Merge(const base::Context&, const std::string& dir);
base::Error Push(const base::Context& ctx, const std::string& dir, const std::string& rawURL,
                 Credentials creds, ProgressFn progress);
base::Result<bool> HasIdentity(const base::Context&, const std::string& dir);
base::Error SetGlobalIdentity(const base::Context&, const std::string& name, const std::string& email);

// "Git ist nicht installiert": returned unwrapped by every operation when git is not on PATH.
extern const base::Error ErrGitNotInstalled;

// True when an executable named "git" is found on PATH.
bool Available();

// Puts "https://" in front of a raw project URL that has neither "://" nor "@".
std::string NormalizeURL(const std::string& raw);

// Clones rawURL into target (which must not exist yet); "origin" ends up without user-info.
base::Error Clone(const base::Context& ctx, const std::string& rawURL, const std::string& target,
                  Credentials creds);
// Merges the remote's default branch into the working copy. A remote without any branch counts
// as pulled, so that the first push can create one.
base::Error Pull(const base::Context& ctx, const std::string& dir, const std::string& rawURL,
                 Credentials creds);
// Pushes the current branch to the branch of the same name at rawURL.
base::Error Push(const base::Context& ctx, const std::string& dir, const std::string& rawURL,
                 Credentials creds);

// True when the working copy has changes, untracked files included.
base::Result<bool> HasChanges(const base::Context& ctx, const std::string& dir);
// Stages every change and commits it with the message exactly as given.
base::Error Commit(const base::Context& ctx, const std::string& dir, const std::string& message);
// True when git lists at least one unmerged path.
base::Result<bool> HasConflicts(const base::Context& ctx, const std::string& dir);

}  // namespace gitclone
