#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <QObject>

#include "base/context.h"
#include "base/error.h"
#include "base/worker.h"
#include "deviceauth/client.h"
#include "tidewillowapi/account.h"

namespace model {

// One step of a sign-in, as the Start tab reports it.
struct SignInEvent {
    enum class Kind {
        CodeRequestFailed,  // error
        CodeShown,          // code; browserOpened tells whether the page was opened
        PollFailed,         // error
        StoreFailed,        // error: signed in at the service, but the token could not be kept
    };
    Kind kind = Kind::CodeShown;
    base::Error error;
    deviceauth::DeviceCode code;
    bool browserOpened = false;
    // When the code runs out (for the countdown); the steady clock of this process.
    std::chrono::steady_clock::time_point expiresAt;
};

// Who is signed in. The token lives in the credential store and, while signed in, here; the
// store is only read and written in workers. Lives on the UI thread; workers report back to it
// through queued calls and never hold it.
class Session : public QObject {
    Q_OBJECT

  public:
    enum class State {
        Unknown,  // the stored token is still being read
        SignedOut,
        SigningIn,  // a device code is being requested or polled
        SignedIn,
        SigningOut,
    };
    // Why the session is signed out.
    enum class Ending { None, SignedOut, Expired };

    using OpenFn = std::function<base::Error(const std::string& url)>;

    Session(std::string apiBaseURL, OpenFn open, QObject* parent = nullptr);
    ~Session() override;

    // Reads the stored token in a worker; a store that does not answer within `limit` counts as
    // holding none.
    void start(std::chrono::milliseconds limit);
    // The same with the store's limit for a read the user waits on (session::UiCallLimit).
    void start();

    State state() const { return state_; }
    bool signedIn() const { return state_ == State::SignedIn; }
    Ending ending() const { return ending_; }
    // Why the last sign-out could not remove the stored token; no error when it did.
    const base::Error& tokenRemovalError() const { return tokenRemovalError_; }
    // While signed in: the API token. Never logged or shown.
    const std::string& token() const { return token_; }
    // The account once loaded; empty while signed out or not (yet) known.
    const std::optional<tidewillowapi::Account>& account() const { return account_; }
    const std::string& apiBaseURL() const { return apiBaseURL_; }

    void signIn();
    void signOut();
    // Opens a web address with the system's default handler (the verification page again).
    base::Error openPage(const std::string& url) const {
        return open_ ? open_(url) : base::Error{};
    }
    // The service refused `token` (401): the session has ended. The stored token is removed; no
    // logout call is made, since the service no longer knows it.
    void tokenRejected(const std::string& token);
    // Loads the account anew (the header's handle).
    void reloadAccount();

  signals:
    void stateChanged();
    void accountChanged();
    void signInEvent(const model::SignInEvent& event);

  private:
    void setState(State state, Ending ending = Ending::None);
    void becomeSignedIn(std::string token);
    void cancelSignIn();

    std::string apiBaseURL_;
    OpenFn open_;
    State state_ = State::Unknown;
    Ending ending_ = Ending::None;
    base::Error tokenRemovalError_;
    std::string token_;
    std::optional<tidewillowapi::Account> account_;
    std::optional<base::Context> signInContext_;
    // Counts sign-ins and sign-outs, so a late answer for an earlier session changes nothing.
    int epoch_ = 0;
    // What workers carry instead of this object: it hands their results over on the UI thread,
    // and only while the object exists.
    const base::UiPostTo<Session> post_{this};
};

// True when err is the service's answer 401: the token is no longer valid.
bool isUnauthorized(const base::Error& err);

}  // namespace model
