// deviceauth: the sign-in by device code: request a code, then poll until the browser confirms.
// Named after the device authorization flow of OAuth that it follows.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "base/context.h"
#include "base/error.h"
#include "base/result.h"
#include "httpclient/client.h"

// Device sign-in: a device code is confirmed by the user in the browser, then the service hands
// out an API token. Knows nothing of widgets or of where the token is kept.
namespace deviceauth {

extern const base::Error ErrAccessDenied;  // the user refused the sign-in in the browser
extern const base::Error ErrExpired;       // the device code expired

// The service's answer to a code request, taken as it comes (PollToken handles odd numbers).
struct DeviceCode {
    std::string DeviceCode;      // identifies this sign-in when polling
    std::string UserCode;        // the short code the user compares in the browser
    std::string VerifyURL;       // the page where the user confirms
    std::int64_t ExpiresIn = 0;  // lifetime in seconds
    std::int64_t Interval = 0;   // seconds between two polls
    // When the code runs out: the answer's arrival plus ExpiresIn, for a countdown. Set by
    // RequestCode; PollToken counts the lifetime from its own start.
    base::Context::Clock::time_point ExpiresAt{};
};

// The outcome of one poll: exactly one of a non-empty token, pending, or an error.
struct PollResult {
    std::string token;
    bool pending = false;
    bool slowDown = false;  // with pending: the service asked for longer waits
    base::Error err;
    // With err: the poll may be sent again. Set for no answer (connection failure, timeout) and
    // for a 5xx answer without a code of the sign-in; never for the context's end.
    bool transient = false;
};

// Made for one sign-in or sign-out and dropped afterwards. Every call blocks the calling worker
// thread and ends at once when its context ends.
struct Client {
    std::string BaseURL;  // service origin without trailing "/"
    httpclient::Client HTTP;
    // How PollToken waits between polls: until the wait has passed or ctx ends (then ctx's
    // error). Tests put a recorder here to see the wait without sleeping.
    std::function<base::Error(const base::Context&, base::Context::Clock::duration)> Wait =
        [](const base::Context& ctx, base::Context::Clock::duration d) { return ctx.sleep(d); };

    // Asks for a new device code (the service answers 201).
    base::Result<DeviceCode> RequestCode(const base::Context& ctx) const;

    // Polls until the user confirmed (the token), refused (ErrAccessDenied), the code expired
    // (ErrExpired), a final error occurred (that error), or ctx ended (ctx's error). The first
    // poll goes out at once, the next after Interval seconds (5 when below one), 5 more for
    // each "slow_down". A transient failure (see PollResult) is polled again like a pending
    // answer; when the lifetime ends right after one, that failure is returned instead of
    // ErrExpired so the user sees why. onPoll, when given, runs before each poll on this thread.
    base::Result<std::string> PollToken(const base::Context& ctx, const DeviceCode& code,
                                        const std::function<void()>& onPoll = {}) const;

    // One poll; used by PollToken. "authorization_pending" and "slow_down" are pending with any
    // status.
    PollResult pollOnce(const base::Context& ctx, const std::string& deviceCode) const;

    // Signs the token out at the service.
    base::Error Logout(const base::Context& ctx, const std::string& token) const;
};

// A client for the service at baseURL (trailing "/" removed) with the 15-second timeout.
Client NewClient(std::string baseURL);

}  // namespace deviceauth
