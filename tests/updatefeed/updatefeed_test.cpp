/*
 * Feeds updatefeed::Check scripted answers from a local HTTP server and judges the result by its
 * two layers: an error, or a success that may or may not hold a release. The first test runs a
 * table of answers through one server and one client, so each round must put its answer in place
 * before it calls Check. The second test turns to the address itself: which ones Check refuses,
 * and which ones allowedAddress accepts.
 */
#include <gtest/gtest.h>

#include "support/httpserver.h"
#include "updatefeed/updatefeed.h"

namespace {

using testsupport::Response;

// The feed as the program meets it: each answer, and whether it offers a release.
TEST(UpdateFeed, ReadsOnlyANewerVersionFromAnAllowedAddress) {
    // Failure means got.ok() is false. Nothing is a success with an empty optional, and Offer a
    // success whose optional is filled, so an up-to-date program is not treated as an error.
    enum class Want { Offer, Nothing, Failure };
    struct Case {
        const char* what;
        Response answer;
        Want want;
        std::string feedPath = "/desktop/release.json";
    };
    // A bare JSON member without braces, so that a row can put a version in front of it or, as in
    // "version missing", wrap it alone.
    const std::string page = R"("url": "https://tidewillow.app/download")";
    const std::vector<Case> cases = {
        {"newer", Response(200, R"({"version": "1.2.0", )" + page + "}"), Want::Offer},
        {"newer by a part", Response(200, R"({"version": "1.0.0.1", )" + page + "}"), Want::Offer},
        {"newer, ten after nine", Response(200, R"({"version": "1.0.10", )" + page + "}"),
         Want::Offer},
        {"same", Response(200, R"({"version": "1.0.0", )" + page + "}"), Want::Nothing},
        {"same, shorter", Response(200, R"({"version": "1.0", )" + page + "}"), Want::Nothing},
        {"older", Response(200, R"({"version": "0.9.12", )" + page + "}"), Want::Nothing},
        {"not JSON", Response(200, "<html>Wartung</html>"), Want::Failure},
        {"version not a version", Response(200, R"({"version": "neu", )" + page + "}"),
         Want::Failure},
        {"version missing", Response(200, "{" + page + "}"), Want::Failure},
        {"version of the wrong type", Response(200, R"({"version": 2, )" + page + "}"),
         Want::Failure},
        {"download over plain http",
         Response(200, R"({"version": "2.0.0", "url": "http://example.org/x"})"), Want::Failure},
        {"download as a file path",
         Response(200, R"({"version": "2.0.0", "url": "file:///C:/x.exe"})"), Want::Failure},
        {"error status", Response(500, "{}"), Want::Failure},
        {"larger than a feed",
         Response(200, R"({"version": "2.0.0", "url": ")" + std::string(40000, 'a') + "\"}"),
         Want::Failure},
        {"slow",
         Response(200, R"({"version": "2.0.0", )" + page + "}")
             .after(std::chrono::milliseconds(3000)),
         Want::Failure},
    };
    testsupport::HttpServer server;
    // The 500 ms limit is what makes the "slow" row fail, as its answer is held back for 3000 ms.
    const httpclient::Client http(std::chrono::milliseconds(500), updatefeed::kMaxFeedBytes);
    for (const Case& c : cases) {
        // The rows share one path, so the loop relies on the new answer taking the place of the
        // previous row's.
        server.on("GET", c.feedPath, c.answer);
        const auto started = std::chrono::steady_clock::now();
        auto got = updatefeed::Check(base::Context::background(), http,
                                     server.baseUrl() + c.feedPath, "1.0.0");
        // Two seconds lie between the client's 500 ms and the slow answer's 3000 ms: a Check that
        // sat the answer out would be caught here even if it then returned an error.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << c.what;
        switch (c.want) {
            case Want::Offer:
                // ASSERT leaves the test at once, which keeps value() from being reached on an
                // error; the rows after it are then not run.
                ASSERT_TRUE(got.ok()) << c.what << ": " << got.error().message();
                ASSERT_TRUE(got.value().has_value()) << c.what;
                EXPECT_EQ(got.value()->url, "https://tidewillow.app/download");
                break;
            case Want::Nothing:
                ASSERT_TRUE(got.ok()) << c.what << ": " << got.error().message();
                EXPECT_FALSE(got.value().has_value()) << c.what;
                break;
            case Want::Failure:
                EXPECT_FALSE(got.ok()) << c.what;
                break;
        }
    }
}

TEST(UpdateFeed, AsksOnlyHttpsOrTheLoopbackHost) {
    testsupport::HttpServer server;
    // The answer itself would count as a newer release with an https download.
    server.on("GET", "/r.json", Response(200, R"({"version":"9.0.0","url":"https://a.b/c"})"));
    const httpclient::Client http;
    // Another host over plain http is never asked (the server here only stands in for one).
    for (const std::string url : {"http://example.org/r.json", "ftp://127.0.0.1/r.json",
                                  "https://mia:pw@example.org/r.json", "r.json", ""}) {
        // Refused are plain http to another host, a scheme other than http or https even on
        // loopback, https with a user and password in it, and text without a scheme.
        EXPECT_FALSE(updatefeed::Check(base::Context::background(), http, url, "1.0.0").ok())
            << url;
    }
    EXPECT_EQ(server.count("GET", "/r.json"), 0u);
    // Plain http passes for loopback in three spellings: the IPv4 address, the name localhost and
    // the bracketed IPv6 address, with or without a port.
    for (const std::string url : {"https://tidewillow.app/feed", "http://127.0.0.1:8765/x",
                                  "http://localhost/x", "http://[::1]:1/x"}) {
        EXPECT_TRUE(updatefeed::allowedAddress(url)) << url;
    }
}

}  // namespace
