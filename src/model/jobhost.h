#pragma once

#include <chrono>

#include "base/context.h"
#include "base/error.h"
#include "base/worker.h"
#include "gitclone/gitclone.h"
#include "model/gitlogin.h"
#include "model/project.h"

namespace model {

// What a job and the state refresher need of the list they report to. Called on the UI thread
// only; a worker reaches it through uiPost(), whose closures are dropped once the list is gone.
class JobHost {
  public:
    virtual ~JobHost() = default;

    virtual base::UiPost uiPost() const = 0;
    // The parent of every git and network run of the signed-in session: a sign-out ends it.
    virtual base::Context sessionContext() const = 0;
    virtual gitclone::Credentials credentials() const = 0;
    // The same login, renewed from the account when the service refuses it.
    virtual GitLoginPtr gitLogin() const = 0;
    // How long one git step may take (transfers: while silent).
    virtual std::chrono::milliseconds stepLimit() const = 0;

    // The record's shown state changed.
    virtual void changed(const RecordPtr& record) = 0;
    // The record's job has ended; the list takes it off the record.
    virtual void jobEnded(const RecordPtr& record, Outcome outcome, base::Error error) = 0;
    // A synchronisation waits for the user's git identity, or for what to commit.
    virtual void askIdentity(const RecordPtr& record) = 0;
    virtual void askCommit(const RecordPtr& record) = 0;
};

}  // namespace model
