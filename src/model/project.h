#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "gitclone/gitclone.h"
#include "gitclone/status.h"
#include "gitclone/upload.h"
#include "model/fetchrule.h"
#include "tidewillowapi/project.h"

namespace model {

// Where a project's working copy stands; what runs there is the record's job.
enum class ProjectState {
    Unusable,   // the slug cannot name a folder: no actions, for good
    NotCloned,  // no folder yet
    Cloned,     // a folder is there (the last outcome says how the last job ended)
    Conflict,   // the last synchronisation or conflict step left a merge conflict
    Foreign,    // the folder holds another repository (or one without origin): git never runs there
};

// Resolve: a step of the conflict assistant (one file, aborting or finishing the merge).
enum class Operation { None, Clone, Sync, Resolve };

// How the last operation on the project ended.
enum class Outcome {
    None,
    Cloned,
    CloneFailed,
    Synchronised,
    SyncFailed,
    Conflict,
    Canceled,
    LaunchFailed,
    MergeAborted,
    ResolveFailed,  // a step of the conflict assistant failed (the error says why)
    // Nothing was uploaded: a commit not online yet adds a likely secret or a file too large;
    // the error's gitclone::UploadHeld says which ("Trotzdem hochladen" lets them go).
    UploadHeld,
    // The merge did not start: files held back from the commit changed online too; the error's
    // gitclone::HeldBackChanged names them.
    HeldBackChangedOnline,
    // The commits an upload was held for are back in the working copy as changes.
    CommitsTakenBack,
    // Nothing was done: an operation started elsewhere is under way (the error's
    // gitclone::Underway says which) or HEAD is detached (NoBranch).
    OperationUnderway,
    NoBranch,
};

// A question the conflict assistant must ask before a step may go on.
enum class Question {
    None,
    AbortMerge,       // the paths the abort would set back
    MarkersOnMark,    // the file still holds conflict markers
    MarkersOnUpload,  // merged files that still hold conflict markers
    OverwriteEdited,  // taking one side would overwrite a file edited since the conflict
};

// How the user resolves one conflicted file.
enum class Resolution { KeepMine, TakeTheirs, MarkResolved };

// What a launch failure was about.
enum class Launch { Terminal, Codex, Claude, Folder };

class Job;

// Tells records apart for as long as the process runs: a record's folder hold and its reads
// outlive the record, and neither its address nor its key is unique over that time (a freed
// address is reused; after a sign-out and a sign-in, a new record of the same project and
// folder exists while the old one's job still finishes).
using RecordSerial = std::uint64_t;
RecordSerial nextRecordSerial();

// One project of the list. Changed on the UI thread only.
struct ProjectRecord {
    const RecordSerial serial = nextRecordSerial();
    std::string key;  // project id and folder: a changed root folder makes a new record
    tidewillowapi::Project project;
    std::string folder;  // empty when Unusable
    ProjectState state = ProjectState::NotCloned;

    // The operation under way, if any: it owns its context, its steps and its flags.
    std::shared_ptr<Job> job;
    Operation running() const;
    // Whether "Abbrechen" can end the job now (not while a question is open or a step that
    // writes runs), and the current transfer's progress, when git reported any.
    bool cancelable() const;
    // A step runs that is never cut off and cannot be cancelled (a merge).
    bool mustFinish() const;
    std::optional<gitclone::Progress> progress() const;

    // Where the working copy stands, read after each load and each operation; empty until read
    // and for rows without a folder. The online counts hold only when onlineKnown.
    std::optional<gitclone::State> gitState;
    // .git/index.lock is there while no git of ours runs in the folder.
    bool staleLock = false;
    // When the online state was last fetched successfully (by a read, a clone or a
    // synchronisation); none yet: the next read fetches. See fetchrule.h.
    std::optional<Clock::time_point> lastFetch;
    // Commits the user let go up despite the check of what is uploaded ("Trotzdem hochladen").
    std::vector<std::string> uploadApproved;
    // The files in conflict as last read for the conflict assistant; empty until read.
    std::optional<std::vector<gitclone::ConflictedFile>> conflicts;

    // Asked by the last conflict step instead of going on; answered by repeating the request
    // confirmed. questionPaths: the files it is about.
    Question question = Question::None;
    std::vector<std::string> questionPaths;

    Outcome outcome = Outcome::None;
    // CloneFailed, SyncFailed, LaunchFailed, ResolveFailed, UploadHeld, HeldBackChangedOnline
    base::Error error;
    Launch launch = Launch::Terminal;  // LaunchFailed
};

using RecordPtr = std::shared_ptr<ProjectRecord>;

// The one place that decides whether a project is in a merge conflict: its last operation
// stopped at one, or the working copy as last read holds one.
bool inConflict(const ProjectRecord& record);

// Where a project stands after its job `op` ended with `outcome`. conflictFilesLeft: for a step
// of the conflict assistant, whether files are still in conflict (or unknown).
ProjectState stateAfter(Operation op, Outcome outcome, bool conflictFilesLeft);

std::string recordKey(const tidewillowapi::Project& project, const std::string& folder);

}  // namespace model
