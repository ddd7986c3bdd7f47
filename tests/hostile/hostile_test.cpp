// The account and project client against a service that misbehaves on purpose: a huge body, a
// body dripped byte by byte, a connection closed mid-body, a redirect loop, JSON made to be costly
// to read (many distinct keys, deep nesting, a list of countless empty records). Every call ends
// within the client's overall timeout (shortened here; 15 s in the application), resident memory
// stays near the body limit, and the error carries the text the screens show: the transport error
// or the reading error, never a service error or an empty text.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "apierror/error.h"
#include "apierror/jsonread.h"
#include "base/context.h"
#include "httpclient/client.h"
#include "memory.h"
#include "support/httpserver.h"
#include "tidewillowapi/client.h"
#include "ui/errortext.h"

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
    std::size_t projects;
};

Outcome listProjects(const HttpServer& server) {
    auto client = tidewillowapi::NewClient(server.baseUrl(), "t0ken");
    client.HTTP = httpclient::Client(Timeout);
    hostile::resetPeak();
    const long before = hostile::residentKiB();
    const auto start = Clock::now();
    auto res = client.ListProjects(base::Context::background());
    const auto took = Clock::now() - start;
    return {res.ok() ? base::Error() : res.error(), took, hostile::peakKiB() - before,
            res.ok() ? res->size() : 0};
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
        const std::string message = ui::errorText(out.err);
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
                EXPECT_EQ(message, transportPrefix + ui::errorText(httpclient::ErrTimeout));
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

// A body of at most `limit` bytes: head, then `item(i)` for i = 0, 1, … while it fits, then tail.
std::string filled(const std::string& head, const std::function<std::string(std::size_t)>& item,
                   const std::string& tail, std::size_t limit) {
    std::string body = head;
    for (std::size_t i = 0;; ++i) {
        std::string next = item(i);
        if (body.size() + next.size() + tail.size() > limit) break;
        body += next;
    }
    return body + tail;
}

std::string distinctKeys(std::size_t limit) {
    return filled(
        "{", [](std::size_t i) { return "\"k" + std::to_string(i) + "\":0,"; }, R"("projects":[]})",
        limit);
}

// JSON shaped to cost the reader far more than its size: each answer is read in time
// proportional to it, within the request's deadline and within 200 MB.
TEST(HostileService, CostlyJsonIsReadInTimeAndWithinBoundedMemory) {
    const struct {
        const char* name;
        std::string body;
        std::string error;  // the reading error's text; empty when the list reads
    } cases[] = {
        {"1 MiB of distinct keys", distinctKeys(MiB), ""},
        {"4 MiB of distinct keys", distinctKeys(4 * MiB), ""},
        {"4 MiB of [", std::string(4 * MiB, '['),
         "Antwort des Dienstes nicht lesbar: zu tief verschachtelt (mehr als 128 Ebenen)"},
        {"4 MiB of {\"a\": nested",
         filled(
             "", [](std::size_t) { return R"({"a":)"; }, "", 4 * MiB),
         "Antwort des Dienstes nicht lesbar: zu tief verschachtelt (mehr als 128 Ebenen)"},
        {"4 MiB of empty projects",
         filled(R"({"projects":[{})", [](std::size_t) { return ",{}"; }, "]}", 4 * MiB),
         "Antwort des Dienstes nicht lesbar: mehr als 500000 Werte"},
        {"4 MiB of empty texts under an unknown key",
         filled(R"({"x":["")", [](std::size_t) { return R"(,"")"; }, R"(],"projects":[]})",
                4 * MiB),
         "Antwort des Dienstes nicht lesbar: mehr als 500000 Werte"},
        {"100000 empty projects",
         filled(R"({"projects":[{})", [](std::size_t) { return ",{}"; }, "]}", 15 + 99999 * 3 + 2),
         ""},
        {"4 MiB of keys equal to \"projects\" but for case",
         filled(
             "{",
             [](std::size_t i) {
                 std::string key = "projects";
                 for (std::size_t b = 0; b < key.size(); ++b) {
                     if (i >> b & 1) key[b] = char(key[b] - 'a' + 'A');
                 }
                 return "\"" + key + "\":[],";
             },
             R"("x":0})", 4 * MiB),
         ""},
    };
    {
        HttpServer server;
        server.on("GET", Path, Response{200, R"({"projects":[]})"});
        ASSERT_FALSE(listProjects(server).err);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.body.size(), httpclient::MaxBodyBytes);
        HttpServer server;
        // With a charset the test server sends the body as it is: its compressor, not the
        // reader, would take most of the time.
        server.on("GET", Path, Response{200, c.body, "application/json; charset=utf-8"});
        const Outcome out = listProjects(server);
        std::printf(
            "%s: %lld ms, peak growth %ld KiB, %zu projects: %s\n", c.name,
            (long long)std::chrono::duration_cast<std::chrono::milliseconds>(out.took).count(),
            out.peakGrowthKiB, out.projects, out.err ? out.err.message().c_str() : "read");
        // Instrumented code reads several times slower: there the deadline may end a reading
        // first, which is the other right end.
        const bool slow = hostile::underSanitizer();
        EXPECT_LT(out.took, Timeout + (slow ? 10s : 2s));
        if (slow && out.err &&
            ui::errorText(out.err).find("Zeitüberschreitung") != std::string::npos) {
            continue;
        }
        if (c.error.empty()) {
            EXPECT_FALSE(out.err) << out.err.message();
        } else {
            EXPECT_NE(out.err.as<apierror::ReadingError>(), nullptr) << out.err.message();
            EXPECT_EQ(ui::errorText(out.err), c.error);
        }
        if (!hostile::underSanitizer()) {
            EXPECT_LT(out.peakGrowthKiB, long(200 * 1000));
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
