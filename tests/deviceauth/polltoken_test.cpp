/*
 * Checks the loop that polls for the token until it is granted, refused, expired or cancelled.
 * Most tests script the server's answers and replace the client's Wait with one that records the
 * duration and returns at once, so the schedule can be compared exactly without spending the time.
 * The server's request count shows where the loop stopped. The two cancellation tests instead run
 * PollToken on a second thread, cancel it in the middle of a wait or a request, and measure how
 * soon it returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "apierror/error.h"
#include "deviceauth/client.h"
#include "support/httpserver.h"
#include "support/testenv.h"
#include "ui/errortext.h"

namespace {

using namespace std::chrono_literals;
using testsupport::HttpServer;
using testsupport::Response;
using Clock = std::chrono::steady_clock;

const std::string TokenPath = "/api/v1/device/token";
// The empty token is what makes this answer pending.
const Response Pending{200, R"({"status":"pending","token":""})"};
const Response Granted{200, R"({"status":"ok","token":"the-token"})"};

// A client whose waits are recorded instead of slept.
struct RecordingClient {
    explicit RecordingClient(const HttpServer& server)
        : client(deviceauth::NewClient(server.baseUrl())) {
        // The lambda keeps this. The mutex member makes the type neither copyable nor movable, so
        // the object cannot move away from under that pointer.
        client.Wait = [this](const base::Context& ctx, Clock::duration d) {
            std::lock_guard<std::mutex> g(mutex);
            waits.push_back(d);
            // Reports a cancelled context as a real wait would, instead of pretending that the
            // time has passed.
            return ctx.err();
        };
    }
    std::vector<Clock::duration> recorded() {
        std::lock_guard<std::mutex> g(mutex);
        return waits;
    }

    deviceauth::Client client;
    std::mutex mutex;
    std::vector<Clock::duration> waits;
};

// ExpiresAt is not set here, so the tests steer the lifetime through expiresIn: 600 leaves ample
// time, and 0 or less means it is already over.
deviceauth::DeviceCode code(std::int64_t interval, std::int64_t expiresIn = 600) {
    deviceauth::DeviceCode c;
    c.DeviceCode = "dc";
    c.Interval = interval;
    c.ExpiresIn = expiresIn;
    return c;
}

TEST(PollToken, WaitsTheIntervalOrFiveSecondsBetweenPolls) {
    // Zero and negative intervals fall back to 5 seconds; positive ones are used as they are.
    const struct {
        std::int64_t interval;
        Clock::duration wait;
    } cases[] = {{0, 5s}, {-3, 5s}, {1, 1s}, {7, 7s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        HttpServer server;
        server.onSequence("POST", TokenPath, {Pending, Pending, Granted});
        RecordingClient rc(server);
        auto token = rc.client.PollToken(base::Context::background(), code(c.interval));
        ASSERT_TRUE(token.ok()) << token.error().message();
        EXPECT_EQ(*token, "the-token");
        EXPECT_EQ(server.count("POST", TokenPath), 3u);
        // No wait before the first poll, one after each pending answer.
        EXPECT_EQ(rc.recorded(), (std::vector<Clock::duration>{c.wait, c.wait}));
    }
}

TEST(PollToken, PendingPastTheLifetimeExpiresWithoutAnotherWait) {
    // Even a code whose lifetime is over gets one poll. Its pending answer then ends the loop with
    // ErrExpired before Wait is called.
    for (std::int64_t expiresIn : {0, -60}) {
        SCOPED_TRACE(expiresIn);
        HttpServer server;
        server.on("POST", TokenPath, Pending);
        RecordingClient rc(server);
        auto token = rc.client.PollToken(base::Context::background(), code(5, expiresIn));
        ASSERT_FALSE(token.ok());
        EXPECT_EQ(token.error(), deviceauth::ErrExpired);
        EXPECT_EQ(server.count("POST", TokenPath), 1u);
        EXPECT_TRUE(rc.recorded().empty());
    }
}

TEST(PollToken, SlowDownAddsFiveSecondsToThisAndEveryLaterWait) {
    HttpServer server;
    const Response slowDown{400, R"({"error":{"code":"slow_down"}})"};
    const Response stillPending{400, R"({"error":{"code":"authorization_pending"}})"};
    server.onSequence("POST", TokenPath, {Pending, slowDown, stillPending, slowDown, Granted});
    RecordingClient rc(server);
    auto token = rc.client.PollToken(base::Context::background(), code(3));
    ASSERT_TRUE(token.ok()) << token.error().message();
    EXPECT_EQ(*token, "the-token");
    // Traced from an interval of 3: pending waits 3 s, slow_down raises the interval to 8 s before
    // its own wait, authorization_pending keeps 8 s, and the second slow_down raises it to 13 s.
    // Granted needs no wait.
    EXPECT_EQ(rc.recorded(), (std::vector<Clock::duration>{3s, 8s, 8s, 13s}));
}

// Neither failure in a row ends the loop, and neither lengthens the wait: the interval stays at 2
// seconds, without any back-off.
TEST(PollToken, RetriesTransientFailuresAtTheInterval) {
    const struct {
        const char* name;
        Response failure;
    } cases[] = {
        {"connection closed mid-answer",
         Response::streamed(200, 100, [](std::size_t) { return std::string(); })},
        {"no answer in time", Response::hang()},
        {"500", Response{500, R"({"error":{"code":"boom"}})"}},
        {"503 with an HTML page", Response{503, "<html>Wartung</html>", "text/html"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpServer server;
        server.onSequence("POST", TokenPath, {Pending, c.failure, c.failure, Granted});
        RecordingClient rc(server);
        // Makes the hanging answer fail after 300 ms instead of the default 15 seconds.
        rc.client.HTTP = httpclient::Client(300ms);
        auto token = rc.client.PollToken(base::Context::background(), code(2));
        ASSERT_TRUE(token.ok()) << token.error().message();
        EXPECT_EQ(*token, "the-token");
        EXPECT_EQ(server.count("POST", TokenPath), 4u);
        EXPECT_EQ(rc.recorded(), (std::vector<Clock::duration>{2s, 2s, 2s}));
    }
}

// The lifetime is over here too, but the caller gets the failure itself rather than ErrExpired, so
// the 502 is not hidden behind an expiry.
TEST(PollToken, AFailureStillThereWhenTheCodeExpiresIsReturned) {
    HttpServer server;
    server.on("POST", TokenPath, Response{502, R"({"error":{"code":"bad_gateway"}})"});
    RecordingClient rc(server);
    auto token = rc.client.PollToken(base::Context::background(), code(2, 0));
    ASSERT_FALSE(token.ok());
    EXPECT_EQ(ui::errorText(token.error()), "tidewillow-API-Fehler (502): bad_gateway");
    EXPECT_EQ(server.count("POST", TokenPath), 1u);
    EXPECT_TRUE(rc.recorded().empty());
}

// Unlike the 500 and 503 above, a 400 with an unknown code is final, as are a refusal, an expiry
// and a 200 that cannot be read.
TEST(PollToken, StopsAtAFinalErrorWithoutRetrying) {
    const struct {
        const char* name;
        Response answer;
        std::string text;
    } cases[] = {
        {"unknown code", Response{400, R"({"error":{"code":"boom"}})"},
         "tidewillow-API-Fehler (400): boom"},
        {"refused", Response{403, R"({"error":{"code":"access_denied"}})"},
         "Anmeldung im Browser abgelehnt"},
        {"expired", Response{400, R"({"error":{"code":"expired_token"}})"},
         "Gerätecode abgelaufen"},
        {"unreadable success", Response{200, "<html>"},
         "Antwort des Dienstes nicht lesbar: kein gültiges JSON (Zeichen 1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpServer server;
        // Granted comes last as a trap: one poll too many would fetch the token and raise the
        // count to 3.
        server.onSequence("POST", TokenPath, {Pending, c.answer, Granted});
        RecordingClient rc(server);
        auto token = rc.client.PollToken(base::Context::background(), code(2));
        ASSERT_FALSE(token.ok());
        EXPECT_EQ(ui::errorText(token.error()), c.text);
        EXPECT_EQ(server.count("POST", TokenPath), 2u);
    }

    // An address that cannot work is not asked again either.
    HttpServer unused;
    RecordingClient rc(unused);
    // Here the address itself is the error, which no later try could cure, so the loop ends
    // without a wait.
    rc.client.BaseURL = "ftp://127.0.0.1";
    auto token = rc.client.PollToken(base::Context::background(), code(2));
    ASSERT_FALSE(token.ok());
    EXPECT_TRUE(token.error().is(httpclient::ErrBadAddress)) << token.error().message();
    EXPECT_TRUE(rc.recorded().empty());
}

TEST(PollToken, CallsOnPollBeforeEachPollOnThePollingThread) {
    HttpServer server;
    server.onSequence("POST", TokenPath, {Pending, Pending, Granted});
    RecordingClient rc(server);
    std::vector<std::size_t> seenBefore;
    // The callback changes the locals around it without a lock, which is sound only if it runs on
    // this thread.
    const auto self = std::this_thread::get_id();
    bool sameThread = true;
    auto token = rc.client.PollToken(base::Context::background(), code(1), [&] {
        seenBefore.push_back(server.count("POST", TokenPath));
        sameThread = sameThread && std::this_thread::get_id() == self;
    });
    ASSERT_TRUE(token.ok());
    // These are the requests the server had seen before each of the three polls. A callback made
    // after its poll would give 1, 2, 3.
    EXPECT_EQ(seenBefore, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_TRUE(sameThread);
}

// PollToken runs on a thread of its own, as in the application; the test cancels once `ready`
// holds and measures how long PollToken takes to return.
struct CancelRun {
    // Stays empty if PollToken brought a token, so a comparison with ErrCanceled fails then.
    base::Error err;
    Clock::duration afterCancel{};
};

// ready is called on the test's thread while the worker runs, so it may only read what is fit for
// sharing, such as an atomic or the server's count.
CancelRun cancelWhen(const std::function<bool()>& ready, const deviceauth::Client& client) {
    const auto ctx = base::Context::withCancel(base::Context::background());
    CancelRun run;
    Clock::time_point returned;
    // run.err and returned need no lock: the worker alone writes them, and they are read only
    // after join().
    std::thread worker([&] {
        auto token = client.PollToken(ctx, code(0));  // a real 5-second wait
        run.err = token.ok() ? base::Error() : token.error();
        returned = Clock::now();
    });
    // The result is kept and checked after join(), because the worker has to be cancelled and
    // joined even if ready never held.
    const bool seen = testenv::waitUntil(ready);
    const auto cancelled = Clock::now();
    ctx.cancel();
    worker.join();
    EXPECT_TRUE(seen);
    run.afterCancel = returned - cancelled;
    return run;
}

TEST(PollToken, CancellationDuringTheWaitReturnsAtOnce) {
    HttpServer server;
    server.on("POST", TokenPath, Pending);
    auto client = deviceauth::NewClient(server.baseUrl());
    // Atomic because PollToken calls Wait on the worker thread while the test's thread reads the
    // flag.
    std::atomic<bool> waiting = false;
    client.Wait = [&waiting](const base::Context& ctx, Clock::duration d) {
        waiting = true;
        return ctx.sleep(d);  // the real wait, flagged so the test cancels inside it
    };
    const CancelRun run = cancelWhen([&] { return waiting.load(); }, client);
    EXPECT_EQ(run.err, base::ErrCanceled) << run.err.message();
    // Well below the 5-second wait, so passing means the wait was cut short rather than slept to
    // its end.
    EXPECT_LT(run.afterCancel, 1s);
    EXPECT_EQ(server.count("POST", TokenPath), 1u);  // no further poll
}

TEST(PollToken, CancellationDuringARequestAbortsItAtOnce) {
    HttpServer server;
    server.onSequence("POST", TokenPath, {Response::hang()});
    const auto client = deviceauth::NewClient(server.baseUrl());
    // A count of 1 means the request has reached the server, which leaves it hanging, so the
    // cancel meets it still open. The client keeps its 15-second timeout, so a return within 1
    // second cannot come from that.
    const CancelRun run = cancelWhen([&] { return server.count("POST", TokenPath) == 1; }, client);
    EXPECT_TRUE(run.err.is(base::ErrCanceled)) << run.err.message();
    EXPECT_LT(run.afterCancel, 1s);
}

}  // namespace
