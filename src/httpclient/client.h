// httpclient: one HTTP request at a time, bounded by a context and a timeout, via the system proxy.
// Named for what it is: the client side of HTTP.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/result.h"

namespace httpclient {

// The overall time a request may take: connecting, sending and reading the answer together.
inline constexpr std::chrono::milliseconds DefaultTimeout{15000};
// The most of an answer body that is kept; a hostile or broken server cannot exhaust memory.
inline constexpr std::size_t MaxBodyBytes = 4 * 1024 * 1024;

// The client's own timeout passed before the answer was complete. Deliberately not a context
// error: callers treat a context end as a cancellation and a timeout as a failure to show.
extern const base::Error ErrTimeout;
// The URL is not an http(s) address with a host; asking again cannot help.
extern const base::Error ErrBadAddress;

struct Request {
    std::string method;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

struct Response {
    int status = 0;
    // At most the client's body limit. When the server sent more, the rest was discarded
    // unread and `truncated` is set.
    std::string body;
    bool truncated = false;
    // The end of the request's overall time; reading the body as JSON stops there too.
    base::Context::Clock::time_point deadline = base::Context::Clock::time_point::max();
};

// Sends one request at a time from the calling (worker) thread and blocks until the answer.
// TLS certificates are checked, the system proxy settings are used and redirects are followed
// only within the same origin, so headers such as the bearer token never reach another host.
// Copyable and stateless: each request uses a network manager of its own in the calling thread.
class Client {
  public:
    explicit Client(std::chrono::milliseconds timeout = DefaultTimeout,
                    std::size_t maxBody = MaxBodyBytes)
        : timeout_(timeout), maxBody_(maxBody) {}

    // An answer with any status, or a transport error: connection failure, ErrTimeout, or the
    // context's own error (ErrCanceled / ErrDeadlineExceeded) when ctx ended first, in which case
    // the request is aborted at once.
    base::Result<Response> send(const base::Context& ctx, const Request& req) const;

    std::chrono::milliseconds timeout() const { return timeout_; }
    std::size_t maxBody() const { return maxBody_; }

  private:
    std::chrono::milliseconds timeout_;
    std::size_t maxBody_;
};

// The URL without any trailing "/", so that base + "/path" never doubles the slash.
std::string trimTrailingSlashes(std::string url);

}  // namespace httpclient
