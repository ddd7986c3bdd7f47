// The account and project client against a service that misbehaves on purpose: a huge body, a
// body dripped byte by byte, a connection closed mid-body, a redirect loop. Every call ends within
// the client's overall timeout (shortened here; 15 s in the application), resident memory stays
// near the body limit, and the error carries the text the screens show: the transport error or
// the reading error, never a service error or an empty text.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "apierror/error.h"
#include "apierror/jsonread.h"
#include "base/context.h"
#include "httpclient/client.h"
#include "memory.h"
#include "support/httpserver.h"
#include "tidewillowapi/client.h"

namespace {

using namespace std::chrono_literals;
using testsupport::HttpServer;
using testsupport::Response;
using Clock = std::chrono::steady_clock;

constexpr auto Timeout = 3s;
constexpr std::size_t KiB = 1024, MiB = 1024 * KiB;
const std::string Path = "/api/v1/projects";

struct Outcome {
    base::Error err;
    Clock::duration took;
    long peakGrowthKiB;
};

Outcome listProjects(const HttpServer& server) {
    auto client = tidewillowapi::NewClient(server.baseUrl(), "t0ken");
    client.HTTP = httpclient::Client(Timeout);
    hostile::resetPeak();
    const long before = hostile::residentKiB();
    const auto start = Clock::now();
    auto res = client.ListProjects(base::Context::background());
    const auto took = Clock::now() - start;
    return {res.ok() ? base::Error() : res.error(), took, hostile::peakKiB() - before};
}

// The start of a project list that never ends, in pieces of 64 KiB.
std::string openList(std::size_t offset) {
    std::string piece(64 * KiB, ' ');
    if (offset == 0) piece.replace(0, 13, R"({"projects":[)");
    return piece;
}

TEST(HostileService, EveryCallEndsInTimeWithBoundedMemoryAndAShowableError) {
    enum class Expect { Reading, Timeout, Transport };
    const struct {
        const char* name;
        Response answer;
        Expect expect;
        std::string text;  // the exact text, where it is the client's own
    } cases[] = {
        {"100 MB body", Response::streamed(200, 100 * MiB, openList), Expect::Reading,
         "Antwort des Dienstes nicht lesbar: Antwort größer als 4 MiB"},
        {"body dripped one byte a second",
         Response::streamed(
             200, 1000, [](std::size_t) { return std::string("{"); }, 1s),
         Expect::Timeout, ""},
        {"connection closed mid-body",
         Response::streamed(
             200, 2 * MiB,
             [](std::size_t offset) { return offset < MiB ? openList(offset) : std::string(); }),
         Expect::Transport, ""},
        {"redirect loop", Response{302}.withHeader("Location", Path), Expect::Transport, ""},
    };
    {
        // Qt sets up its network stack on the first request; that is not growth from an answer.
        HttpServer server;
        server.on("GET", Path, Response{200, R"({"projects":[]})"});
        ASSERT_FALSE(listProjects(server).err);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpServer server;
        server.on("GET", Path, c.answer);
        const Outcome out = listProjects(server);
        ASSERT_TRUE(out.err);
        const std::string message = out.err.message();
        std::printf(
            "%s: %lld ms, peak growth %ld KiB: %s\n", c.name,
            (long long)std::chrono::duration_cast<std::chrono::milliseconds>(out.took).count(),
            out.peakGrowthKiB, message.c_str());

        EXPECT_LT(out.took, Timeout + 2s);
        EXPECT_EQ(out.err.as<apierror::Error>(), nullptr) << message;
        const std::string transportPrefix = "GET " + server.baseUrl() + Path + ": ";
        switch (c.expect) {
            case Expect::Reading:
                EXPECT_NE(out.err.as<apierror::ReadingError>(), nullptr) << message;
                EXPECT_EQ(message, c.text);
                break;
            case Expect::Timeout:
                EXPECT_TRUE(out.err.is(httpclient::ErrTimeout)) << message;
                EXPECT_EQ(message, transportPrefix + httpclient::ErrTimeout.message());
                EXPECT_GE(out.took, Timeout);
                break;
            case Expect::Transport:
                EXPECT_EQ(out.err.as<apierror::ReadingError>(), nullptr) << message;
                EXPECT_FALSE(out.err.is(httpclient::ErrTimeout)) << message;
                EXPECT_EQ(message.rfind(transportPrefix, 0), 0u) << message;
                EXPECT_GT(message.size(), transportPrefix.size()) << message;
                break;
        }
        // The kept body (at most 4 MiB) and the JSON reader's passing copies of it; the size
        // of what the server sends plays no part.
        if (!hostile::underSanitizer()) {
            EXPECT_LT(out.peakGrowthKiB, long(32 * KiB));
        }
    }
}

// The transport alone: Qt's network thread must not read far ahead of the client, which stops
// at the body limit.
TEST(HostileService, HugeBodyIsCutAtTheLimitWithoutReadingAhead) {
    if (hostile::underSanitizer()) GTEST_SKIP() << "resident memory means nothing here";
    HttpServer server;
    server.on("GET", "/warm", Response{200, "{}"});
    server.on("GET", "/huge", Response::streamed(200, 100 * MiB, openList));
    const httpclient::Client client(Timeout);
    ASSERT_TRUE(
        client.send(base::Context::background(), {"GET", server.baseUrl() + "/warm", {}, {}}));

    hostile::resetPeak();
    const long before = hostile::residentKiB();
    auto res =
        client.send(base::Context::background(), {"GET", server.baseUrl() + "/huge", {}, {}});
    const long growth = hostile::peakKiB() - before;
    ASSERT_TRUE(res.ok()) << res.error().message();
    EXPECT_EQ(res->body.size(), httpclient::MaxBodyBytes);
    EXPECT_TRUE(res->truncated);
    std::printf("transport, 100 MB body: peak growth %ld KiB\n", growth);
    EXPECT_LT(growth, long(16 * KiB));
}

}  // namespace
