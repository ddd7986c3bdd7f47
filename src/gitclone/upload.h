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
};

// Commits exactly the request's paths with its message: other paths stay as they were, staged
// or not. Writes `.gitignore` first when asked. A cancel takes effect between git runs, never
// inside one that writes.
base::Error CommitPaths(const base::Context& ctx, const std::string& dir,
                        const CommitRequest& request);

// A commit not online yet that must not be uploaded without asking.
struct HeldCommit {
    std::string commit;        // full object name
    std::string subject;       // first line of its message
    std::string path;          // the file it adds
    Hold hold = Hold::Secret;  // Secret or TooLarge
};
// Looks at the commits of HEAD that no refs/remotes/origin/* holds, oldest first: each file such
// a commit adds with a secret's name or content, and the first over kTooLargeBytes; empty when
// all may go. Only reads (3 git runs, 1 when nothing is waiting to go online).
base::Result<std::vector<HeldCommit>> CheckOutgoing(const base::Context& ctx,
                                                    const std::string& dir);

// The payload of the error that stops an upload for such commits (err.as<UploadHeld>()).
struct UploadHeld {
    std::vector<HeldCommit> commits;
};
base::Error uploadHeldError(std::vector<HeldCommit> commits);

// Leaves out the commits the user let go ("Trotzdem hochladen").
std::vector<HeldCommit> WithoutApproved(std::vector<HeldCommit> held,
                                        const std::vector<std::string>& approved);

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
