#include "model/syncjob.h"

#include <algorithm>

#include "applog/applog.h"
#include "gitclone/refs.h"
#include "gitclone/upload.h"

namespace model {

namespace {

// The changed paths a synchronisation leaves out of its commit (all of them without one).
std::vector<std::string> heldBack(const gitclone::WorkingStatus& status,
                                  const std::optional<gitclone::CommitRequest>& commit) {
    std::vector<std::string> paths;
    for (const auto& e : status.entries) {
        const bool committed =
            commit &&
            std::any_of(commit->paths.begin(), commit->paths.end(), [&](const std::string& p) {
                return e.path == p || e.path.starts_with(p + "/");
            });
        if (!committed) paths.push_back(e.path);
    }
    return paths;
}

}  // namespace

void SyncJob::run() {
    base::startWorker([post = postTo<SyncJob>(), ctx = context_, folder = record_->folder,
                       limit = host_.stepLimit()] {
        const auto step = base::Context::withTimeout(ctx, limit);
        auto fail = [&](base::Error err) {
            post([err](SyncJob& job) { job.finish(Outcome::SyncFailed, err); });
        };
        // A rebase, cherry-pick, … begun elsewhere is left to whoever began it: nothing runs
        // over it, and the app never ends it.
        if (const auto underway = gitclone::UnderwayIn(folder);
            underway != gitclone::Underway::None) {
            return post([underway](SyncJob& job) {
                job.finish(Outcome::OperationUnderway,
                           base::Error::withPayload("operation under way", underway));
            });
        }
        if (base::Error err = gitclone::FinishInterruptedCommit(step, folder)) return fail(err);
        // One status read answers conflict, changes and what is not online yet.
        auto status = gitclone::ReadStatus(step, folder);
        if (!status.ok()) return fail(status.error());
        // Without a branch there is nothing to take in or to push to.
        if (status->branch.empty() && !status->unborn) {
            return post([](SyncJob& job) { job.finish(Outcome::NoBranch); });
        }
        // A merge whose files are all resolved is concluded by the commit that follows.
        if (status->hasUnmerged()) {
            return post([](SyncJob& job) { job.finish(Outcome::Conflict); });
        }
        // git needs an identity for a commit, and for a merge when HEAD has commits of its own;
        // a fast-forward needs none.
        bool hasIdentity = true;
        if (!status->entries.empty() || status->ahead > 0 || !status->hasUpstream) {
            auto identity = gitclone::HasIdentity(step, folder);
            if (!identity.ok()) return fail(identity.error());
            hasIdentity = identity.value();
        }
        post([status = std::move(status).value(), hasIdentity](SyncJob& job) {
            job.status_ = status;
            if (hasIdentity) return job.afterIdentity();
            job.askedIdentity_ = true;
            job.setWaitingForUser(true);
            job.host_.askIdentity(job.record_);
        });
    });
}

void SyncJob::afterIdentity() {
    if (!status_ || status_->entries.empty()) return transfer(std::nullopt);
    askedCommit_ = true;
    setWaitingForUser(true);
    host_.askCommit(record_);
}

void SyncJob::provideIdentity(const std::string& name, const std::string& email, bool confirmed) {
    if (ended() || !askedIdentity_ || !waitingForUser()) return;
    askedIdentity_ = false;
    if (!confirmed) return finish(Outcome::Canceled);
    setWaitingForUser(false);
    base::startWorker(
        [post = postTo<SyncJob>(), ctx = context_, name, email, limit = host_.stepLimit()] {
            const auto step = base::Context::withTimeout(ctx, limit);
            base::Error err = gitclone::SetGlobalIdentity(step, name, email);
            post([err](SyncJob& job) {
                if (err) return job.finish(Outcome::SyncFailed, err);
                job.afterIdentity();
            });
        });
}

void SyncJob::provideCommit(gitclone::CommitRequest request, bool confirmed) {
    if (ended() || !askedCommit_ || !waitingForUser()) return;
    askedCommit_ = false;
    if (!confirmed) return finish(Outcome::Canceled);
    // Everything held back: the synchronisation goes on with what is committed already.
    const bool nothing = request.paths.empty() && request.ignore.empty() && request.untrack.empty();
    transfer(nothing ? std::nullopt : std::optional(std::move(request)));
}

void SyncJob::transfer(std::optional<gitclone::CommitRequest> message) {
    applog::info("job sync " + record_->project.Slug + ": transfer" +
                 (message ? " after a commit" : ""));
    setWaitingForUser(false);
    setCancelable(true);
    base::startWorker([post = postTo<SyncJob>(), ctx = context_, folder = record_->folder,
                       url = record_->project.GitURL, login = host_.gitLogin(),
                       message = std::move(message), limit = host_.stepLimit(),
                       progress = progressReporter(), approved = record_->uploadApproved,
                       status = status_.value_or(gitclone::WorkingStatus{})]() mutable {
        auto done = [&](Outcome outcome, base::Error err = {}) {
            post([outcome, err](SyncJob& job) { job.finish(outcome, err); });
        };
        auto setMerging = [&](bool merging) {
            post([merging](SyncJob& job) { job.setMustFinish(merging); });
        };
        if (message) {
            const auto step = base::Context::withTimeout(ctx, limit);
            auto commit = gitclone::CommitPaths(step, folder, *message);
            if (!commit.ok()) return done(Outcome::SyncFailed, commit.error());
            // What the user chose despite a hold goes up with this commit without a second
            // question, now and when the upload is tried again.
            std::vector<std::string> own;
            if (!commit->empty()) {
                for (const auto& p : message->approved)
                    own.push_back(gitclone::ApprovalKey(*commit, p));
            }
            approved.insert(approved.end(), own.begin(), own.end());
            post([own](SyncJob& job) {
                auto& list = job.record_->uploadApproved;
                list.insert(list.end(), own.begin(), own.end());
            });
        }
        const std::string online = gitclone::BranchToSync(folder).online;
        const auto trackedBefore = gitclone::RefCommit(folder, "refs/remotes/origin/" + online);
        {
            const auto transfer = base::Context::withTimeout(ctx, gitclone::kTransferLimit);
            if (base::Error err =
                    runHealed(transfer, *login, Transfer::Read, [&](const auto& creds) {
                        return gitclone::Fetch(transfer, folder, url, creds, progress);
                    })) {
                return done(Outcome::SyncFailed, err);
            }
        }
        if (ctx.err()) return done(Outcome::Canceled, ctx.err());
        // Nothing new online that HEAD lacks: no merge to run.
        const bool nothingNew =
            status.hasUpstream && status.behind == 0 && trackedBefore &&
            gitclone::RefCommit(folder, "refs/remotes/origin/" + online) == trackedBefore;
        // A merge is never cut off half-way and not cancelable: it ends when git falls silent.
        setMerging(true);
        if (base::Error merged = nothingNew
                                     ? base::Error{}
                                     : gitclone::Merge(base::appContext(), folder, progress)) {
            const auto mergeContext = base::Context::withTimeout(base::appContext(), limit);
            auto conflicts = gitclone::HasConflicts(mergeContext, folder);
            if (conflicts.ok() && conflicts.value()) return done(Outcome::Conflict);
            // git refuses to merge over local changes it would overwrite: those held back here.
            auto both = gitclone::ChangedOnline(mergeContext, folder, heldBack(status, message));
            if (both.ok() && !both->empty()) {
                return done(Outcome::HeldBackChangedOnline,
                            gitclone::heldBackChangedError(std::move(both).value()));
            }
            return done(Outcome::SyncFailed, merged);
        }
        setMerging(false);
        if (ctx.err()) return done(Outcome::Canceled, ctx.err());
        {
            // Right before the upload: whatever anyone committed meanwhile is judged too.
            const auto step = base::Context::withTimeout(ctx, limit);
            auto check = gitclone::CheckUpload(step, folder, approved);
            if (!check.ok()) return done(Outcome::SyncFailed, check.error());
            if (!check->held.empty()) {
                return done(Outcome::UploadHeld,
                            gitclone::uploadHeldError(std::move(check).value()));
            }
        }
        const auto transfer = base::Context::withTimeout(ctx, gitclone::kTransferLimit);
        if (base::Error err = runHealed(transfer, *login, Transfer::Upload, [&](const auto& creds) {
                return gitclone::Push(transfer, folder, url, creds, progress);
            })) {
            return done(Outcome::SyncFailed, err);
        }
        done(Outcome::Synchronised);
    });
}

}  // namespace model
