/*
 * Runs a DevService inside the test process and talks to it over HTTP, through answerInBrowser for
 * the sign-in page, and with the git command line. A test calls start(), which replaces service
 * and client, and then either takes a token from signIn() or goes through requestCode(), the
 * browser's answer and poll() itself. The service's log callback fills log under logMutex while
 * the test runs. Passwords, device codes and tokens are gathered in secrets, and the fixture's
 * destructor fails the test if one of them turns up in that log.
 */
#include "devservice/devservice.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <mutex>
#include <nlohmann/json.hpp>

#include "devservice/browserconfirm.h"
#include "gitfixture.h"

namespace {

using nlohmann::json;

// Doesn't throw on bad input: a request without a response gives a null value, and a body that
// isn't JSON gives a discarded one. Neither is an object, which errorCode() relies on.
json parse(const httplib::Result& res) {
    return res ? json::parse(res->body, nullptr, false) : json();
}

// Yields an empty string when there is no response, no JSON object or no "error" member, so a
// comparison with an expected code fails instead of throwing. The contains() check has to come
// first, because operator[] on a const json must not be given an absent key.
std::string errorCode(const httplib::Result& res) {
    const json body = parse(res);
    return body.is_object() && body.contains("error") ? body["error"].value("code", "") : "";
}

class DevServiceTest : public ::testing::Test {
  protected:
    // The service goes first because its log callback uses log and logMutex. Both are declared
    // after service, so member destruction alone would end them while the service still exists.
    // Lines logged during the shutdown are also covered by the check this way.
    ~DevServiceTest() override {
        service.reset();
        // Whatever a test did, no secret reached the log.
        const std::string log = logText();
        for (const auto& secret : secrets) {
            // find("") matches at position 0, so an empty entry, such as a device code missing
            // from an answer, would be reported as a leak.
            if (secret.empty()) continue;
            EXPECT_EQ(log.find(secret), std::string::npos) << "secret in the log:\n" << log;
        }
    }

    // May be called again within a test. Without a dataDir it uses the same folder under tmp each
    // time, so a second call sees what the first service stored there.
    void start(std::chrono::seconds codeLifetime = std::chrono::seconds(600),
               std::string dataDir = {}) {
        devservice::DevServiceOptions options;
        options.dataDir = dataDir.empty() ? tmp.path().toStdString() + "/data" : dataDir;
        options.codeLifetime = codeLifetime;
        // The callback can run on a service thread while the test reads the log, hence the lock
        // here and in logText().
        options.log = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            log += line + "\n";
        };
        service = std::make_unique<devservice::DevService>(options);
        // start() returns an error that converts to true on failure, so ASSERT_FALSE means it
        // succeeded.
        ASSERT_FALSE(service->start());
        secrets.push_back(service->data().account.gitlabPassword);
        // The client is made anew on each start because a restarted service may listen on another
        // port.
        client = std::make_unique<httplib::Client>("127.0.0.1", service->port());
    }

    std::string logText() {
        std::lock_guard lock(logMutex);
        return log;
    }

    httplib::Result requestCode() {
        return client->Post("/api/v1/device/code", "", "application/x-www-form-urlencoded");
    }

    // Notes the code as a secret before sending it, so even codes the service rejects must stay
    // out of the log.
    httplib::Result poll(const std::string& deviceCode) {
        secrets.push_back(deviceCode);
        return client->Post("/api/v1/device/token", httplib::Params{{"device_code", deviceCode}});
    }

    httplib::Result get(const std::string& path, const std::string& token) {
        return client->Get(path.c_str(), {{"Authorization", "Bearer " + token}});
    }

    // Signs in the whole way through, confirming in the "browser".
    std::string signIn() {
        const json code = parse(requestCode());
        // Fatal assertions need a function returning void, so the checks in here are EXPECT ones.
        // The answer must come before the poll, which would otherwise report "pending" with an
        // empty token.
        EXPECT_FALSE(devservice::answerInBrowser(code.value("verify_url", ""), true));
        const json answer = parse(poll(code.value("device_code", "")));
        const std::string token = answer.value("token", "");
        EXPECT_FALSE(token.empty());
        secrets.push_back(token);
        return token;
    }

    // Declared first and so destroyed last: the git environment stays in force for as long as the
    // service lives.
    devtest::GitEnv gitEnv;
    QTemporaryDir tmp;
    std::unique_ptr<devservice::DevService> service;
    std::unique_ptr<httplib::Client> client;
    std::mutex logMutex;
    std::string log;
    std::vector<std::string> secrets;
};

TEST_F(DevServiceTest, ConfirmedSignInHandsOutTheTokenOnce) {
    start();
    const auto codeRes = requestCode();
    ASSERT_TRUE(codeRes);
    EXPECT_EQ(codeRes->status, 201);
    const json code = parse(codeRes);
    const std::string deviceCode = code.value("device_code", "");
    const std::string userCode = code.value("user_code", "");
    ASSERT_FALSE(deviceCode.empty());
    // The address to confirm carries the user code. The device code, which fetches the token, does
    // not appear in it.
    EXPECT_EQ(code.value("verify_url", ""), service->origin() + "/device?code=" + userCode);
    // 600 is the default codeLifetime of start(), in seconds.
    EXPECT_EQ(code.value("expires_in", 0), 600);
    EXPECT_GT(code.value("interval", 0), 0);

    auto res = poll(deviceCode);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // Compares the whole object, so an additional member in the answer fails the test too. Waiting
    // is not an error here: the status stays 200 and the token is empty.
    EXPECT_EQ(parse(res), json({{"status", "pending"}, {"token", ""}}));

    const auto page = client->Get("/device?code=" + userCode);
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find(userCode), std::string::npos);
    EXPECT_NE(page->body.find(">Bestätigen</button>"), std::string::npos);
    EXPECT_NE(page->body.find(">Ablehnen</button>"), std::string::npos);

    // The page was merely viewed so far; this answer is what moves the sign-in on from "pending".
    ASSERT_FALSE(devservice::answerInBrowser(code.value("verify_url", ""), true));
    res = poll(deviceCode);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    const std::string token = parse(res).value("token", "");
    secrets.push_back(token);
    EXPECT_FALSE(token.empty());
    // The one confirmed sign-in accounts for exactly one token, although the service was polled
    // twice.
    EXPECT_EQ(service->activeTokens(), 1u);

    // The device code is used up, and the page no longer offers the answered sign-in.
    EXPECT_EQ(errorCode(poll(deviceCode)), "invalid_device_code");
    EXPECT_TRUE(devservice::answerInBrowser(code.value("verify_url", ""), true));
    EXPECT_NE(logText().find("Anmeldung im Browser bestätigt"), std::string::npos);
}

TEST_F(DevServiceTest, SignInsThatEndWithoutAToken) {
    start();
    {
        SCOPED_TRACE("refused in the browser");
        const json code = parse(requestCode());
        // The false argument presses the refusing button. Delivering that refusal succeeds, so no
        // error comes back.
        ASSERT_FALSE(devservice::answerInBrowser(code.value("verify_url", ""), false));
        const auto res = poll(code.value("device_code", ""));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 403);
        EXPECT_EQ(errorCode(res), "access_denied");
        // A refusal is reported once, like a token: the first poll gets access_denied and the next
        // one finds the code used up.
        EXPECT_EQ(errorCode(poll(code.value("device_code", ""))), "invalid_device_code");
    }
    {
        SCOPED_TRACE("unknown device code");
        const auto res = poll("no-such-code");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
        EXPECT_EQ(errorCode(res), "invalid_device_code");
    }
    {
        SCOPED_TRACE("no device code");
        const auto res =
            client->Post("/api/v1/device/token", "", "application/x-www-form-urlencoded");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
    }
    // Neither the refusal nor the two rejected polls may leave a token behind.
    EXPECT_EQ(service->activeTokens(), 0u);
}

TEST_F(DevServiceTest, ExpiredCodeCanNeitherBeConfirmedNorPolled) {
    // With a lifetime of zero seconds the code has run out by the time it is used, so no waiting
    // is needed.
    start(std::chrono::seconds(0));
    const json code = parse(requestCode());
    EXPECT_TRUE(devservice::answerInBrowser(code.value("verify_url", ""), true));
    const auto res = poll(code.value("device_code", ""));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    // An expired code is told apart from an unknown one, although both are answered with 400.
    EXPECT_EQ(errorCode(res), "expired_token");
}

TEST_F(DevServiceTest, AccountAndProjectsNeedAValidToken) {
    start();
    const std::string token = signIn();

    const auto account = get("/api/v1/account", token);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->status, 200);
    // A reference into the running service's data, valid while that service lives.
    const devservice::Account& demo = service->data().account;
    EXPECT_EQ(parse(account), json({{"account",
                                     {{"handle", demo.handle},
                                      {"gitlab_username", demo.gitlabUsername},
                                      {"gitlab_password", demo.gitlabPassword}}}}));

    const auto projects = get("/api/v1/projects", token);
    ASSERT_TRUE(projects);
    EXPECT_EQ(projects->status, 200);
    const json list = parse(projects)["projects"];
    ASSERT_TRUE(list.is_array());
    ASSERT_GE(list.size(), 3u);
    for (const json& p : list) {
        SCOPED_TRACE(p.dump());
        EXPECT_TRUE(p["id"].is_number_integer());
        EXPECT_TRUE(p["name"].is_string());
        EXPECT_TRUE(p["created_at"].is_string());
        const std::string slug = p.value("slug", "");
        EXPECT_FALSE(slug.empty());
        // Looks for the first character outside lower-case letters, digits and hyphens; npos means
        // there is none. The slug goes into git_url as it stands, so "my-site" would give a path
        // ending in /git/my-site.git.
        EXPECT_EQ(slug.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"),
                  std::string::npos);
        EXPECT_EQ(p.value("git_url", ""), service->origin() + "/git/" + slug + ".git");
    }

    // Each case is tried against both paths. The last one sends a token that is valid under
    // Bearer, so the scheme alone must be enough for the refusal.
    const struct {
        const char* name;
        httplib::Headers headers;
    } refused[] = {
        {"no header", {}},
        {"unknown token", {{"Authorization", "Bearer tw_unknown"}}},
        {"empty token", {{"Authorization", "Bearer "}}},
        {"other scheme", {{"Authorization", "Basic " + token}}},
    };
    for (const auto& c : refused) {
        for (const char* path : {"/api/v1/account", "/api/v1/projects"}) {
            SCOPED_TRACE(std::string(c.name) + " " + path);
            const auto res = client->Get(path, c.headers);
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, 401);
            EXPECT_EQ(errorCode(res), "unauthorized");
            EXPECT_FALSE(parse(res)["error"].value("message", "").empty());
        }
    }
}

TEST_F(DevServiceTest, LogoutWithdrawsTheToken) {
    start();
    const std::string token = signIn();
    // A second session of the same account, to show below that logging out ends one token and
    // leaves the other working.
    const std::string other = signIn();

    auto res =
        client->Post("/api/v1/logout", {{"Authorization", "Bearer " + token}}, "", "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 204);
    EXPECT_EQ(get("/api/v1/account", token)->status, 401);
    EXPECT_EQ(get("/api/v1/account", other)->status, 200);

    // Logging out needs a valid token itself, so repeating it gives 401 and not another 204.
    res = client->Post("/api/v1/logout", {{"Authorization", "Bearer " + token}}, "", "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401);
    EXPECT_EQ(errorCode(res), "unauthorized");
    EXPECT_NE(logText().find("Abgemeldet"), std::string::npos);
}

TEST_F(DevServiceTest, DataAndTokensSurviveARestart) {
    start();
    const std::string token = signIn();
    // Copied, because service->data() goes away with the service below.
    const std::string password = service->data().account.gitlabPassword;
    const int port = service->port();
    {
        // The port is taken while it runs.
        devservice::DevServiceOptions clash;
        // Same data folder and same port as the running service; start() must return an error
        // instead of claiming success.
        clash.dataDir = tmp.path().toStdString() + "/data";
        clash.port = port;
        clash.log = [](const std::string&) {};
        devservice::DevService second(clash);
        EXPECT_TRUE(second.start());
    }
    // Frees the port and the data folder before start() opens that folder again.
    service.reset();

    start();
    EXPECT_EQ(service->data().account.gitlabPassword, password);
    EXPECT_EQ(get("/api/v1/account", token)->status, 200);
    QFile tokens(tmp.path() + "/data/tokens.json");
    ASSERT_TRUE(tokens.open(QIODevice::ReadOnly));
    // The token still works after the restart, yet its plain text must not be found in the file.
    EXPECT_FALSE(tokens.readAll().contains(QByteArray::fromStdString(token)));

    // Another data folder gets a password of its own.
    start(std::chrono::seconds(600), tmp.path().toStdString() + "/elsewhere");
    EXPECT_NE(service->data().account.gitlabPassword, password);
    EXPECT_EQ(get("/api/v1/account", token)->status, 401);
}

TEST_F(DevServiceTest, ProjectsCloneAndPushWithTheAccountsCredentials) {
    start();
    const std::string token = signIn();
    const json account = parse(get("/api/v1/account", token))["account"];
    const json project = parse(get("/api/v1/projects", token))["projects"][0];
    const std::string slug = project.value("slug", "");
    const std::string gitUrl = project.value("git_url", "");
    const auto withAuth = [&](const std::string& user, const std::string& password) {
        return "http://" + user + ":" + password + "@" +
               gitUrl.substr(std::string("http://").size());
    };
    const std::string work = tmp.path().toStdString() + "/" + slug;

    // The refused clone must leave nothing in the way, because the next clone uses the same target
    // folder.
    auto out = devtest::git({"clone", withAuth("demo", "wrong"), work});
    EXPECT_TRUE(out.error) << out.output;

    out = devtest::git(
        {"clone",
         withAuth(account.value("gitlab_username", ""), account.value("gitlab_password", "")),
         work});
    ASSERT_FALSE(out.error) << out.output;
    const auto history = devtest::subjects(work);
    EXPECT_FALSE(history.empty());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(work + "/README.md")));

    QFile file(QString::fromStdString(work + "/README.md"));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("\nGeändert.\n");
    file.close();
    // -a stages the change because README.md is already tracked; a new file would need git add.
    // The author comes from gitEnv.
    ASSERT_FALSE(devtest::git({"commit", "-qam", "README ergänzt"}, work).error);
    out = devtest::git(
        {"push",
         withAuth(account.value("gitlab_username", ""), account.value("gitlab_password", "")),
         "main"},
        work);
    ASSERT_FALSE(out.error) << out.output;
    // Reads the service's own repository, not the clone, so the commit must really have arrived.
    EXPECT_EQ(devtest::subjects(service->repositoryPath(slug)).front(), "README ergänzt");
    EXPECT_NE(logText().find("Push nach " + slug + ".git (200)"), std::string::npos) << logText();
}

TEST_F(DevServiceTest, PagesAreGermanHtmlAndEscapeWhatTheyEcho) {
    start();
    for (const char* path : {"/help/tools", "/device", "/"}) {
        SCOPED_TRACE(path);
        const auto res = client->Get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
        EXPECT_NE(res->body.find("<html lang=\"de\">"), std::string::npos);
    }
    // The expected &amp; shows that the ampersand in the heading is escaped.
    EXPECT_NE(client->Get("/help/tools")->body.find("Weitere Werkzeuge &amp; Hilfe"),
              std::string::npos);

    // A code typed by hand, in lower case and without the hyphen, finds its sign-in.
    std::string userCode = parse(requestCode()).value("user_code", "");
    // A code such as AB-12 would be sent as ab12, so the lookup has to ignore both case and
    // hyphen.
    std::erase(userCode, '-');
    std::transform(userCode.begin(), userCode.end(), userCode.begin(),
                   [](char c) { return std::tolower(c); });
    EXPECT_NE(client->Get("/device?code=" + userCode)->body.find(">Bestätigen</button>"),
              std::string::npos);

    // The query decodes to a script element. The page may not contain "<script" anywhere, so a
    // script of its own would fail this check as well.
    const auto res = client->Get("/device?code=%3Cscript%3Ealert(1)%3C%2Fscript%3E");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body.find("<script"), std::string::npos);
    EXPECT_NE(res->body.find("unbekannt"), std::string::npos);

    const auto missing = client->Get("/api/v1/nothing");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    // Unknown API paths answer with the JSON error object, not with an HTML page.
    EXPECT_EQ(errorCode(missing), "not_found");
}

}  // namespace
