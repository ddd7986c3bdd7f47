#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "base/context.h"
#include "base/error.h"
#include "gitclone/gitclone.h"
#include "model/jobhost.h"
#include "model/project.h"

namespace model {

// One operation on one project (a clone, a synchronisation, a step of the conflict assistant):
// it owns its context, runs its steps in workers that hold copies, and reports its end to the
// host. Lives on the UI thread; made by the list, held by its record until it ends.
class Job : public std::enable_shared_from_this<Job> {
  public:
    Job(JobHost& host, RecordPtr record, Operation op);
    virtual ~Job() = default;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    Operation operation() const { return op_; }
    bool cancelable() const { return cancelable_; }
    // A step runs that is never cut off (a merge): not cancelable while it runs.
    bool mustFinish() const { return mustFinish_; }
    const std::optional<gitclone::Progress>& progress() const { return progress_; }
    // Waiting for the user's answer in a dialog.
    bool waitingForUser() const { return waitingForUser_; }
    // Its first step has run (it waits while a read of the folder is under way).
    bool started() const { return started_; }
    // It has reported its end (or was abandoned): nothing of it reports any more.
    bool ended() const { return ended_; }

    // Runs the first step. Called once, when no other git run of ours is in the folder.
    void start();
    // "Abbrechen": a job not started or waiting for an answer ends at once; a running one ends
    // after its running step (a transfer at once, the way git cleans up).
    void cancel();
    // The window closes or the session ends: as cancel(), whatever the job is doing.
    void end();
    // The list is going away: the job no longer reports (its workers still end).
    void abandon();

  protected:
    virtual void run() = 0;

    // Ends the job: the host records the outcome. A cancelled error makes it Canceled.
    void finish(Outcome outcome, base::Error error = {});
    void setCancelable(bool cancelable);
    void setMustFinish(bool mustFinish);
    void setWaitingForUser(bool waiting);
    void changed();

    // Hands a closure to the UI thread that runs with this job while it and the list exist.
    template <class J>
    std::function<void(std::function<void(J&)>)> postTo() {
        return [post = host_.uiPost(), weak = std::weak_ptr<J>(std::static_pointer_cast<J>(
                                           shared_from_this()))](std::function<void(J&)> fn) {
            post([weak, fn = std::move(fn)] {
                if (auto job = weak.lock(); job && !job->ended()) fn(*job);
            });
        };
    }
    // Progress reports of a transfer, from any thread.
    std::function<void(const gitclone::Progress&)> progressReporter();

    JobHost& host_;
    RecordPtr record_;
    const Operation op_;
    // Cancelled by "Abbrechen", the window's close and a sign-out.
    base::Context context_;

  private:
    bool cancelable_ = false;
    bool mustFinish_ = false;
    bool waitingForUser_ = false;
    bool started_ = false;
    bool ended_ = false;
    std::optional<gitclone::Progress> progress_;
};

bool isCanceled(const base::Error& err);

}  // namespace model
