/*
 * Turns the end of an operation into one line for the application log, using fixed names for the
 * enum values. The error, not the outcome, decides whether the line is written as an error or as
 * information.
 */
#include "model/joblog.h"

#include <iterator>

#include "applog/applog.h"

namespace model {

namespace {

const char* outcomeName(Outcome o) {
    switch (o) {
        case Outcome::None:
            return "none";
        case Outcome::Cloned:
            return "cloned";
        case Outcome::CloneFailed:
            return "clone failed";
        case Outcome::Synchronised:
            return "synchronised";
        case Outcome::SyncFailed:
            return "sync failed";
        case Outcome::Conflict:
            return "merge conflict";
        case Outcome::Canceled:
            return "cancelled";
        case Outcome::LaunchFailed:
            return "launch failed";
        case Outcome::MergeAborted:
            return "merge aborted";
        case Outcome::ResolveFailed:
            return "resolve step failed";
        case Outcome::UploadHeld:
            return "upload held back (a commit holds a likely secret or a huge file)";
        case Outcome::HeldBackChangedOnline:
            return "held-back file changed online";
        case Outcome::CommitsTakenBack:
            return "commits not online taken back into the working copy";
        case Outcome::OperationUnderway:
            return "not started: an operation begun elsewhere is under way";
        case Outcome::NoBranch:
            return "not started: HEAD is detached";
    }
    // Reached only by a value that is none of the enumerators.
    return "unknown";
}

}  // namespace

const char* operationName(Operation op) {
    // In the order of Operation.
    static constexpr const char* kNames[] = {"none", "clone", "sync", "resolve"};
    // Ties the table to the enum: Resolve has the value 3, so four names are needed. It checks the
    // count, not the order, and relies on Resolve staying the last enumerator.
    static_assert(std::size(kNames) == static_cast<size_t>(Operation::Resolve) + 1);
    return kNames[static_cast<size_t>(op)];
}

void logOutcome(Operation op, const std::string& slug, Outcome outcome, const base::Error& err) {
    std::string line =
        std::string("job ") + operationName(op) + " " + slug + ": " + outcomeName(outcome);
    // A conflict that comes without an error is logged as information, for example "job sync
    // wetter: merge conflict".
    if (err) {
        applog::error(line + ": " + applog::describe(err));
    } else {
        applog::info(line);
    }
}

}  // namespace model
