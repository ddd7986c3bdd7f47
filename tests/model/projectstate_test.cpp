#include <gtest/gtest.h>

#include "model/project.h"

namespace {

using model::Operation;
using model::Outcome;
using model::ProjectState;

struct Case {
    Operation op;
    Outcome outcome;
    bool filesLeft;
    ProjectState state;
};

// Where a project stands after each kind of job ended each way.
TEST(ProjectState, AfterAJobEnds) {
    const Case cases[] = {
        {Operation::Clone, Outcome::Cloned, false, ProjectState::Cloned},
        {Operation::Clone, Outcome::CloneFailed, false, ProjectState::NotCloned},
        {Operation::Clone, Outcome::Canceled, false, ProjectState::NotCloned},
        {Operation::Sync, Outcome::Synchronised, false, ProjectState::Cloned},
        {Operation::Sync, Outcome::Conflict, false, ProjectState::Conflict},
        {Operation::Sync, Outcome::SyncFailed, false, ProjectState::Cloned},
        {Operation::Sync, Outcome::Canceled, false, ProjectState::Cloned},
        {Operation::Sync, Outcome::UploadHeld, false, ProjectState::Cloned},
        {Operation::Sync, Outcome::HeldBackChangedOnline, false, ProjectState::Cloned},
        // The conflict assistant: a step leaves the conflict until the merge is done or gone.
        {Operation::Resolve, Outcome::Conflict, true, ProjectState::Conflict},
        {Operation::Resolve, Outcome::Conflict, false, ProjectState::Conflict},
        {Operation::Resolve, Outcome::ResolveFailed, true, ProjectState::Conflict},
        // Every file resolved and the upload failed: a failed synchronisation, not a conflict.
        {Operation::Resolve, Outcome::ResolveFailed, false, ProjectState::Cloned},
        // Held right before the upload, after the merge commit: the merge is done.
        {Operation::Resolve, Outcome::UploadHeld, false, ProjectState::Cloned},
        {Operation::Resolve, Outcome::Canceled, true, ProjectState::Conflict},
        {Operation::Resolve, Outcome::MergeAborted, true, ProjectState::Cloned},
        {Operation::Resolve, Outcome::Synchronised, false, ProjectState::Cloned},
        {Operation::Resolve, Outcome::CommitsTakenBack, false, ProjectState::Cloned},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "op " << static_cast<int>(c.op) << ", outcome "
                     << static_cast<int>(c.outcome) << ", files left " << c.filesLeft);
        EXPECT_EQ(model::stateAfter(c.op, c.outcome, c.filesLeft), c.state);
    }
}

TEST(ProjectState, InConflictFromTheLastJobOrTheWorkingCopy) {
    model::ProjectRecord r;
    r.state = ProjectState::Cloned;
    EXPECT_FALSE(model::inConflict(r));
    r.gitState = gitclone::State{};
    EXPECT_FALSE(model::inConflict(r));
    // A merge left open outside the app shows as one too.
    r.gitState->conflict = true;
    EXPECT_TRUE(model::inConflict(r));
    r.gitState.reset();
    r.state = ProjectState::Conflict;
    EXPECT_TRUE(model::inConflict(r));
}

}  // namespace
