#include <QClipboard>
#include <QGuiApplication>
#include <QThread>
#include <QVBoxLayout>

#include <signal.h>
#include "base/process.h"
#include "session/tokenstore.h"
#include "ui/mainwindow.h"
#include "ui/root.h"
#include "ui/tabs.h"
#include "uitest.h"

using testsupport::Response;
using uitest::texts;
using uitest::visibleButtons;

namespace {

std::string codeBody(const std::string& verifyUrl) {
    return R"({"device_code":"dev-1","user_code":"WXYZ-1234","verify_url":")" + verifyUrl +
           R"(","expires_in":60,"interval":1})";
}

const Response kPending{200, R"({"status":"pending","token":""})"};

class StartTabTest : public uitest::ScreenTest {
  protected:
    QLabel* account = nullptr;
    QWidget* tab = nullptr;

    void build() {
        makeModel();
        account = new QLabel(window.get());
        ui::bindAccountLabel(account, session);
        tab = ui::newStartTab(session);
        tab->setParent(window.get());
        window->layout()->addWidget(account);
        window->layout()->addWidget(tab);
        window->show();
        ASSERT_TRUE(
            testenv::waitUntil([&] { return session->state() != model::Session::State::Unknown; }));
    }
    QString status() { return uitest::label(tab, "startStatus")->text(); }
    QStringList buttons() { return texts(visibleButtons(tab)); }
    void serveCode(const std::string& verifyUrl = "https://example.test/device") {
        server.on("POST", "/api/v1/device/code", Response{201, codeBody(verifyUrl)});
        server.on("GET", "/api/v1/account",
                  Response{200, R"({"account":{"handle":"lena","gitlab_username":"u"}})"});
    }
};

TEST_F(StartTabTest, WithoutTokenOnlySignInIsOffered) {
    if (!needKeyring()) GTEST_SKIP() << "needs scripts/with-test-keyring";
    build();
    EXPECT_EQ(buttons(), QStringList{"Im Browser anmelden"});
    EXPECT_EQ(status(), "");
    EXPECT_EQ(account->text(), "");
}

TEST_F(StartTabTest, FullSignInStoresTokenAndFillsHeader) {
    if (!needKeyring()) GTEST_SKIP() << "needs scripts/with-test-keyring";
    serveCode();
    server.onSequence("POST", "/api/v1/device/token",
                      {kPending, kPending, kPending, kPending,
                       Response{200, R"({"status":"ok","token":"tok-1"})"}});
    build();
    uitest::button(tab, "Im Browser anmelden")->click();
    EXPECT_FALSE(uitest::button(tab, "Im Browser anmelden")->isEnabled());
    TW_ASSERT_EVENTUALLY(status() == "Bitte im Browser bestätigen (Code WXYZ-1234)…");
    // While it waits: the code large, a copy button, the page again, the time left.
    auto* waiting = tab->findChild<QWidget*>("signInWaiting");
    EXPECT_TRUE(waiting->isVisible());
    EXPECT_EQ(uitest::label(tab, "signInCode")->text(), "WXYZ-1234");
    EXPECT_TRUE(uitest::label(tab, "signInRemaining")->text().startsWith("Noch 0:"));
    uitest::button(tab, "Code kopieren")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "WXYZ-1234");
    uitest::button(tab, "Seite erneut öffnen")->click();
    TW_ASSERT_EVENTUALLY(status() == "Angemeldet.");
    EXPECT_FALSE(waiting->isVisible());
    EXPECT_EQ(buttons(), QStringList{"Abmelden"});
    TW_EXPECT_EVENTUALLY(account->text() == "Angemeldet als lena");
    EXPECT_EQ(openedTargets(), (std::vector<std::string>{"https://example.test/device",
                                                         "https://example.test/device"}));
    const auto stored = session::LoadToken();
    EXPECT_TRUE(stored.found);
    EXPECT_EQ(stored.token, "tok-1");
    const auto polls = server.requests();
    bool sawForm = false;
    for (const auto& r : polls) {
        if (r.path == "/api/v1/device/token") sawForm = r.body == "device_code=dev-1";
        if (r.path == "/api/v1/account") {
            EXPECT_EQ(r.header("Authorization"), "Bearer tok-1");
        }
    }
    EXPECT_TRUE(sawForm);
}

TEST_F(StartTabTest, PollFailuresShowTheirTextAndOfferSignInAgain) {
    if (!needKeyring()) GTEST_SKIP() << "needs scripts/with-test-keyring";
    const std::vector<std::pair<std::string, QString>> cases = {
        {R"({"error":{"code":"access_denied","message":"nein"}})",
         "Anmeldung im Browser abgelehnt"},
        {R"({"error":{"code":"expired_token"}})", "Gerätecode abgelaufen"},
        {R"({"error":{"code":"boom"}})", "tidewillow-API-Fehler (400): boom"},
    };
    serveCode();
    build();
    for (const auto& [body, text] : cases) {
        server.on("POST", "/api/v1/device/token", Response{400, body});
        uitest::button(tab, "Im Browser anmelden")->click();
        TW_ASSERT_EVENTUALLY(status() == "Anmeldung fehlgeschlagen: " + text);
        EXPECT_EQ(buttons(), QStringList{"Im Browser anmelden"});
        EXPECT_TRUE(uitest::button(tab, "Im Browser anmelden")->isEnabled());
    }
    EXPECT_FALSE(session::LoadToken().found);
}

TEST_F(StartTabTest, BrowserThatCannotOpenShowsInstructionThenSucceeds) {
    if (!needKeyring()) GTEST_SKIP() << "needs scripts/with-test-keyring";
    *openFails = true;
    serveCode();
    server.onSequence("POST", "/api/v1/device/token",
                      {kPending, Response{200, R"({"token":"tok-2"})"}});
    build();
    uitest::button(tab, "Im Browser anmelden")->click();
    TW_ASSERT_EVENTUALLY(status().startsWith("Browser"));
    EXPECT_EQ(status(),
              "Browser konnte nicht automatisch geöffnet werden. Bitte öffne "
              "https://example.test/device und gib den Code WXYZ-1234 ein.");
    TW_EXPECT_EVENTUALLY(status() == "Angemeldet.");
}

TEST_F(StartTabTest, NonWebVerifyUrlIsNeverOpened) {
    if (!needKeyring()) GTEST_SKIP() << "needs scripts/with-test-keyring";
    serveCode("file:///etc/passwd");
    server.on("POST", "/api/v1/device/token", kPending);
    build();
    uitest::button(tab, "Im Browser anmelden")->click();
    TW_ASSERT_EVENTUALLY(status().startsWith("Browser konnte nicht automatisch"));
    EXPECT_TRUE(openedTargets().empty());
}

TEST_F(StartTabTest, TokenTheStoreRefusesLeavesSignedOut) {
    if (!needKeyring()) GTEST_SKIP() << "needs scripts/with-test-keyring";
    serveCode();
    const std::string tooLong(2561, 't');
    server.on("POST", "/api/v1/device/token", Response{200, R"({"token":")" + tooLong + R"("})"});
    build();
    uitest::button(tab, "Im Browser anmelden")->click();
    TW_ASSERT_EVENTUALLY(status().startsWith("Angemeldet, das Token"));
    EXPECT_EQ(status(),
              "Angemeldet, das Token konnte aber nicht sicher gespeichert werden: data passed to "
              "Set was too big");
    EXPECT_EQ(buttons(), QStringList{"Im Browser anmelden"});
    EXPECT_FALSE(session::LoadToken().found);
    EXPECT_EQ(account->text(), "");
}

TEST_F(StartTabTest, SignOutWithStoredTokenTellsTheServiceAndClearsEverything) {
    if (!needKeyring()) GTEST_SKIP() << "needs scripts/with-test-keyring";
    ASSERT_FALSE(session::SaveToken("tok-3"));
    server.on("GET", "/api/v1/account", Response{200, R"({"account":{"handle":"lena"}})"});
    server.on("POST", "/api/v1/logout", Response{204});
    build();
    EXPECT_EQ(status(), "Angemeldet.");
    EXPECT_EQ(buttons(), QStringList{"Abmelden"});
    TW_ASSERT_EVENTUALLY(account->text() == "Angemeldet als lena");
    uitest::button(tab, "Abmelden")->click();
    EXPECT_EQ(status(), "Melde ab…");
    TW_ASSERT_EVENTUALLY(status() == "Abgemeldet.");
    EXPECT_EQ(buttons(), QStringList{"Im Browser anmelden"});
    EXPECT_EQ(account->text(), "");
    EXPECT_FALSE(session::LoadToken().found);
    ASSERT_EQ(server.count("POST", "/api/v1/logout"), 1u);
    for (const auto& r : server.requests()) {
        if (r.path == "/api/v1/logout") {
            EXPECT_EQ(r.header("Authorization"), "Bearer tok-3");
        }
    }
}

TEST_F(StartTabTest, SignOutWithoutStoredTokenSendsNothing) {
    if (!needKeyring()) GTEST_SKIP() << "needs scripts/with-test-keyring";
    ASSERT_FALSE(session::SaveToken("tok-4"));
    build();
    ASSERT_FALSE(session::ClearToken());  // gone behind the tab's back
    uitest::button(tab, "Abmelden")->click();
    TW_ASSERT_EVENTUALLY(status() == "Abgemeldet.");
    EXPECT_EQ(server.count("POST", "/api/v1/logout"), 0u);
}

TEST_F(StartTabTest, SecondSignInCancelsTheFirstPoll) {
    if (!needKeyring()) GTEST_SKIP() << "needs scripts/with-test-keyring";
    serveCode();
    server.on("POST", "/api/v1/device/token", kPending);
    build();
    auto* signIn = uitest::button(tab, "Im Browser anmelden");
    signIn->click();
    TW_ASSERT_EVENTUALLY(server.count("POST", "/api/v1/device/token") >= 1);
    // The first sign-in failed for the user; they try again while it still polls.
    signIn->setEnabled(true);
    server.on("POST", "/api/v1/device/token", Response{200, R"({"token":"tok-5"})"});
    signIn->click();
    TW_ASSERT_EVENTUALLY(status() == "Angemeldet.");
    EXPECT_EQ(server.count("POST", "/api/v1/device/code"), 2u);
    const auto pollsAfter = server.count("POST", "/api/v1/device/token");
    QThread::msleep(1500);  // one interval: the cancelled poll must not ask again
    EXPECT_EQ(server.count("POST", "/api/v1/device/token"), pollsAfter);
}

TEST_F(StartTabTest, RefusedTokenEndsTheSessionAndOffersSignInAgain) {
    if (!needKeyring()) GTEST_SKIP() << "needs scripts/with-test-keyring";
    ASSERT_FALSE(session::SaveToken("tok-old"));
    server.on("GET", "/api/v1/account",
              Response{401, R"({"error":{"code":"unauthorized","message":"Token ungültig"}})"});
    build();
    TW_ASSERT_EVENTUALLY(status() == "Deine Anmeldung ist abgelaufen. Bitte melde dich erneut an.");
    EXPECT_EQ(buttons(), QStringList{"Im Browser anmelden"});
    EXPECT_EQ(account->text(), "");
    TW_EXPECT_EVENTUALLY(!session::LoadToken().found);
    EXPECT_EQ(server.count("POST", "/api/v1/logout"), 0u);
}

TEST_F(StartTabTest, NeitherButtonWhileTheStoredTokenIsRead) {
    makeModel(false);
    tab = ui::newStartTab(session);
    tab->setParent(window.get());
    window->layout()->addWidget(tab);
    window->show();
    EXPECT_TRUE(buttons().isEmpty());
    EXPECT_EQ(status(), "");
}

// The process that owns the Secret Service on the session bus.
pid_t secretServicePid() {
    const base::RunOutput r = base::run(
        base::Context::withTimeout(base::Context::background(), std::chrono::seconds(10)),
        {"dbus-send",
         {"--session", "--print-reply=literal", "--dest=org.freedesktop.DBus", "/",
          "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:org.freedesktop.secrets"},
         {},
         {},
         {}});
    if (r.error) return 0;
    const QString out = QString::fromStdString(r.output).trimmed();
    return static_cast<pid_t>(out.section(QLatin1Char(' '), -1).toLongLong());
}

TEST_F(StartTabTest, WindowIsShownBeforeASlowKeyringAnswers) {
    if (!needKeyring()) GTEST_SKIP() << "needs scripts/with-test-keyring";
    ASSERT_FALSE(session::SaveToken("tok-late"));
    server.on("GET", "/api/v1/account", Response{200, R"({"account":{"handle":"lena"}})"});
    server.on("GET", "/api/v1/projects", Response{200, R"({"projects":[]})"});
    const pid_t keyring = secretServicePid();
    ASSERT_GT(keyring, 0);
    ASSERT_EQ(kill(keyring, SIGSTOP), 0);
    auto main = ui::NewMainWindow(prefs.get(), services);
    main->show();
    const bool shown = testenv::waitUntil([&] { return main->isVisible(); });
    auto* startStatus = uitest::label(main.get(), "startStatus");
    const QStringList before = texts(visibleButtons(main->findChild<QWidget*>("tabs")));
    kill(keyring, SIGCONT);
    ASSERT_TRUE(shown);
    EXPECT_FALSE(before.contains("Im Browser anmelden"));
    EXPECT_FALSE(before.contains("Abmelden"));
    TW_ASSERT_EVENTUALLY(startStatus->text() == "Angemeldet.");
    TW_EXPECT_EVENTUALLY(uitest::label(main.get(), "accountLabel")->text() ==
                         "Angemeldet als lena");
}

}  // namespace
