/*
 * Tracks each device sign-in from issue to collection in one map keyed by device code. The app
 * polls with that key, while the browser has only the user code and goes through the linear search
 * in findPending. Public methods lock mutex_ and the private helpers rely on it, since a
 * std::mutex must not be locked twice by one thread.
 */
#include "devservice/signins.h"

#include "devservice/codes.h"

namespace devservice {

SignIns::Issued SignIns::issue() {
    std::lock_guard lock(mutex_);
    dropExpired();
    Issued issued{randomToken(32), randomUserCode()};
    // A user code must name one waiting sign-in only.
    while (findPending(issued.userCode) != byDeviceCode_.end()) issued.userCode = randomUserCode();
    byDeviceCode_[issued.deviceCode] = Entry{issued.userCode, Clock::now() + lifetime_};
    return issued;
}

SignIns::Poll SignIns::poll(const std::string& deviceCode) {
    std::lock_guard lock(mutex_);
    const auto it = byDeviceCode_.find(deviceCode);
    if (it == byDeviceCode_.end()) return Poll::Unknown;
    Poll result = Poll::Pending;
    // The answer is checked before the clock: with a lifetime of 600 s, a sign-in confirmed at 599
    // and polled at 605 still reports Confirmed.
    if (it->second.state == State::Confirmed) {
        result = Poll::Confirmed;
    } else if (it->second.state == State::Denied) {
        result = Poll::Denied;
    } else if (Clock::now() >= it->second.expiresAt) {
        result = Poll::Expired;
    }
    if (result != Poll::Pending) byDeviceCode_.erase(it);
    return result;
}

bool SignIns::isPending(const std::string& userCode) {
    std::lock_guard lock(mutex_);
    return findPending(normalizeUserCode(userCode)) != byDeviceCode_.end();
}

bool SignIns::answer(const std::string& userCode, bool confirm) {
    std::lock_guard lock(mutex_);
    const auto it = findPending(normalizeUserCode(userCode));
    if (it == byDeviceCode_.end()) return false;
    it->second.state = confirm ? State::Confirmed : State::Denied;
    return true;
}

std::map<std::string, SignIns::Entry>::iterator SignIns::findPending(const std::string& userCode) {
    const auto now = Clock::now();
    for (auto it = byDeviceCode_.begin(); it != byDeviceCode_.end(); ++it) {
        // Answered and expired entries never match, so a second answer to the same code fails.
        if (it->second.userCode == userCode && it->second.state == State::Pending &&
            now < it->second.expiresAt) {
            return it;
        }
    }
    return byDeviceCode_.end();
}

void SignIns::dropExpired() {
    // Answered sign-ins the app never collected go too, a while after their lifetime.
    const auto now = Clock::now();
    // With a lifetime of 600 s, an entry issued at 0 goes at the first issue() from 1200 on.
    std::erase_if(byDeviceCode_,
                  [&](const auto& item) { return now >= item.second.expiresAt + lifetime_; });
}

}  // namespace devservice
