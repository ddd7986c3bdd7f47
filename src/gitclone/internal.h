#pragma once

// Package-private parts of gitclone, shared by its sources and its tests.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/process.h"
#include "base/result.h"
#include "gitclone/gitclone.h"
#include "gitnetwork/gitnetwork.h"

namespace gitclone {

using EnvList = std::vector<std::pair<std::string, std::string>>;

// What one git run that talks to the remote gets: the URL for its command line, which never
// carries the credentials, and the environment entries that hand them to that run only.
struct AuthenticatedRemote {
    std::string url;
    EnvList env;
};

// The error of this package: a neutral message for logs, the GitError as payload, and cause
// (ErrGitNotInstalled, base::ErrCanceled, …) kept in the chain.
base::Error gitError(Step step, Failure failure, std::string detail, base::Error cause = {},
                     URLProblem problem = URLProblem::None, Diagnosis diagnosis = {});

// The trouble's name for the support log (English).
const char* troubleName(Trouble trouble);

// Checks the raw URL and prepares the credentials for one git run. Fails with
// Failure::InvalidURL (for `step`) for a URL git could read as an option, or, when a password is
// given, for one that cannot take credentials or would carry them unprotected. Without a password
// the normalised URL is returned as it is and git's own configuration decides about credentials.
base::Result<AuthenticatedRemote> authenticatedURL(Step step, const std::string& raw,
                                                   const Credentials& creds);

// Removes the user-info from every "scheme://user:password@host" URL in text.
std::string stripUserInfo(const std::string& text);

// Standard error of a git run without its progress display: the "\r" frames, the lines with
// "NN% (a/b)" figures, the counting lines ("…: 202, done.") and the "Total …" summary.
std::string withoutProgress(const std::string& text);

// Reads git's progress display piece by piece and reports each change of percent or phase.
class ProgressReader {
  public:
    explicit ProgressReader(ProgressFn report) : report_(std::move(report)) {}
    void feed(std::string_view chunk);

  private:
    void line(const std::string& text);
    ProgressFn report_;
    std::string partial_;
    std::map<std::string, int> phases_;
    int lastPercent_ = -1;
    int lastPhase_ = -1;
};

// What a successful git run wrote.
struct GitOutput {
    std::string out;
    std::string err;
    bool no = false;  // GitRun::exitOneIsNo and git ended with status 1
};

// How a git run may end. A run that only reads (status, rev-parse, ls-files, rev-list, …) runs
// without git's optional locks and is ended at once when the caller's context ends. A run that
// writes is never cut off half-way by a cancel: it starts only while the caller's context is
// live and then runs to its end, bounded by the caller's deadline and kStepLimit (a merge: by
// the silence limit instead); a transfer (clone, fetch, push) does end on cancel. A writing run
// or transfer that must end gets SIGTERM first so that git removes its own locks; where a run
// can only be ended hard (Windows), the lock files of the kinds it writes are removed afterwards
// (removeLocksOf), and no others.
bool writesRepository(const std::vector<std::string>& args);

// The kinds of lock file under .git a git command takes.
enum LockKind : unsigned {
    kIndexLock = 1,   // index.lock
    kRefLocks = 2,    // HEAD.lock, packed-refs.lock, refs/…/*.lock and the like
    kConfigLock = 4,  // config.lock
};
// The kinds the command in args writes; none for a command not known here.
unsigned locksWrittenBy(const std::vector<std::string>& args);
// True while another git process works in dir (on Windows, where another process's folder
// cannot be read: while any git runs).
bool otherGitRunsIn(const std::string& dir);
// Removes the "*.lock" files under dir's .git (its objects left out) of the kinds the command in
// args writes, last written at or after since: the locks of its run that started then and was
// ended hard. Nothing is removed while another git works in the folder; what is left is for the
// stale-lock question.
void removeLocksOf(const std::string& dir, const std::vector<std::string>& args,
                   std::filesystem::file_time_type since);

// Runs git with args in dir (empty: the current folder) for `step`. Its environment is the
// inherited one without the variables that would point git at another repository, plus env,
// GIT_TERMINAL_PROMPT=0 and, in a working copy, GIT_CEILING_DIRECTORIES at dir's parent. A
// transfer runs with --progress handling (progress, if set, gets the figures) and the transfer
// limits; any other run is bounded by kStepLimit. Failures come back as gitError of `step`.
struct GitRun {
    Step step;
    std::string dir;
    std::vector<std::string> args;
    EnvList env = {};
    bool transfer = false;
    ProgressFn progress = {};
    // Exit status 1 is an answer, not a failure (GitOutput::no).
    bool exitOneIsNo = false;
    // Any exit status below 128 is an answer (merge-file: the number of conflicts).
    bool exitStatusIsAnswer = false;
    // How much of standard output is kept from each end (see base::RunOptions).
    std::size_t keptOutput = base::kKeptOutputBytes;
    // A run that writes and is bounded by the silence limit instead of kStepLimit, with progress
    // as a transfer has (a merge that still moves files is not ended).
    bool untilSilent = false;
};
base::Result<GitOutput> runGit(const base::Context& ctx, const GitRun& call);

// The "-c name=value" arguments that let a transfer pass a company network: the system's
// certificate store and proxy (Windows), each only where the user's git configuration in dir and
// the proxy variables decide nothing. Costs one `git config` run where the system offers any.
std::vector<std::string> networkArgs(const base::Context& ctx, Step step, const std::string& dir);

// A question whose "no" is git's exit status 1 ("rev-parse -q --verify", "symbolic-ref -q"):
// the first line of the answer, nothing for "no", and an error for any other end (a deadline, a
// cancel, a folder that is no working copy), which must never pass for "no".
// One git run whose output is not needed: its error, or none.
base::Error runStep(const base::Context& ctx, Step step, const std::string& dir,
                    std::vector<std::string> args);
// Pathspecs are taken as they are: a file named "*.txt" means that one file.
std::vector<std::string> literal(std::vector<std::string> args);
base::Result<std::optional<std::string>> askGit(const base::Context& ctx, GitRun call);

// The paths that changed in `range` ("HEAD...FETCH_HEAD": on the other side since the two
// parted), renames as a deletion and an addition. Only reads.
base::Result<std::set<std::string>> ChangedPaths(const base::Context& ctx, Step step,
                                                 const std::string& dir, const std::string& range);

// The failure of a call made without git on the search path.
base::Error notInstalled(Step step);

// Fails with NotTopLevel unless dir has its own ".git" and git sees dir as the top of the
// working copy. Called before anything that writes.
base::Error requireTopLevel(const base::Context& ctx, Step step, const std::string& dir);

// Test seam: the silence limit for transfers (kTransferSilenceLimit unless changed).
void setTransferSilenceLimit(std::chrono::milliseconds limit);
// Test seam: where transfers learn the system's network settings (Windows' proxy and certificate
// store); empty: the system's own.
void setSystemNetworkReader(std::function<gitnetwork::SystemSettings()> reader);

}  // namespace gitclone
