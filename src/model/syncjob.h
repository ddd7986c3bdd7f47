#pragma once

#include <optional>
#include <string>

#include "gitclone/status.h"
#include "model/job.h"

namespace model {

// "Synchronisieren": a check of the working copy (conflict, changes, what goes up, git's
// identity), the user's answers when needed, then commit, fetch, merge and push.
class SyncJob : public Job {
  public:
    SyncJob(JobHost& host, RecordPtr record) : Job(host, std::move(record), Operation::Sync) {}

    // The changes a commit would take, read when the job starts; the commit dialog lists them.
    const std::optional<gitclone::WorkingStatus>& workingStatus() const { return status_; }

    // Answers to the questions the job asks through the host (askIdentity, askCommit).
    void provideIdentity(const std::string& name, const std::string& email, bool confirmed);
    // Exactly what to commit (nothing: synchronise without a commit).
    void provideCommit(gitclone::CommitRequest request, bool confirmed);

  protected:
    void run() override;

  private:
    void afterIdentity();
    void transfer(std::optional<gitclone::CommitRequest> commit);

    std::optional<gitclone::WorkingStatus> status_;
    bool askedIdentity_ = false;
    bool askedCommit_ = false;
};

}  // namespace model
