#pragma once

#include <QObject>

#include "model/jobhost.h"

namespace model {

// The list's side of a job or a state read, for the model's tests: results are handed over on
// the UI thread; what the list would do with them is the test's.
class TestHost : public JobHost {
  public:
    base::UiPost uiPost() const override { return base::UiPost(const_cast<QObject*>(&receiver_)); }
    base::Context sessionContext() const override { return session_; }
    gitclone::Credentials credentials() const override { return {}; }
    GitLoginPtr gitLogin() const override { return login_; }
    std::chrono::milliseconds stepLimit() const override { return gitclone::kStepLimit; }
    void changed(const RecordPtr&) override {}
    void jobEnded(const RecordPtr&, Outcome, base::Error) override {}
    void askIdentity(const RecordPtr&) override {}
    void askCommit(const RecordPtr&) override {}

  private:
    QObject receiver_;
    base::Context session_ = base::Context::withCancel(base::Context::background());
    GitLoginPtr login_ = std::make_shared<GitLogin>(gitclone::Credentials{}, nullptr);
};

}  // namespace model
