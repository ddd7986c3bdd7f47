/*
 * Runs the client's account and project calls against a test HTTP server whose replies each test
 * sets per method and path. A test registers a reply, builds the client from the server's base
 * URL, makes the call and checks the parsed value or the error. Table tests keep one server and
 * one client and swap the reply for each case. Two kinds of failure are kept apart: a 200 whose
 * body cannot be read gives apierror::ReadingError, while another status gives apierror::Error.
 * The last test cancels a request the server leaves hanging.
 */
#include "tidewillowapi/client.h"

#include <gtest/gtest.h>

#include <thread>

#include "apierror/error.h"
#include "apierror/jsonread.h"
#include "support/httpserver.h"
#include "support/testenv.h"
#include "ui/errortext.h"

namespace {

using namespace std::chrono_literals;
using testsupport::HttpServer;
using testsupport::Response;

const std::string AccountPath = "/api/v1/account";
const std::string ProjectsPath = "/api/v1/projects";

base::Context bg() {
    return base::Context::background();
}

// The base URL is passed with two extra slashes and the token with a space inside: the slashes
// must go, the token must reach the header unchanged.
TEST(TidewillowApi, SendsTheBearerTokenToTheTrimmedBaseUrl) {
    HttpServer server;
    server.on("GET", AccountPath, Response{200, R"({"account":{"handle":"h"}})"});
    server.on("GET", ProjectsPath, Response{200, R"({"projects":[]})"});
    const auto client = tidewillowapi::NewClient(server.baseUrl() + "//", "tok en");
    EXPECT_EQ(client.BaseURL, server.baseUrl());
    EXPECT_EQ(client.HTTP.timeout(), 15s);
    ASSERT_TRUE(client.GetAccount(bg()).ok());
    ASSERT_TRUE(client.ListProjects(bg()).ok());
    // The two calls ran one after the other, so index 0 is the account request and index 1 the
    // project request.
    const auto received = server.requests();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].path, AccountPath);
    EXPECT_EQ(received[1].path, ProjectsPath);
    for (const auto& r : received) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.header("Authorization"), "Bearer tok en");
        EXPECT_EQ(r.body, "");
    }
}

// Unknown members such as "plan" and "v" are skipped, keys match whatever their case, and a
// missing or null account gives empty fields rather than an error.
TEST(TidewillowApi, GetAccountReadsTheAccountObject) {
    const struct {
        const char* name;
        std::string body;
        tidewillowapi::Account want;
    } cases[] = {
        {"full",
         R"({"account":{"handle":"maxi","gitlab_username":"u","gitlab_password":"p","plan":{"x":1}},"v":2})",
         {"maxi", "u", "p"}},
        {"only handle", R"({"account":{"handle":"maxi"}})", {"maxi", "", ""}},
        {"capitalised keys",
         R"({"Account":{"Handle":"maxi","GITLAB_USERNAME":"u"}})",
         {"maxi", "u", ""}},
        {"no account key", R"({"user":{"handle":"x"}})", {}},
        {"account null", R"({"account":null})", {}},
    };
    HttpServer server;
    const auto client = tidewillowapi::NewClient(server.baseUrl(), "t");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Setting the same path again replaces the previous case's reply; the client stays the
        // same.
        server.on("GET", AccountPath, Response{200, c.body});
        auto account = client.GetAccount(bg());
        // The assertion leaves the test before a failed result would be dereferenced below.
        ASSERT_TRUE(account.ok()) << account.error().message();
        EXPECT_EQ(account->Handle, c.want.Handle);
        EXPECT_EQ(account->GitlabUsername, c.want.GitlabUsername);
        EXPECT_EQ(account->GitlabPassword, c.want.GitlabPassword);
    }
}

// The ids arrive as 7, -1, 3 and the names as Zebra, Apfel, Mitte, so sorting by either would
// show. created_at is plain text, which is why "gestern" passes, and the third entry has
// capitalised keys and no slug.
TEST(TidewillowApi, ListProjectsKeepsTheServiceOrder) {
    HttpServer server;
    server.on("GET", ProjectsPath, Response{200, R"({"projects":[
        {"id":7,"name":"Zebra","slug":"zebra","git_url":"https://git/zebra.git","created_at":"gestern","owner":{"id":"x"}},
        {"id":-1,"name":"Apfel","slug":"apfel","git_url":"https://git/apfel.git","created_at":"2024-01-02T03:04:05Z"},
        {"ID":3,"Name":"Mitte"}]})"});
    auto projects = tidewillowapi::NewClient(server.baseUrl(), "t").ListProjects(bg());
    ASSERT_TRUE(projects.ok()) << projects.error().message();
    ASSERT_EQ(projects->size(), 3u);
    const auto& p = *projects;
    EXPECT_EQ(p[0].ID, 7);
    EXPECT_EQ(p[0].Name, "Zebra");
    EXPECT_EQ(p[0].Slug, "zebra");
    EXPECT_EQ(p[0].GitURL, "https://git/zebra.git");
    EXPECT_EQ(p[0].CreatedAt, "gestern");
    EXPECT_EQ(p[1].ID, -1);
    EXPECT_EQ(p[1].CreatedAt, "2024-01-02T03:04:05Z");
    EXPECT_EQ(p[2].ID, 3);
    EXPECT_EQ(p[2].Name, "Mitte");
    EXPECT_EQ(p[2].Slug, "");
}

// A missing list, a null list and an empty list all count as success with no projects.
TEST(TidewillowApi, ListProjectsWithoutProjectsIsEmpty) {
    HttpServer server;
    const auto client = tidewillowapi::NewClient(server.baseUrl(), "t");
    for (const char* body : {R"({})", R"({"projects":null})", R"({"projects":[]})"}) {
        SCOPED_TRACE(body);
        server.on("GET", ProjectsPath, Response{200, body});
        auto projects = client.ListProjects(bg());
        ASSERT_TRUE(projects.ok()) << projects.error().message();
        EXPECT_TRUE(projects->empty());
    }
}

// One bad field is enough to fail the call, even when other entries are fine. An empty body and
// HTML fail the same way, although the status is 200.
TEST(TidewillowApi, AnUnreadableAnswerFailsTheWholeCall) {
    const struct {
        const char* name;
        std::string path;
        std::string body;
    } cases[] = {
        {"id as string", ProjectsPath,
         R"({"projects":[{"id":1,"name":"ok"},{"id":"2","name":"bad"}]})"},
        {"id with fraction", ProjectsPath, R"({"projects":[{"id":1.5}]})"},
        {"created_at as number", ProjectsPath, R"({"projects":[{"id":1,"created_at":20240102}]})"},
        {"projects not a list", ProjectsPath, R"({"projects":{"id":1}})"},
        {"empty body", ProjectsPath, ""},
        {"account not an object", AccountPath, R"({"account":"maxi"})"},
        {"handle as number", AccountPath, R"({"account":{"handle":1}})"},
        {"html", AccountPath, "<!doctype html>"},
    };
    HttpServer server;
    const auto client = tidewillowapi::NewClient(server.baseUrl(), "t");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.on("GET", c.path, Response{200, c.body});
        // The two calls return different result types, so only their errors are compared; the
        // condition sends just one request per case.
        const base::Error err = c.path == AccountPath ? client.GetAccount(bg()).error()
                                                      : client.ListProjects(bg()).error();
        ASSERT_TRUE(err);
        EXPECT_NE(err.as<apierror::ReadingError>(), nullptr) << err.message();
    }
    // No partial result either.
    server.on("GET", ProjectsPath, Response{200, cases[0].body});
    // cases[0] has a valid project with id 1 in front of the one whose id is a string. The valid
    // one must not show up in the value of the failed result.
    EXPECT_TRUE(client.ListProjects(bg()).value().empty());
}

// Only 200 is success here: a 201 with a well-formed project list is an error too. The shown text
// is the service's message if there is one, otherwise the status with the code, and with an empty
// body the status with nothing after the colon.
TEST(TidewillowApi, OtherStatusesAreApiErrors) {
    const struct {
        int status;
        std::string body;
        std::string text;
    } cases[] = {
        {401, R"({"error":{"code":"unauthorized","message":"Bitte erneut anmelden"}})",
         "Bitte erneut anmelden"},
        {401, R"({"error":{"code":"unauthorized"}})", "tidewillow-API-Fehler (401): unauthorized"},
        {201, R"({"projects":[]})", "tidewillow-API-Fehler (201): "},
        {500, "", "tidewillow-API-Fehler (500): "},
    };
    HttpServer server;
    const auto client = tidewillowapi::NewClient(server.baseUrl(), "t");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        server.on("GET", AccountPath, Response{c.status, c.body});
        server.on("GET", ProjectsPath, Response{c.status, c.body});
        // Both calls are made before the first pass, as the braced list is built first; each error
        // is then checked alike.
        for (const base::Error& err :
             {client.GetAccount(bg()).error(), client.ListProjects(bg()).error()}) {
            const auto* e = err.as<apierror::Error>();
            ASSERT_NE(e, nullptr) << err.message();
            EXPECT_EQ(e->StatusCode, c.status);
            EXPECT_EQ(ui::errorText(err), c.text);
        }
    }
}

TEST(TidewillowApi, EndOfTheContextAbortsALoad) {
    HttpServer server;
    server.on("GET", ProjectsPath, Response::hang());
    const auto client = tidewillowapi::NewClient(server.baseUrl(), "t");
    const auto ctx = base::Context::withCancel(base::Context::background());
    // The worker writes err and returned, and the test reads them only after join(), so they need
    // no lock.
    base::Error err;
    std::chrono::steady_clock::time_point returned;
    std::thread worker([&] {
        err = client.ListProjects(ctx).error();
        returned = std::chrono::steady_clock::now();
    });
    // Cancelling waits until the server has counted the request, so that it hits a call in
    // progress and not one yet to be sent.
    ASSERT_TRUE(testenv::waitUntil([&] { return server.count("GET", ProjectsPath) == 1; }));
    // Taken before cancel(), so the difference covers the whole abort. The limit of 1 s is far
    // below the client's 15 s timeout, so a mere timeout could not pass for a cancellation.
    const auto cancelled = std::chrono::steady_clock::now();
    ctx.cancel();
    worker.join();
    EXPECT_TRUE(err.is(base::ErrCanceled)) << err.message();
    EXPECT_LT(returned - cancelled, 1s);
}

}  // namespace
