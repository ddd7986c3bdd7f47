#include "httpclient/client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/context.h"
#include "support/httpserver.h"
#include "support/testenv.h"

namespace {

using namespace std::chrono_literals;
using testsupport::HttpServer;
using testsupport::Response;
using Clock = std::chrono::steady_clock;

TEST(HttpClient, SendsTheRequestAsGivenAndReturnsAnyStatusWithItsBody) {
    HttpServer server;
    for (int status : {200, 201, 204, 400, 401, 404, 418, 500, 502}) {
        SCOPED_TRACE(status);
        const std::string body = status == 204 ? "" : "body " + std::to_string(status);
        server.on("POST", "/s", Response{status, body, "text/plain"});
        auto res = httpclient::Client().send(base::Context::background(),
                                             {"POST",
                                              server.baseUrl() + "/s",
                                              {{"X-Test", "a b"}, {"Content-Type", "text/x"}},
                                              "payload"});
        ASSERT_TRUE(res.ok()) << res.error().message();
        EXPECT_EQ(res->status, status);
        EXPECT_EQ(res->body, body);
        EXPECT_FALSE(res->truncated);
    }
    const auto received = server.requests().back();
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.path, "/s");
    EXPECT_EQ(received.header("X-Test"), "a b");
    EXPECT_EQ(received.header("Content-Type"), "text/x");
    EXPECT_EQ(received.body, "payload");
}

TEST(HttpClient, AddsNoContentTypeToABodylessRequest) {
    HttpServer server;
    server.on("POST", "/empty", Response{201, "{}"});
    auto res = httpclient::Client().send(base::Context::background(),
                                         {"POST", server.baseUrl() + "/empty", {}, {}});
    ASSERT_TRUE(res.ok()) << res.error().message();
    const auto received = server.requests().at(0);
    EXPECT_FALSE(received.hasHeader("Content-Type"));
    EXPECT_EQ(received.header("Content-Length"), "0");
    EXPECT_TRUE(received.body.empty());
}

TEST(HttpClient, KeepsAtMostTheBodyLimitAndMarksTheRest) {
    HttpServer server;
    server.on("GET", "/small", Response{200, std::string(1024, 'a')});
    server.on("GET", "/big", Response{200, std::string(300 * 1024, 'b')});
    const httpclient::Client client(5s, 1024);

    auto small =
        client.send(base::Context::background(), {"GET", server.baseUrl() + "/small", {}, {}});
    ASSERT_TRUE(small.ok()) << small.error().message();
    EXPECT_EQ(small->body.size(), 1024u);
    EXPECT_FALSE(small->truncated);

    auto big = client.send(base::Context::background(), {"GET", server.baseUrl() + "/big", {}, {}});
    ASSERT_TRUE(big.ok()) << big.error().message();
    EXPECT_EQ(big->status, 200);
    EXPECT_EQ(big->body, std::string(1024, 'b'));
    EXPECT_TRUE(big->truncated);
}

TEST(HttpClient, NoAnswerIsATransportError) {
    std::string refusedUrl;
    {
        HttpServer gone;
        refusedUrl = gone.baseUrl() + "/x";
    }
    HttpServer server;
    server.on("GET", "/drop", Response::drop());
    const struct {
        const char* name;
        std::string url;
    } cases[] = {
        {"connection refused", refusedUrl},
        {"connection dropped", server.baseUrl() + "/drop"},
        {"not an http address", "ftp://127.0.0.1/x"},
        {"no host", "http:///x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = httpclient::Client(5s).send(base::Context::background(), {"GET", c.url, {}, {}});
        ASSERT_FALSE(res.ok());
        EXPECT_FALSE(base::isContextEnd(res.error()));
        EXPECT_FALSE(res.error().is(httpclient::ErrTimeout));
        EXPECT_EQ(res.error().message().rfind("GET " + c.url + ": ", 0), 0u)
            << res.error().message();
    }
}

TEST(HttpClient, OverallTimeoutEndsARequestThatNeverGetsAnAnswer) {
    HttpServer server;
    server.on("GET", "/hang", Response::hang());
    server.on("GET", "/slow", Response{200, "late"}.after(10s));
    for (const char* path : {"/hang", "/slow"}) {
        SCOPED_TRACE(path);
        const auto start = Clock::now();
        auto res = httpclient::Client(300ms).send(base::Context::background(),
                                                  {"GET", server.baseUrl() + path, {}, {}});
        const auto took = Clock::now() - start;
        ASSERT_FALSE(res.ok());
        EXPECT_TRUE(res.error().is(httpclient::ErrTimeout)) << res.error().message();
        EXPECT_FALSE(base::isContextEnd(res.error()));
        EXPECT_GE(took, 300ms);
        EXPECT_LT(took, 3s);
    }
}

// The request runs on a thread of its own, as in the application's workers; the test ends the
// context once the server holds the request and measures how long the call takes to return.
TEST(HttpClient, EndOfTheContextAbortsARunningRequestAtOnce) {
    HttpServer server;
    server.on("GET", "/hang", Response::hang());

    const auto ctx = base::Context::withCancel(base::Context::background());
    base::Error err;
    std::atomic<bool> done = false;
    Clock::time_point returned;
    std::thread worker([&] {
        auto res = httpclient::Client().send(ctx, {"GET", server.baseUrl() + "/hang", {}, {}});
        err = res.ok() ? base::Error() : res.error();
        returned = Clock::now();
        done = true;
    });
    ASSERT_TRUE(testenv::waitUntil([&] { return server.count("GET", "/hang") == 1; }));
    const auto cancelled = Clock::now();
    ctx.cancel();
    worker.join();
    EXPECT_TRUE(err.is(base::ErrCanceled)) << err.message();
    EXPECT_LT(returned - cancelled, 1s);

    // A passed deadline reads as the context's deadline error, not as the client's timeout.
    const auto start = Clock::now();
    auto res =
        httpclient::Client().send(base::Context::withTimeout(base::Context::background(), 200ms),
                                  {"GET", server.baseUrl() + "/hang", {}, {}});
    ASSERT_FALSE(res.ok());
    EXPECT_TRUE(res.error().is(base::ErrDeadlineExceeded)) << res.error().message();
    EXPECT_LT(Clock::now() - start, 2s);
}

TEST(HttpClient, EndedContextSendsNothing) {
    HttpServer server;
    const auto ctx = base::Context::withCancel(base::Context::background());
    ctx.cancel();
    auto res = httpclient::Client().send(ctx, {"GET", server.baseUrl() + "/x", {}, {}});
    ASSERT_FALSE(res.ok());
    EXPECT_TRUE(res.error().is(base::ErrCanceled));
    EXPECT_TRUE(server.requests().empty());
}

TEST(HttpClient, FollowsRedirectsOnlyWithinTheOrigin) {
    HttpServer server;
    HttpServer elsewhere;
    elsewhere.on("GET", "/steal", Response{200, "{}"});
    server.on("GET", "/there", Response{200, "arrived"});
    server.on("GET", "/same", Response{302}.withHeader("Location", "/there"));
    server.on("GET", "/other",
              Response{302}.withHeader("Location", elsewhere.baseUrl() + "/steal"));
    const httpclient::Client client(5s);
    const std::vector<std::pair<std::string, std::string>> bearer = {{"Authorization", "Bearer t"}};

    auto same =
        client.send(base::Context::background(), {"GET", server.baseUrl() + "/same", bearer, {}});
    ASSERT_TRUE(same.ok()) << same.error().message();
    EXPECT_EQ(same->status, 200);
    EXPECT_EQ(same->body, "arrived");

    auto other =
        client.send(base::Context::background(), {"GET", server.baseUrl() + "/other", bearer, {}});
    // Not followed: the bearer header must not reach another host.
    EXPECT_FALSE(other.ok());
    EXPECT_TRUE(elsewhere.requests().empty());
}

TEST(HttpClient, TrimTrailingSlashes) {
    EXPECT_EQ(httpclient::trimTrailingSlashes("http://h:1///"), "http://h:1");
    EXPECT_EQ(httpclient::trimTrailingSlashes("http://h:1"), "http://h:1");
    EXPECT_EQ(httpclient::trimTrailingSlashes(""), "");
}

}  // namespace
