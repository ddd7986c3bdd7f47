#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace devservice {

// The device sign-ins in progress: issued, then confirmed or refused in the browser, then
// collected by the app's poll. Thread-safe. Kept in memory: a restart ends every sign-in.
class SignIns {
  public:
    using Clock = std::chrono::steady_clock;

    struct Issued {
        std::string deviceCode;
        std::string userCode;
    };

    enum class Poll { Pending, Confirmed, Denied, Expired, Unknown };

    explicit SignIns(std::chrono::seconds lifetime) : lifetime_(lifetime) {}

    Issued issue();
    // What the app learns from one poll. A confirmed, refused or expired sign-in is told once
    // and then forgotten, so its device code cannot be used again.
    Poll poll(const std::string& deviceCode);
    // True when a sign-in with this user code waits for the browser's answer.
    bool isPending(const std::string& userCode);
    // The browser's answer; false when no sign-in with this user code is waiting.
    bool answer(const std::string& userCode, bool confirm);

  private:
    enum class State { Pending, Confirmed, Denied };
    struct Entry {
        std::string userCode;
        Clock::time_point expiresAt;
        State state = State::Pending;
    };
    // Under mutex_.
    std::map<std::string, Entry>::iterator findPending(const std::string& userCode);
    void dropExpired();

    const std::chrono::seconds lifetime_;
    std::mutex mutex_;
    std::map<std::string, Entry> byDeviceCode_;
};

}  // namespace devservice
