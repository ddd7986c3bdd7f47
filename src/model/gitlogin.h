#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "base/context.h"
#include "base/error.h"
#include "base/result.h"
#include "gitclone/gitclone.h"

namespace model {

// The account's git login, shared by every git run of the signed-in session. When the service
// refuses it, the account is read once more (the service may have changed the password); runs
// refused at the same time wait for that one read instead of reading again. Thread-safe: workers
// call it.
class GitLogin {
  public:
    // Reads the account's git login from the service, in the calling worker.
    using ReadAccount = std::function<base::Result<gitclone::Credentials>(const base::Context&)>;
    GitLogin(gitclone::Credentials current, ReadAccount read);

    gitclone::Credentials current() const;
    // After the service refused `refused`: the login to repeat the step with, when the account
    // now holds another one (read once more, or already by a run refused at the same time); none
    // when it is unchanged or cannot be read.
    std::optional<gitclone::Credentials> renewed(const base::Context& ctx,
                                                 const gitclone::Credentials& refused);
    // How often the account was read again.
    int reads() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable readDone_;
    gitclone::Credentials current_;
    ReadAccount read_;
    bool reading_ = false;
    int reads_ = 0;
};

using GitLoginPtr = std::shared_ptr<GitLogin>;

// What a transfer may do to the project online.
enum class Transfer {
    Read,    // clone, fetch: nothing changes online
    Upload,  // push
};

// Runs one transfer step with the account's login and heals what is safe to heal, repeating the
// step at most once: a refused login that the account has changed since (any transfer); a read
// whose connection broke off or that met a 5xx answer, after kRetryPause. An upload is repeated
// only after a refused login, which happens before anything is sent.
base::Error runHealed(const base::Context& ctx, GitLogin& login, Transfer kind,
                      const std::function<base::Error(const gitclone::Credentials&)>& step);

// Test seam: the pause before a read is tried once more.
void setRetryPause(std::chrono::milliseconds pause);

}  // namespace model
