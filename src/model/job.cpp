#include "model/job.h"

#include "applog/applog.h"
#include "model/joblog.h"

namespace model {

bool isCanceled(const base::Error& err) {
    if (!err) return false;
    if (err.is(base::ErrCanceled)) return true;
    const auto* g = err.as<gitclone::GitError>();
    return g && g->failure == gitclone::Failure::Canceled;
}

Job::Job(JobHost& host, RecordPtr record, Operation op)
    : host_(host),
      record_(std::move(record)),
      op_(op),
      context_(base::Context::withCancel(host.sessionContext())),
      // The assistant's steps touch the index and are never cut off half-way.
      cancelable_(op != Operation::Resolve) {}

void Job::start() {
    if (started_ || ended_) return;
    started_ = true;
    applog::info("job " + std::string(operationName(op_)) + " " + record_->project.Slug +
                 ": start");
    run();
}

void Job::cancel() {
    if (ended_ || !cancelable_) return;
    end();
}

void Job::end() {
    if (ended_) return;
    // Nothing of it runs: a question open or a read of the folder still ahead of it.
    if (!started_ || waitingForUser_) return finish(Outcome::Canceled);
    context_.cancel();
}

void Job::abandon() {
    ended_ = true;
    context_.cancel();
    if (record_->job.get() == this) record_->job.reset();
}

void Job::finish(Outcome outcome, base::Error error) {
    if (ended_) return;
    ended_ = true;
    cancelable_ = false;
    waitingForUser_ = false;
    progress_.reset();
    context_.cancel();
    if (error && isCanceled(error)) outcome = Outcome::Canceled;
    // The host drops its hold on this job: it stays alive until this call returns.
    const auto self = shared_from_this();
    host_.jobEnded(record_, outcome, std::move(error));
}

void Job::setCancelable(bool cancelable) {
    if (ended_) return;
    cancelable_ = cancelable;
    progress_.reset();
    changed();
}

void Job::setMustFinish(bool mustFinish) {
    if (ended_) return;
    mustFinish_ = mustFinish;
    cancelable_ = !mustFinish;
    progress_.reset();
    changed();
}

void Job::setWaitingForUser(bool waiting) {
    waitingForUser_ = waiting;
    // While a dialog is open the answer is the user's to give: "Abbrechen" is the dialog's.
    if (waiting) cancelable_ = false;
    changed();
}

void Job::changed() {
    host_.changed(record_);
}

std::function<void(const gitclone::Progress&)> Job::progressReporter() {
    // The git layer reports changes of phase or percent only.
    return [post = postTo<Job>()](const gitclone::Progress& p) {
        post([p](Job& job) {
            job.progress_ = p;
            job.changed();
        });
    };
}

}  // namespace model
