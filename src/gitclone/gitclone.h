// gitclone: all the app does with git: clone, sync, commit, conflicts, the working copy's state.
// Named after its first job, cloning a project; it runs every git command of the app now.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/result.h"
#include "gitclone/trouble.h"

// Drives the external git program for the projects: clone, fetch and merge, push, local changes,
// commit, identity, merge conflicts and where a working copy stands. Every call runs
// synchronously in the caller's worker, bounded by its context; nothing here keeps state.
//
// Time limits. The caller's context bounds every call and is how a caller cancels. On top of it
// this package bounds each git run itself:
//   - transfers (the clone, fetch and push runs) are killed after kTransferSilenceLimit without
//     any output (git reports progress while data moves) and after kTransferLimit in all;
//   - every other git run is ended after kStepLimit;
//   - a run that writes the repository (add, commit, merge, checkout, …) ignores the caller's
//     cancel once started and ends only at its deadline; an operation of several runs returns
//     Canceled after the run under way. Runs that only read end at once.
// A caller therefore needs no deadline of its own; one it gives still applies.
namespace gitclone {

inline constexpr std::chrono::seconds kStepLimit{120};
inline constexpr std::chrono::seconds kTransferSilenceLimit{120};
inline constexpr std::chrono::minutes kTransferLimit{30};
// How long a run that writes gets to clean up after SIGTERM before it is killed.
inline constexpr std::chrono::seconds kGracefulEnd{5};

// The GitLab login of the signed-in account. Both may be empty.
struct Credentials {
    std::string Username;
    std::string Password;
};

// The git run (or check) an error comes from.
enum class Step {
    Clone,
    CleanRemote,
    Fetch,
    Merge,
    Push,
    Status,
    Conflicts,
    Add,
    Commit,
    Identity,
    Abort,
    Checkout,
    Reset,  // taking back commits not online yet
};

enum class Failure {
    NotInstalled,      // git not on PATH
    InvalidURL,        // detail: see URLProblem; the URL never with user-info
    TargetExists,      // detail: the target path
    NotTopLevel,       // the folder is not the top of its own working copy (no own .git)
    DubiousOwnership,  // git refuses the folder as owned by someone else; detail: git's message
    Canceled,          // the context was cancelled (the chain also .is(base::ErrCanceled))
    Deadline,          // a deadline passed (the chain also .is(base::ErrDeadlineExceeded))
    Stalled,           // a transfer reported nothing for kTransferSilenceLimit
    GitFailed,         // git exited non-zero; detail: git's own message, trimmed, no user-info
};

// Why a URL was refused (Failure::InvalidURL only).
enum class URLProblem {
    None,
    OptionLike,   // begins with "-": git would read it as an option
    Unparseable,  // detail: the parser's reason
    NoSchemeOrHost,
    // A password would travel unprotected: with credentials only https, or http to loopback.
    // detail: the URL without user-info.
    CredentialsUnprotected,
};

// The payload of every error this package returns (err.as<GitError>()).
struct GitError {
    Step step;
    Failure failure;
    std::string detail;
    URLProblem urlProblem = URLProblem::None;
    // GitFailed: what git's output says about the cause.
    Diagnosis diagnosis = {};
};

// Returned (wrapped in a GitError of Failure::NotInstalled) when git is not on PATH:
// err.is(ErrGitNotInstalled) holds.
extern const base::Error ErrGitNotInstalled;

// A transfer's progress, read from git's locale-independent "NN% (a/b)" figures.
struct Progress {
    int percent;  // 0..100 of the current phase
    int phase;    // counts the distinct phases seen, from 0
};
// Called on the worker thread that runs the transfer; may be empty.
using ProgressFn = std::function<void(const Progress&)>;

// True when an executable named "git" is found on PATH.
bool Available();

// Puts "https://" in front of a raw project URL that has neither "://" nor "@".
std::string NormalizeURL(const std::string& raw);

// Clones rawURL into target, which must not exist yet; "origin" ends up without user-info. A
// clone that fails or is cancelled removes the folder it created (never one that was there).
base::Error Clone(const base::Context& ctx, const std::string& rawURL, const std::string& target,
                  Credentials creds, ProgressFn progress = {});
// Fetches the remote's default branch (for Merge) and every branch into refs/remotes/origin/*.
// A remote without any branch fetches nothing and leaves nothing to merge.
base::Error Fetch(const base::Context& ctx, const std::string& dir, const std::string& rawURL,
                  Credentials creds, ProgressFn progress = {});
// Merges what the last Fetch brought for the branch HEAD is on (see SyncBranch): on the remote's
// default branch that branch, on another one its upstream on origin or origin's branch of the
// same name, and nothing when there is none. Once it has started, the caller's cancel does not
// stop it (a killed merge leaves index.lock or half a merge behind); it runs with progress and
// ends only after kTransferSilenceLimit without any output from git (or at the caller's
// deadline, if it gave one). progress gets git's figures while it checks out files.
base::Error Merge(const base::Context& ctx, const std::string& dir, ProgressFn progress = {});
// Fetch, then Merge. A remote without any branch counts as pulled, so that the first push can
// create one.
base::Error Pull(const base::Context& ctx, const std::string& dir, const std::string& rawURL,
                 Credentials creds, ProgressFn progress = {});
// Pushes the current branch to the branch of the same name at rawURL and moves
// refs/remotes/origin/<branch> to what was pushed. A branch other than the remote's default one
// that has no upstream on origin gets origin/<branch> as its upstream.
base::Error Push(const base::Context& ctx, const std::string& dir, const std::string& rawURL,
                 Credentials creds, ProgressFn progress = {});

// True when the working copy has changes, untracked files included.
base::Result<bool> HasChanges(const base::Context& ctx, const std::string& dir);
// True when git lists at least one unmerged path.
base::Result<bool> HasConflicts(const base::Context& ctx, const std::string& dir);
// Stages every change and commits it with the message exactly as given.
base::Error Commit(const base::Context& ctx, const std::string& dir, const std::string& message);

// True when git has an identity for commits in dir (empty: anywhere): user.name and user.email
// from any git config, or GIT_AUTHOR_* / GIT_COMMITTER_* in the environment.
base::Result<bool> HasIdentity(const base::Context& ctx, const std::string& dir);
// Stores name and e-mail in the user's global git config.
base::Error SetGlobalIdentity(const base::Context& ctx, const std::string& name,
                              const std::string& email);

// An operation started outside the app (a terminal, an assistant) and not finished yet. The app
// never continues or aborts one: an abort throws away resolutions and replayed commits. A merge
// is not among them: the conflict assistant handles it wherever it was started.
enum class Underway { None, Rebase, Am, CherryPick, Revert, Bisect };

// Where a working copy stands.
struct State {
    int localChanges;  // entries of the porcelain status, untracked files included
    int incoming;      // commits on refs/remotes/origin/<branch> that HEAD lacks
    int outgoing;      // commits of HEAD that refs/remotes/origin/<branch> lacks
    bool conflict;     // a merge is unresolved or paths are unmerged (not in an Underway one)
    bool onlineKnown;  // refs/remotes/origin/<branch> exists, so incoming/outgoing mean something
    Underway underway = Underway::None;
    std::string branch;     // the branch when it is not the remote's default one, else empty
    bool detached = false;  // HEAD names no branch: nothing is synchronised
};
// One status run (and a count of commits when no upstream is configured).
base::Result<State> ReadState(const base::Context& ctx, const std::string& dir);

enum class ConflictKind {
    BothModified,
    DeletedByUs,
    DeletedByThem,
    BothAdded,
    AddedByUs,
    AddedByThem
};
struct ConflictedFile {
    std::string path;  // relative to the working copy, with "/"
    ConflictKind kind;
};
// The unmerged paths, in git's order.
base::Result<std::vector<ConflictedFile>> ConflictedFiles(const base::Context& ctx,
                                                          const std::string& dir);
// Resolves path with the local side (a file deleted locally stays deleted).
base::Error KeepMine(const base::Context& ctx, const std::string& dir, const std::string& path);
// Resolves path with the fetched side (a file deleted there is deleted here).
base::Error TakeTheirs(const base::Context& ctx, const std::string& dir, const std::string& path);
// Takes the file as it is now in the working copy (present or deleted) as its resolution.
base::Error MarkResolved(const base::Context& ctx, const std::string& dir, const std::string& path);
// Goes back to the state before the merge; local commits stay.
base::Error AbortMerge(const base::Context& ctx, const std::string& dir);
base::Result<bool> MergeInProgress(const base::Context& ctx, const std::string& dir);
// Commits the resolved merge with git's own message.
base::Error CommitMerge(const base::Context& ctx, const std::string& dir);

}  // namespace gitclone
