#include "model/project.h"

#include <atomic>

#include "model/job.h"

namespace model {

RecordSerial nextRecordSerial() {
    static std::atomic<RecordSerial> last{0};
    return ++last;
}

std::string recordKey(const tidewillowapi::Project& project, const std::string& folder) {
    return std::to_string(project.ID) + '\n' + folder;
}

Operation ProjectRecord::running() const {
    return job ? job->operation() : Operation::None;
}

bool ProjectRecord::cancelable() const {
    return job && job->cancelable();
}

bool ProjectRecord::mustFinish() const {
    return job && job->mustFinish();
}

std::optional<gitclone::Progress> ProjectRecord::progress() const {
    return job ? job->progress() : std::nullopt;
}

bool inConflict(const ProjectRecord& record) {
    // Someone else's rebase or cherry-pick is theirs to finish, never the assistant's.
    if (record.gitState && record.gitState->underway != gitclone::Underway::None) return false;
    return record.state == ProjectState::Conflict || (record.gitState && record.gitState->conflict);
}

ProjectState stateAfter(Operation op, Outcome outcome, bool conflictFilesLeft) {
    switch (op) {
        case Operation::Clone:
            return outcome == Outcome::Cloned ? ProjectState::Cloned : ProjectState::NotCloned;
        case Operation::Resolve:
            if (outcome == Outcome::MergeAborted || outcome == Outcome::Synchronised ||
                outcome == Outcome::CommitsTakenBack) {
                return ProjectState::Cloned;
            }
            // A failed or held upload with no file left in conflict (after the merge commit) is
            // a synchronisation that stopped; a merge still open shows again through the git
            // state.
            if ((outcome == Outcome::ResolveFailed || outcome == Outcome::UploadHeld) &&
                !conflictFilesLeft) {
                return ProjectState::Cloned;
            }
            return ProjectState::Conflict;
        case Operation::Sync:
        case Operation::None:
            break;
    }
    return outcome == Outcome::Conflict ? ProjectState::Conflict : ProjectState::Cloned;
}

}  // namespace model
