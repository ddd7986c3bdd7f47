#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "gitclone/gitclone.h"

// What a working copy's .git says, read from its files without starting git: the branch, a
// ref's commit, what the last fetch brought, and the origin URL. Used to skip git runs that
// would do nothing; any answer these cannot give is left to git.
namespace gitclone {

// The branch HEAD names ("main"); nothing when detached or unreadable.
std::optional<std::string> HeadBranch(const std::string& dir);
// The commit of a ref ("HEAD", "refs/remotes/origin/main"), loose or packed; nothing when it
// does not exist (an unborn branch) or cannot be read.
std::optional<std::string> RefCommit(const std::string& dir, const std::string& ref);
// The commit the last fetch marked for merging (FETCH_HEAD's first such line); nothing when it
// fetched nothing.
std::optional<std::string> FetchedCommit(const std::string& dir);
// True while a merge is unfinished (MERGE_HEAD).
bool MergeHeadExists(const std::string& dir);
// The operation someone else left unfinished in the working copy, read from .git's files.
Underway UnderwayIn(const std::string& dir);

// The branch a synchronisation works on.
struct SyncBranch {
    std::string name;          // empty: HEAD is detached (or unreadable)
    std::string online;        // the branch on origin it takes in: its upstream there, else name
    bool isDefault = false;    // name is the remote's default branch
    bool upstreamSet = false;  // its upstream is a branch on origin (others are ignored)
};
// The default branch is the one refs/remotes/origin/HEAD names; without that ref (a copy cloned
// while the project was empty), the branch is the default one when the last fetch brought
// nothing to merge or brought exactly what origin has for it.
SyncBranch BranchToSync(const std::string& dir);

// .git/index.lock of the working copy: there while git writes its index.
std::filesystem::path IndexLockPath(const std::string& dir);

// remote.origin.url of the working copy's .git/config; nothing when the folder has no .git
// folder, the config cannot be read, or it names no origin.
std::optional<std::string> OriginURL(const std::string& dir);
// True when .git/config moves the working tree elsewhere (core.worktree).
bool MovesWorkTree(const std::string& dir);

// Two repository URLs name the same repository: equal after removing user-info, lower-casing
// scheme and host, and dropping a trailing "/" or ".git". A raw project URL without scheme is
// read as https.
bool SameRepository(const std::string& a, const std::string& b);

// Whose a project's folder is.
enum class FolderKind {
    Missing,  // nothing there
    Plain,    // a folder without .git
    Project,  // a working copy of the project's repository
    Foreign,  // a working copy of another repository, or one without origin: git never runs there
};
FolderKind ClassifyFolder(const std::string& dir, const std::string& projectURL);

}  // namespace gitclone
