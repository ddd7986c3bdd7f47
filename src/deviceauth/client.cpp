#include "deviceauth/client.h"

#include <algorithm>

#include "apierror/error.h"
#include "apierror/jsonread.h"
#include "deviceauth/formencode.h"

namespace deviceauth {

const base::Error ErrAccessDenied = base::Error::make("sign-in refused in the browser");
const base::Error ErrExpired = base::Error::make("device code expired");

namespace {

using Clock = base::Context::Clock;

// The answer to a poll with status 200. Only Token decides; Status is read and never looked at.
struct tokenPollResponse {
    std::string Status;
    std::string Token;
};

// Seconds from the service as a clock duration. Held within a century so that adding it to the
// current time cannot overflow the clock, whatever number the service sends.
Clock::duration fromSeconds(std::int64_t s) {
    constexpr std::int64_t century = 100LL * 365 * 24 * 3600;
    return std::chrono::seconds(std::clamp(s, -century, century));
}

Clock::duration pollWait(std::int64_t intervalSeconds) {
    return intervalSeconds < 1 ? std::chrono::seconds(5) : fromSeconds(intervalSeconds);
}

PollResult failed(base::Error err, bool transient = false) {
    PollResult r;
    r.err = std::move(err);
    r.transient = transient;
    return r;
}

PollResult pending(bool slowDown) {
    PollResult r;
    r.pending = true;
    r.slowDown = slowDown;
    return r;
}

}  // namespace

Client NewClient(std::string baseURL) {
    Client c;
    c.BaseURL = httpclient::trimTrailingSlashes(std::move(baseURL));
    return c;
}

base::Result<DeviceCode> Client::RequestCode(const base::Context& ctx) const {
    auto answer = HTTP.send(ctx, {"POST", BaseURL + "/api/v1/device/code", {}, {}});
    if (!answer.ok()) return answer.error();
    if (answer->status != 201) return apierror::Decode(ctx, *answer);
    DeviceCode code;
    const base::Error err = apierror::readAnswer(ctx, *answer, [&](apierror::Fields& f) {
        f.text("device_code", code.DeviceCode)
            .text("user_code", code.UserCode)
            .text("verify_url", code.VerifyURL)
            .whole("expires_in", code.ExpiresIn)
            .whole("interval", code.Interval);
    });
    if (err) return err;
    code.ExpiresAt = Clock::now() + fromSeconds(code.ExpiresIn);
    return code;
}

PollResult Client::pollOnce(const base::Context& ctx, const std::string& deviceCode) const {
    auto answer = HTTP.send(ctx, {"POST",
                                  BaseURL + "/api/v1/device/token",
                                  {{"Content-Type", "application/x-www-form-urlencoded"}},
                                  "device_code=" + formEncode(deviceCode)});
    if (!answer.ok()) {
        const base::Error& err = answer.error();
        return failed(err, !base::isContextEnd(err) && !err.is(httpclient::ErrBadAddress));
    }
    if (answer->status != 200) {
        base::Error err = apierror::Decode(ctx, *answer);
        // Compared exactly: the service's message for these is dropped, the status plays no part.
        const std::string& code = err.as<apierror::Error>()->Code;
        if (code == "authorization_pending") return pending(false);
        if (code == "slow_down") return pending(true);
        if (code == "access_denied") return failed(ErrAccessDenied);
        if (code == "expired_token" || code == "invalid_device_code") return failed(ErrExpired);
        return failed(std::move(err), answer->status >= 500 && answer->status <= 599);
    }
    tokenPollResponse poll;
    const base::Error err = apierror::readAnswer(ctx, *answer, [&](apierror::Fields& f) {
        f.text("status", poll.Status).text("token", poll.Token);
    });
    // Reading stopped at the request's deadline: as transient as a timeout on the wire.
    if (err) return failed(err, err.is(httpclient::ErrTimeout));
    PollResult r;
    r.token = std::move(poll.Token);
    r.pending = r.token.empty();
    return r;
}

base::Result<std::string> Client::PollToken(const base::Context& ctx, const DeviceCode& code,
                                            const std::function<void()>& onPoll) const {
    Clock::duration wait = pollWait(code.Interval);
    // The lifetime counts from the start of polling.
    const Clock::time_point deadline = Clock::now() + fromSeconds(code.ExpiresIn);
    for (;;) {
        if (onPoll) onPoll();
        PollResult r = pollOnce(ctx, code.DeviceCode);
        if (r.err && (!r.transient || ctx.err())) return r.err;
        if (!r.err && !r.pending) return r.token;
        if (Clock::now() > deadline) return r.err ? r.err : ErrExpired;
        // Kept for every later poll too, as the service expects.
        if (r.slowDown) wait += std::chrono::seconds(5);
        if (base::Error err = Wait(ctx, wait)) return err;
    }
}

base::Error Client::Logout(const base::Context& ctx, const std::string& token) const {
    auto answer = HTTP.send(
        ctx, {"POST", BaseURL + "/api/v1/logout", {{"Authorization", "Bearer " + token}}, {}});
    if (!answer.ok()) return answer.error();
    if (answer->status >= 300) return apierror::Decode(ctx, *answer);
    return {};
}

}  // namespace deviceauth
