/*
 * Runs one step of resolving a merge on a worker and brings its result back to the record. The
 * static functions only build the step; run() executes it, reads the conflicted files again and
 * posts both to the job. Steps that could lose work or upload conflict markers first return a
 * question with the paths concerned, and go ahead only when built again with confirmed set.
 * Finishing a merge goes from checks to commit to upload, and can be repeated after stopping at
 * any of them.
 */
#include "model/conflictstep.h"

#include "gitclone/markers.h"
#include "gitclone/refs.h"
#include "gitclone/status.h"
#include "gitclone/upload.h"

namespace model {

void ConflictStep::run() {
    // The session's context: a sign-out ends the upload; the steps that write finish.
    base::startWorker([post = postTo<ConflictStep>(), step = step_, folder = record_->folder,
                       limit = host_.stepLimit(), session = context_] {
        Result result = step(base::Context::withTimeout(session, limit), folder);
        // A deadline of its own, so a step that used up its time still leaves time for reading the
        // conflicts.
        const auto read = base::Context::withTimeout(session, limit);
        auto files = gitclone::ConflictedFiles(read, folder);
        std::optional<std::vector<gitclone::ConflictedFile>> left;
        // A failed read leaves this unset and the record keeps its former list; a successful read
        // of no files sets an empty list, which clears it.
        if (files.ok()) left = std::move(files).value();
        post([result = std::move(result), left = std::move(left)](ConflictStep& job) {
            if (left) job.record_->conflicts = left;
            // Written after every step, so a step without a question also clears the one asked
            // before.
            job.record_->question = result.question;
            job.record_->questionPaths = result.paths;
            job.finish(result.outcome, result.error);
        });
    });
}

ConflictStep::Fn ConflictStep::resolveFile(const std::string& path, Resolution choice,
                                           bool confirmed) {
    return
        [path, choice, confirmed](const base::Context& ctx, const std::string& folder) -> Result {
            // Marking as resolved is exempt here because it has its own question about markers
            // below.
            if (!confirmed && choice != Resolution::MarkResolved) {
                // A hand-merged file is never overwritten unasked.
                auto edited = gitclone::EditedSinceConflict(ctx, folder, path);
                if (!edited.ok()) return {Outcome::ResolveFailed, edited.error()};
                // The outcome stays Conflict and the file is untouched; the same choice built with
                // confirmed set skips this check and overwrites.
                if (*edited) return {Outcome::Conflict, {}, Question::OverwriteEdited, {path}};
            }
            base::Error err;
            switch (choice) {
                case Resolution::KeepMine:
                    err = gitclone::KeepMine(ctx, folder, path);
                    break;
                case Resolution::TakeTheirs:
                    err = gitclone::TakeTheirs(ctx, folder, path);
                    break;
                case Resolution::MarkResolved:
                    if (!confirmed && gitclone::HoldsConflictMarkers(folder + "/" + path)) {
                        return {Outcome::Conflict, {}, Question::MarkersOnMark, {path}};
                    }
                    err = gitclone::MarkResolved(ctx, folder, path);
                    break;
            }
            // Success is still Conflict: one resolved file does not end the merge, finishMerge
            // does.
            return {err ? Outcome::ResolveFailed : Outcome::Conflict, err};
        };
}

ConflictStep::Fn ConflictStep::abortMerge(bool confirmed) {
    return [confirmed](const base::Context& ctx, const std::string& folder) -> Result {
        if (!confirmed) {
            // What the abort would set back, read now: files staged while resolving included.
            auto status = gitclone::ReadStatus(ctx, folder);
            if (!status.ok()) return {Outcome::ResolveFailed, status.error()};
            // An unconfirmed call ends here at the latest, having only read; the abort itself
            // needs a second step with confirmed set.
            return {
                Outcome::Conflict, {}, Question::AbortMerge, gitclone::PathsAnAbortResets(*status)};
        }
        base::Error err = gitclone::AbortMerge(ctx, folder);
        return {err ? Outcome::ResolveFailed : Outcome::MergeAborted, err};
    };
}

ConflictStep::Fn ConflictStep::takeBack(const std::string& head) {
    // head is copied in when the step is built, so a later change on the caller's side cannot
    // alter which commit the worker compares with.
    return [head](const base::Context& ctx, const std::string& folder) -> Result {
        base::Error err = gitclone::TakeBackCommits(ctx, folder, head);
        return {err ? Outcome::ResolveFailed : Outcome::CommitsTakenBack, err};
    };
}

ConflictStep::Fn ConflictStep::finishMerge(const std::string& url, GitLoginPtr login,
                                           const base::Context& session, bool confirmed,
                                           std::vector<std::string> approved) {
    // confirmed skips only the marker question; the checks for unmerged files and for the upload
    // run either way. The session is captured beside ctx because the upload must outlast the
    // step's deadline.
    return [url, login = std::move(login), session, confirmed, approved = std::move(approved)](
               const base::Context& ctx, const std::string& folder) -> Result {
        auto status = gitclone::ReadStatus(ctx, folder);
        if (!status.ok()) return {Outcome::ResolveFailed, status.error()};
        // Nothing is committed half-resolved.
        if (status->hasUnmerged()) return {Outcome::Conflict};
        if (!confirmed) {
            // Every file the merge brings, checked again: markers are never uploaded unasked.
            std::vector<std::string> marked;
            for (const auto& e : status->entries) {
                // A deleted entry has no file left to search. With a.txt and b.txt staged and
                // markers only in a.txt, the question names a.txt alone.
                if (e.staged && e.kind != gitclone::StatusEntry::Kind::Deleted &&
                    gitclone::HoldsConflictMarkers(folder + "/" + e.path)) {
                    marked.push_back(e.path);
                }
            }
            if (!marked.empty()) return {Outcome::Conflict, {}, Question::MarkersOnUpload, marked};
        }
        // False when an earlier run already committed the merge but was held or failed to push;
        // the repeat then goes straight to the upload check.
        if (gitclone::MergeHeadExists(folder)) {
            // The merge commit takes the whole index: what someone else staged beside the merge
            // is taken out first where that loses nothing.
            if (auto stay = gitclone::UnstageOthersBeforeMergeCommit(ctx, folder, {}); !stay.ok())
                return {Outcome::ResolveFailed, stay.error()};
            // Must come after the unstaging, and before the check below, which has to see this
            // commit too.
            if (base::Error err = gitclone::CommitMerge(ctx, folder)) {
                return {Outcome::ResolveFailed, err};
            }
        }
        // Right before the upload: the merge commit and whatever was committed here.
        auto check = gitclone::CheckUpload(ctx, folder, approved);
        if (!check.ok()) return {Outcome::ResolveFailed, check.error()};
        // The merge commit is already made and stays local. The way on is a new step with the
        // paths in approved, or takeBack.
        if (!check->held.empty()) {
            return {Outcome::UploadHeld, gitclone::uploadHeldError(std::move(check).value())};
        }
        // Not the step's deadline: the upload gets the transfer's own, and ends with the
        // session.
        const auto transfer = base::Context::withTimeout(session, gitclone::kTransferLimit);
        if (base::Error err = runHealed(transfer, *login, Transfer::Upload, [&](const auto& creds) {
                return gitclone::Push(transfer, folder, url, creds);
            })) {
            // A failed push undoes nothing: the commit remains, and the next finishMerge starts
            // from it.
            return {Outcome::ResolveFailed, err};
        }
        return {Outcome::Synchronised};
    };
}

}  // namespace model
