/*
 * Checks the client of the device login against a local HTTP server: asking for a code, polling
 * once for the token, and logging out. The tests script the server's answer for a path, call the
 * client, and then look at the typed result and at the request the server received. Failures come
 * in three kinds: apierror::Error for a status or code the client does not accept,
 * apierror::ReadingError for an accepted answer it cannot read, and a transport error when no
 * answer came. ui::errorText gives the wording checked for the user.
 */
#include "deviceauth/client.h"

#include <gtest/gtest.h>

#include "apierror/error.h"
#include "apierror/jsonread.h"
#include "support/httpserver.h"
#include "ui/errortext.h"

namespace {

using namespace std::chrono_literals;
using testsupport::HttpServer;
using testsupport::Response;

const std::string CodePath = "/api/v1/device/code";
const std::string TokenPath = "/api/v1/device/token";
const std::string LogoutPath = "/api/v1/logout";

// The field unknown, with an object nested in it, shows that fields the client does not know leave
// the reading undisturbed.
const char* FullCode =
    R"({"device_code":"dc-1","user_code":"ABCD-EFGH","verify_url":"https://x/verify",)"
    R"("expires_in":600,"interval":5,"unknown":{"deep":1}})";

// The context for calls that no test here cancels.
base::Context bg() {
    return base::Context::background();
}

TEST(DeviceAuth, NewClientTrimsTheBaseUrlAndUsesTheFifteenSecondTimeout) {
    HttpServer server;
    server.on("POST", CodePath, Response{201, FullCode});
    const auto client = deviceauth::NewClient(server.baseUrl() + "///");
    EXPECT_EQ(client.BaseURL, server.baseUrl());
    EXPECT_EQ(client.HTTP.timeout(), 15s);
    ASSERT_TRUE(client.RequestCode(bg()).ok());
    // A slash left over from the base URL would show up in this path.
    EXPECT_EQ(server.requests().at(0).path, CodePath);
}

TEST(DeviceAuth, RequestCodeTakesOnly201) {
    HttpServer server;
    const auto client = deviceauth::NewClient(server.baseUrl());

    server.on("POST", CodePath, Response{201, FullCode});
    // The client's own starting moment cannot be seen from here, so two clock readings bracket the
    // call: with expires_in 600, ExpiresAt must lie between asked + 600 s and answered + 600 s.
    const auto asked = std::chrono::steady_clock::now();
    auto code = client.RequestCode(bg());
    const auto answered = std::chrono::steady_clock::now();
    ASSERT_TRUE(code.ok()) << code.error().message();
    EXPECT_EQ(code->DeviceCode, "dc-1");
    EXPECT_EQ(code->UserCode, "ABCD-EFGH");
    EXPECT_EQ(code->VerifyURL, "https://x/verify");
    EXPECT_EQ(code->ExpiresIn, 600);
    EXPECT_EQ(code->Interval, 5);
    EXPECT_GE(code->ExpiresAt, asked + 600s);
    EXPECT_LE(code->ExpiresAt, answered + 600s);
    const auto received = server.requests().at(0);
    EXPECT_EQ(received.method, "POST");
    // No token exists yet at this stage, so the request carries none.
    EXPECT_FALSE(received.hasHeader("Authorization"));
    EXPECT_FALSE(received.hasHeader("Content-Type"));
    EXPECT_EQ(received.body, "");

    // A complete device code with 200 is still a failure.
    server.on("POST", CodePath, Response{200, FullCode});
    code = client.RequestCode(bg());
    ASSERT_FALSE(code.ok());
    const auto* e = code.error().as<apierror::Error>();
    // as gives null for an error of another kind, so the test has to stop here before e is
    // dereferenced.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->StatusCode, 200);
    // The body holds no error envelope, so nothing follows the status.
    EXPECT_EQ(ui::errorText(code.error()), "tidewillow-API-Fehler (200): ");

    server.on("POST", CodePath, Response{503, R"({"error":{"code":"down","message":"Wartung"}})"});
    code = client.RequestCode(bg());
    ASSERT_FALSE(code.ok());
    // A message sent by the service is shown by itself, without the status.
    EXPECT_EQ(ui::errorText(code.error()), "Wartung");

    // The status is the right one, but interval is a string instead of a number. That makes it a
    // reading error, not an API error.
    server.on("POST", CodePath, Response{201, R"({"device_code":"dc","interval":"5"})"});
    code = client.RequestCode(bg());
    ASSERT_FALSE(code.ok());
    EXPECT_NE(code.error().as<apierror::ReadingError>(), nullptr) << code.error().message();
}

TEST(DeviceAuth, PollOnceSendsTheCodeAsAFormField) {
    HttpServer server;
    server.on("POST", TokenPath, Response{200, R"({"status":"pending"})"});
    const auto client = deviceauth::NewClient(server.baseUrl());
    const auto r = client.pollOnce(bg(), "ab c+/\xC3\xA4~");
    EXPECT_TRUE(r.pending);
    const auto received = server.requests().at(0);
    EXPECT_EQ(received.header("Content-Type"), "application/x-www-form-urlencoded");
    // Worked through: the blank becomes +, the real + becomes %2B so that it is not read as a
    // blank, / becomes %2F, the two bytes of ä become %C3%A4, and ~ stays.
    EXPECT_EQ(received.body, "device_code=ab+c%2B%2F%C3%A4~");
    EXPECT_FALSE(received.hasHeader("Authorization"));
}

TEST(DeviceAuth, PollOnceMapsTheAnswer) {
    // SlowDown is a form of pending: both flags are set then, while plain Pending leaves slowDown
    // false.
    enum Want { Token, Pending, SlowDown, AccessDenied, Expired, ApiError, Unreadable };
    // With 200 the token alone decides: a non-empty one wins even beside the status text pending,
    // and an empty or absent one means pending whatever that text says. With the other statuses
    // the error code decides, compared with case and regardless of the number, so access_denied is
    // a refusal with 403 and with 500 alike. A code without a meaning of its own becomes an
    // apierror::Error.
    const struct {
        const char* name;
        int status;
        std::string body;
        Want want;
        std::string text;  // the token, or the error's text for ApiError
    } cases[] = {
        {"token", 200, R"({"status":"pending","token":"tok-1"})", Token, "tok-1"},
        {"empty token is pending", 200, R"({"status":"approved","token":""})", Pending, ""},
        {"no token is pending", 200, R"({"status":"whatever"})", Pending, ""},
        {"capitalised token key", 200, R"({"Token":"tok-2"})", Token, "tok-2"},
        {"unreadable 200", 200, "<html>", Unreadable, ""},
        {"token of wrong type", 200, R"({"token":42})", Unreadable, ""},
        {"access_denied", 403, R"({"error":{"code":"access_denied","message":"Nein"}})",
         AccessDenied, ""},
        {"expired_token", 400, R"({"error":{"code":"expired_token"}})", Expired, ""},
        {"invalid_device_code", 404, R"({"error":{"code":"invalid_device_code"}})", Expired, ""},
        {"mapping ignores the status", 500, R"({"error":{"code":"access_denied"}})", AccessDenied,
         ""},
        {"codes are compared with case", 403, R"({"error":{"code":"ACCESS_DENIED"}})", ApiError,
         "tidewillow-API-Fehler (403): ACCESS_DENIED"},
        {"authorization_pending is pending", 400, R"({"error":{"code":"authorization_pending"}})",
         Pending, ""},
        {"authorization_pending with any status", 428,
         R"({"error":{"code":"authorization_pending","message":"Warte"}})", Pending, ""},
        {"slow_down", 400, R"({"error":{"code":"slow_down"}})", SlowDown, ""},
        {"pending codes are compared with case", 400,
         R"({"error":{"code":"Authorization_Pending"}})", ApiError,
         "tidewillow-API-Fehler (400): Authorization_Pending"},
        {"no envelope", 502, "Bad Gateway", ApiError, "tidewillow-API-Fehler (502): "},
    };
    HttpServer server;
    const auto client = deviceauth::NewClient(server.baseUrl());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the answer that the previous case set for the same path.
        server.on("POST", TokenPath, Response{c.status, c.body});
        const auto r = client.pollOnce(bg(), "dc");
        // Exactly one of the three is set.
        EXPECT_EQ(int(!r.token.empty()) + int(r.pending) + int(bool(r.err)), 1);
        // The sum above has already ruled out a second outcome, so each branch checks just its
        // own.
        switch (c.want) {
            case Token:
                EXPECT_EQ(r.token, c.text);
                break;
            case Pending:
                EXPECT_TRUE(r.pending);
                EXPECT_FALSE(r.slowDown);
                break;
            case SlowDown:
                EXPECT_TRUE(r.pending);
                EXPECT_TRUE(r.slowDown);
                break;
            case AccessDenied:
                EXPECT_EQ(r.err, deviceauth::ErrAccessDenied);
                EXPECT_EQ(ui::errorText(r.err), "Anmeldung im Browser abgelehnt");
                break;
            case Expired:
                // expired_token and invalid_device_code both end here: for the user an unknown
                // code is as good as an expired one.
                EXPECT_EQ(r.err, deviceauth::ErrExpired);
                EXPECT_EQ(ui::errorText(r.err), "Gerätecode abgelaufen");
                break;
            case ApiError:
                ASSERT_NE(r.err.as<apierror::Error>(), nullptr) << r.err.message();
                EXPECT_EQ(ui::errorText(r.err), c.text);
                break;
            case Unreadable:
                EXPECT_NE(r.err.as<apierror::ReadingError>(), nullptr) << r.err.message();
                break;
        }
    }
}

TEST(DeviceAuth, LogoutAcceptsAnyStatusBelow300) {
    HttpServer server;
    const auto client = deviceauth::NewClient(server.baseUrl());
    // A success body need not be JSON. For a failure the text is the service's message if there is
    // one, else the status with the code, else the status with nothing after it.
    const struct {
        int status;
        std::string body;
        std::string error;  // "" for success
    } cases[] = {
        {204, "", ""},
        {200, "not even JSON", ""},
        {401, R"({"error":{"code":"unauthorized","message":"Token ungültig"}})", "Token ungültig"},
        {401, R"({"error":{"code":"unauthorized"}})", "tidewillow-API-Fehler (401): unauthorized"},
        {500, "<html>", "tidewillow-API-Fehler (500): "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        server.on("POST", LogoutPath, Response{c.status, c.body});
        const base::Error err = client.Logout(bg(), "secret-token");
        if (c.error.empty()) {
            EXPECT_FALSE(err) << err.message();
        } else {
            // Stops before the next line could dereference null.
            ASSERT_NE(err.as<apierror::Error>(), nullptr);
            EXPECT_EQ(err.as<apierror::Error>()->StatusCode, c.status);
            EXPECT_EQ(ui::errorText(err), c.error);
        }
    }
    // Each case sends the same token, so the last request stands for them all. The token travels
    // in the header alone and the body stays empty.
    const auto received = server.requests().back();
    EXPECT_EQ(received.path, LogoutPath);
    EXPECT_EQ(received.header("Authorization"), "Bearer secret-token");
    EXPECT_EQ(received.body, "");
}

// Covers two ways of getting no answer: a dropped connection and one that stays silent.
TEST(DeviceAuth, NoAnswerIsReturnedAsTheTransportError) {
    HttpServer server;
    server.on("POST", CodePath, Response::drop());
    server.on("POST", LogoutPath, Response::hang());
    auto client = deviceauth::NewClient(server.baseUrl());
    // Keeps the silent server from holding up the test for the default 15 seconds.
    client.HTTP = httpclient::Client(300ms);

    auto code = client.RequestCode(bg());
    ASSERT_FALSE(code.ok());
    // Without an answer there is no status, and so no API error.
    EXPECT_EQ(code.error().as<apierror::Error>(), nullptr);

    const base::Error err = client.Logout(bg(), "t");
    EXPECT_TRUE(err.is(httpclient::ErrTimeout)) << err.message();
}

}  // namespace
