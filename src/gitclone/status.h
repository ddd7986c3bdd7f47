#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/result.h"

// The working copy's status from one read-only git run: branch, ahead/behind and every changed
// path. The one source for the state line, the synchronisation's "anything to commit?" and the
// list of files a commit would take.
namespace gitclone {

// One path of the working copy's status.
struct StatusEntry {
    enum class Kind { Added, Modified, Deleted, Renamed, Unmerged, Untracked };
    Kind kind = Kind::Modified;
    std::string path;       // relative to the working copy, '/'-separated, as git prints it
    std::string origPath;   // Renamed: the path before
    bool staged = false;    // the index differs from HEAD
    bool unstaged = false;  // the working tree differs from the index (always true for Untracked)
};

struct WorkingStatus {
    std::string branch;        // empty when HEAD is detached
    bool unborn = false;       // the branch has no commit yet
    bool hasUpstream = false;  // the branch's upstream is configured and exists
    int ahead = 0;             // commits not yet online
    int behind = 0;            // commits online not yet here
    std::vector<StatusEntry> entries;

    bool hasUnmerged() const;
};

// Parses the output of `git status --porcelain=v2 --branch -z`. Records it does not know are
// skipped.
WorkingStatus ParseStatus(std::string_view porcelainV2z);

// Runs that one status (untracked files one by one) without taking git's optional locks, so it
// never blocks or leaves behind a lock of a run that writes, and may be ended at any time.
base::Result<WorkingStatus> ReadStatus(const base::Context& ctx, const std::string& dir);

struct State;
// The state line's figures from a status; merging: a merge is unfinished (MERGE_HEAD).
State StateOf(const WorkingStatus& status, bool merging);

}  // namespace gitclone
