#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/result.h"
#include "gitclone/status.h"

// What a commit of the app holds and what an upload may carry: the changes sorted into the lines
// the commit dialog shows, secrets and huge files held back, exactly the chosen paths committed,
// `.gitignore` entries, and the check of commits made elsewhere before they go online.
namespace gitclone {

inline constexpr std::size_t kScanBytes = 64 * 1024;
inline constexpr std::uint64_t kHugeBytes = 50ull * 1024 * 1024;
inline constexpr std::uint64_t kTooLargeBytes = 100ull * 1024 * 1024;

// Why a line starts unchecked.
enum class Hold {
    None,
    Secret,     // name or content looks like a key or password
    Huge,       // over kHugeBytes: may still be chosen
    TooLarge,   // over kTooLargeBytes: cannot be chosen
    Generated,  // a folder of installed or built files, one line for all of them
};

// One line of the commit dialog.
struct ChangeLine {
    enum class Kind { New, Modified, Deleted, Renamed };
    Kind kind = Kind::Modified;
    // The file, or for Hold::Generated the folder with a trailing "/".
    std::string path;
    std::string origPath;  // Renamed: the path before
    int files = 1;         // Generated: how many changed files the folder holds
    Hold hold = Hold::None;
    // git has it in HEAD or the index, so ignoring it also needs it taken out of the index.
    bool tracked = false;
    // Some of it is staged already (by an assistant or a terminal).
    bool staged = false;

    bool checkedByDefault() const { return hold == Hold::None; }
    bool checkable() const { return hold != Hold::TooLarge; }
    // What a commit names for this line (both sides of a rename; a folder as one pathspec).
    std::vector<std::string> pathspecs() const;
};

// The lines for the status entries, by name alone (no file is read): generated folders folded
// into one line each, secret names held back. Unmerged entries are left out.
std::vector<ChangeLine> GroupChanges(const std::vector<StatusEntry>& entries);

// Holds back what only the files tell: sizes and the first kScanBytes of each text file that
// still exists in dir. Lines already held back are left as they are. Stops at ctx's end.
base::Error CheckFiles(const base::Context& ctx, const std::string& dir,
                       std::vector<ChangeLine>& lines);

// The secret rules themselves, for a path ("a/b/.env") and for the first bytes of a text.
bool SecretName(std::string_view path);
bool SecretText(std::string_view text);
// What in text looks like a key, as it may be shown without the key itself ("sk-proj-…",
// "postgres://…:…@"); empty when nothing does.
std::string SecretKind(std::string_view text);
// The same rules for git: pathspecs that select the secret names, and an extended regular
// expression for a line of secret text.
std::vector<std::string> SecretNamePathspecs();
std::string SecretTextPattern();

// The `.gitignore` line for a path ("/"-anchored, git's special characters escaped; a folder
// keeps its trailing "/"), or nothing for a path no line can name (a line break in it).
std::string IgnoreLine(const std::string& path);
// Appends the lines `.gitignore` of dir lacks (creating it), so that it ends in a line break.
// Returns whether the file was written.
base::Result<bool> AppendIgnore(const std::string& dir, const std::vector<std::string>& lines);

// What the user chose in the commit dialog.
struct CommitRequest {
    std::string message;
    // Pathspecs of the checked lines (ChangeLine::pathspecs); `.gitignore` is added when
    // `ignore` writes it.
    std::vector<std::string> paths;
    // Paths or folders ("x/") to add to `.gitignore` ("Immer ignorieren").
    std::vector<std::string> ignore;
    // Of those, the ones git tracks: taken out of the index, the files stay.
    std::vector<std::string> untrack;
    // Of `paths`, those the user chose although they were held back: the upload check lets
    // them go in this commit without asking again.
    std::vector<std::string> approved = {};
};

// Commits exactly the request's paths with its message: other paths stay as they were, staged
// or not (deletions and renames staged elsewhere included). During a merge, paths someone else
// staged that the merge did not touch, and whose staged content is the file on disk, are taken
// out of the index first unless chosen; the files stay. `.gitignore` is committed when the
// request writes it or chose it. A cancel takes effect between git runs, never inside one that
// writes. The commit made, or empty when there was nothing to commit.
base::Result<std::string> CommitPaths(const base::Context& ctx, const std::string& dir,
                                      const CommitRequest& request);

// Before a merge commit: takes the paths that someone else staged and the merge did not touch
// out of the index when their staged content is the file on disk and they are not in `keep`.
// Returns the staged paths that stay although nobody chose them (the merge commit takes them).
base::Result<std::vector<std::string>> UnstageOthersBeforeMergeCommit(
    const base::Context& ctx, const std::string& dir, const std::vector<std::string>& keep);

// "Immer ignorieren" of a tracked file commits from an index of its own and then sets the real
// index's entries of those paths to the commit. When that last step did not happen (a cancel, a
// closed window, a crash), this finishes it while HEAD is still that commit, and otherwise only
// forgets it. Cheap when there is nothing to finish (one file looked at).
base::Error FinishInterruptedCommit(const base::Context& ctx, const std::string& dir);

// A file of a commit not online yet that must not be uploaded without asking.
struct HeldCommit {
    std::string commit;        // full object name
    std::string subject;       // first line of its message
    std::string path;          // the file
    Hold hold = Hold::Secret;  // Secret or TooLarge
    // Why a Secret is held: empty when its name (or its name before a rename) says so;
    // otherwise what an added line looks like (SecretKind) and that line's number in the file.
    std::string key;
    int line = 0;
    bool added = true;  // the commit adds the file; false: it changes it
};

// A commit that is not online yet.
struct OutgoingCommit {
    std::string commit;
    std::string subject;
};

// How a file the user let go is named in the list of approvals.
std::string ApprovalKey(const std::string& commit, const std::string& path);

// What an upload would carry, judged right before it.
struct UploadCheck {
    std::string head;                      // HEAD as checked
    std::vector<OutgoingCommit> outgoing;  // every commit not online yet, oldest first
    std::vector<HeldCommit> held;          // what needs the user's yes, approvals left out
};

// The one check right before every push: what goes up are the commits of HEAD that no
// refs/remotes/origin/* holds (what others put online is never asked about again). Each of
// them, merge commits included, is judged by the secret rules: the names it adds or changes
// (both names of a rename), the lines it adds (not the lines a file had before), and the first
// file over kTooLargeBytes. `approved` holds ApprovalKey()s the user let go. Only reads.
base::Result<UploadCheck> CheckUpload(const base::Context& ctx, const std::string& dir,
                                      const std::vector<std::string>& approved);

// The payload of the error that stops an upload for such files (err.as<UploadHeld>()).
struct UploadHeld {
    UploadCheck check;
};
base::Error uploadHeldError(UploadCheck check);

// Why TakeBackCommits did nothing (err.as<TakeBackRefused>()).
struct TakeBackRefused {
    enum class Reason {
        Moved,          // HEAD is no longer the commit the user was told about
        NothingOnline,  // the branch has no online copy to go back to
        UnderWay,       // a merge or another git operation is under way
    };
    Reason reason;
};

// The way out of a held upload that keeps every file: the commits not online yet are taken
// back into the working copy (a soft reset to the branch's online copy), only while HEAD is
// still `head`. Their changes stay in the index and on disk, to be committed again.
base::Error TakeBackCommits(const base::Context& ctx, const std::string& dir,
                            const std::string& head);

// The payload of the error of a merge that did not start because files held back here changed
// online too (err.as<HeldBackChanged>()).
struct HeldBackChanged {
    std::vector<std::string> paths;
};
base::Error heldBackChangedError(std::vector<std::string> paths);

// Of paths, those that the fetched commit (FETCH_HEAD) changed since it parted from HEAD: the
// held-back files that keep a merge from starting.
base::Result<std::vector<std::string>> ChangedOnline(const base::Context& ctx,
                                                     const std::string& dir,
                                                     const std::vector<std::string>& paths);

}  // namespace gitclone
