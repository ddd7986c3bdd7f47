/*
 * Gives git steps a shared login and a failed step at most one second try. runHealed copies the
 * login, runs the step and sorts the failure: a denied access goes through renewed, where one
 * thread reads the account while others wait on readDone_, and a transient trouble of a read is
 * tried again after a pause. mutex_ guards the login, the reading flag and the counter, but is
 * released while the account is read.
 */
#include "model/gitlogin.h"

#include <atomic>

#include "applog/applog.h"

namespace model {

namespace {

std::atomic<long long> retryPauseMs{3000};

bool same(const gitclone::Credentials& a, const gitclone::Credentials& b) {
    return a.Username == b.Username && a.Password == b.Password;
}

gitclone::Trouble troubleOf(const base::Error& err) {
    const auto* e = err.as<gitclone::GitError>();
    // The diagnosis counts only for GitFailed; other failures give None, which runHealed hands
    // back without a second try.
    return e && e->failure == gitclone::Failure::GitFailed ? e->diagnosis.trouble
                                                           : gitclone::Trouble::None;
}

}  // namespace

GitLogin::GitLogin(gitclone::Credentials current, ReadAccount read)
    : current_(std::move(current)), read_(std::move(read)) {}

gitclone::Credentials GitLogin::current() const {
    std::lock_guard lock(mutex_);
    return current_;
}

int GitLogin::reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
}

std::optional<gitclone::Credentials> GitLogin::renewed(const base::Context& ctx,
                                                       const gitclone::Credentials& refused) {
    std::unique_lock lock(mutex_);
    // A read for a run refused at the same time: its result serves this run too.
    while (reading_ && !ctx.err()) readDone_.wait_for(lock, std::chrono::milliseconds(50));
    // Still reading here means the wait ended because the context did, so there is no result to
    // share.
    if (reading_) return std::nullopt;
    // A login that differs from the refused one was already replaced by another run, so no new
    // read is needed.
    if (!same(current_, refused)) return current_;
    if (!read_) return std::nullopt;
    reading_ = true;
    ++reads_;
    // Callers of current() must not block for the length of the read; reading_ keeps a second
    // reader out meanwhile.
    lock.unlock();
    auto account = read_(ctx);
    lock.lock();
    reading_ = false;
    std::optional<gitclone::Credentials> fresh;
    if (account.ok() && !same(*account, refused) && !account->Password.empty()) {
        current_ = *account;
        fresh = current_;
    }
    readDone_.notify_all();
    return fresh;
}

base::Error runHealed(const base::Context& ctx, GitLogin& login, Transfer kind,
                      const std::function<base::Error(const gitclone::Credentials&)>& step) {
    const gitclone::Credentials used = login.current();
    base::Error err = step(used);
    if (!err || ctx.err()) return err;
    const gitclone::Trouble trouble = troubleOf(err);
    if (trouble == gitclone::Trouble::AccessDenied && !used.Password.empty()) {
        const auto fresh = login.renewed(ctx, used);
        if (!fresh) return err;
        applog::info("git login refused; repeating the step with the account's new login");
        return step(*fresh);
    }
    if (kind == Transfer::Read && gitclone::Transient(trouble)) {
        if (ctx.sleep(std::chrono::milliseconds(retryPauseMs.load()))) return err;
        applog::info("git read failed on the way; trying once more");
        base::Error again = step(used);
        // A clone whose folder could not be cleared is not repeated: its own failure counts.
        const auto* e = again.as<gitclone::GitError>();
        if (e && e->failure == gitclone::Failure::TargetExists) return err;
        return again;
    }
    return err;
}

void setRetryPause(std::chrono::milliseconds pause) {
    retryPauseMs = pause.count();
}

}  // namespace model
