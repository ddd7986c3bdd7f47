#include "model/session.h"

#include <algorithm>

#include <QUrl>

#include "apierror/error.h"
#include "applog/applog.h"
#include "base/worker.h"
#include "session/tokenstore.h"
#include "tidewillowapi/client.h"

namespace model {

namespace {

// Only web addresses go to the default handler; anything else counts as "could not open".
bool isWebAddress(const std::string& url) {
    const QString scheme = QUrl(QString::fromStdString(url)).scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

std::chrono::steady_clock::time_point expiryOf(const deviceauth::DeviceCode& code) {
    // Clamped like the poll itself, so an absurd lifetime cannot overflow the clock.
    const auto seconds = std::clamp<std::int64_t>(code.ExpiresIn, 0, 24 * 3600);
    return std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
}

}  // namespace

bool isUnauthorized(const base::Error& err) {
    const auto* api = err ? err.as<apierror::Error>() : nullptr;
    return api && api->StatusCode == 401;
}

Session::Session(std::string apiBaseURL, OpenFn open, QObject* parent)
    : QObject(parent), apiBaseURL_(std::move(apiBaseURL)), open_(std::move(open)) {}

Session::~Session() {
    // A waiting sign-in ends with the window instead of polling on until its code expires.
    cancelSignIn();
}

void Session::start() {
    start(session::UiCallLimit);
}

void Session::start(std::chrono::milliseconds limit) {
    const int epoch = ++epoch_;
    base::startWorker([post = post_, epoch, limit] {
        auto stored = session::LoadToken(limit);
        post([epoch, stored = std::move(stored)](Session* self) {
            if (epoch != self->epoch_ || self->state_ != State::Unknown) return;
            if (stored.found && !stored.error) {
                self->becomeSignedIn(stored.token);
            } else {
                self->setState(State::SignedOut);
            }
        });
    });
}

void Session::setState(State state, Ending ending) {
    state_ = state;
    if (state == State::SignedOut) ending_ = ending;
    if (state != State::SignedIn && state != State::SigningOut) {
        token_.clear();
        if (account_) {
            account_.reset();
            emit accountChanged();
        }
    }
    emit stateChanged();
}

void Session::becomeSignedIn(std::string token) {
    ++epoch_;
    token_ = std::move(token);
    setState(State::SignedIn);
    reloadAccount();
}

void Session::cancelSignIn() {
    if (signInContext_) signInContext_->cancel();
    signInContext_.reset();
}

void Session::reloadAccount() {
    if (!signedIn()) return;
    const int epoch = epoch_;
    auto client = tidewillowapi::NewClient(apiBaseURL_, token_);
    base::startWorker([post = post_, epoch, client = std::move(client)] {
        const auto ctx = base::Context::withTimeout(base::appContext(), std::chrono::seconds(10));
        auto account = client.GetAccount(ctx);
        if (!account.ok()) applog::error("account: " + applog::describe(account.error()));
        post([epoch, account = std::move(account), token = client.Token](Session* self) {
            if (epoch != self->epoch_) return;
            if (!account.ok()) {
                if (isUnauthorized(account.error())) self->tokenRejected(token);
                return;
            }
            if (account->Handle.empty()) return;  // the header stays as it was
            self->account_ = account.value();
            emit self->accountChanged();
        });
    });
}

void Session::signIn() {
    // A second tap while a sign-in waits starts afresh with a new code.
    if (state_ != State::SignedOut && state_ != State::SigningIn) return;
    cancelSignIn();
    const base::Context ctx = base::Context::withCancel(base::appContext());
    signInContext_ = ctx;
    const int epoch = ++epoch_;
    setState(State::SigningIn);
    auto client = deviceauth::NewClient(apiBaseURL_);

    base::startWorker([post = post_, epoch, ctx, open = open_, client = std::move(client)] {
        // Every hand-over is dropped once a newer sign-in or a sign-out took over.
        auto report = [post, epoch, ctx](std::function<void(Session*)> fn) {
            post([epoch, ctx, fn = std::move(fn)](Session* self) {
                if (ctx.err() || epoch != self->epoch_) return;
                fn(self);
            });
        };
        auto fail = [report](SignInEvent::Kind kind, base::Error err) {
            applog::error("sign-in: " + applog::describe(err));
            report([kind, err](Session* s) {
                s->signInContext_.reset();
                s->setState(State::SignedOut);
                emit s->signInEvent({kind, err, {}, false, {}});
            });
        };

        auto code = client.RequestCode(ctx);
        if (!code.ok()) return fail(SignInEvent::Kind::CodeRequestFailed, code.error());
        const deviceauth::DeviceCode dc = code.value();
        const auto expiresAt = expiryOf(dc);
        const bool opened = isWebAddress(dc.VerifyURL) && open && !open(dc.VerifyURL);
        report([dc, opened, expiresAt](Session* s) {
            emit s->signInEvent({SignInEvent::Kind::CodeShown, {}, dc, opened, expiresAt});
        });

        auto token = client.PollToken(ctx, dc);
        if (!token.ok()) return fail(SignInEvent::Kind::PollFailed, token.error());
        if (base::Error err = session::SaveToken(token.value())) {
            return fail(SignInEvent::Kind::StoreFailed, err);
        }
        report([token = token.value()](Session* s) {
            s->signInContext_.reset();
            s->becomeSignedIn(token);
        });
    });
}

void Session::signOut() {
    if (state_ != State::SignedIn) return;
    cancelSignIn();
    const int epoch = ++epoch_;
    setState(State::SigningOut);
    auto client = deviceauth::NewClient(apiBaseURL_);
    base::startWorker([post = post_, epoch, client = std::move(client)] {
        // The stored token is the one the service is told about: a token already removed from
        // the store (by another program) is not sent anywhere.
        const auto stored = session::LoadToken(session::WorkerCallLimit);
        if (stored.found && !stored.error) {
            const auto ctx =
                base::Context::withTimeout(base::appContext(), std::chrono::seconds(10));
            if (base::Error err = client.Logout(ctx, stored.token)) {
                applog::error("sign-out: " + applog::describe(err));
            }
        }
        base::Error removal = session::ClearToken();
        if (removal) applog::error("sign-out: token not removed: " + applog::describe(removal));
        post([epoch, removal](Session* self) {
            if (epoch != self->epoch_) return;
            // The next start would sign in with it again: the user is told.
            self->tokenRemovalError_ = removal;
            self->setState(State::SignedOut, Ending::SignedOut);
        });
    });
}

void Session::tokenRejected(const std::string& token) {
    if (token.empty() || token != token_ || state_ != State::SignedIn) return;
    applog::info("the service rejected the stored token; signed out");
    ++epoch_;
    setState(State::SignedOut, Ending::Expired);
    // Removed only if it is still the rejected one: a sign-in that stored a new token meanwhile
    // keeps it.
    base::startWorker([token] {
        const auto stored = session::LoadToken();
        if (stored.found && !stored.error && stored.token == token) (void)session::ClearToken();
    });
}

}  // namespace model
