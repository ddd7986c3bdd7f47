// The whole flow a person takes, through the real screens: the demo service in this process,
// the private test keyring and real git over the service's HTTP bridge.

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeView>

#include "demostage.h"
#include "session/tokenstore.h"

namespace {

const QString kProject = QStringLiteral("Wetter-Dashboard");
const QString kSlug = QStringLiteral("wetter-dashboard");
const QString kMergeConflict = QStringLiteral(
    "Git konnte deine lokalen Änderungen nicht automatisch mit den Änderungen aus dem Projekt "
    "online zusammenführen (Merge-Konflikt). Öffne ein Terminal in diesem Projekt (Button oben) "
    "und lass Codex oder Claude helfen, den Konflikt zu lösen. Klicke danach hier erneut auf "
    "„Synchronisieren“.");

std::string git(const QStringList& args, const QString& workDir = {}) {
    const auto out = e2e::runGit(args, workDir);
    EXPECT_TRUE(out.ok()) << out.error().message();
    return out.ok() ? *out : std::string();
}

void replaceFirstLine(const QString& file, const QByteArray& line) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray content = f.readAll();
    content = line + content.mid(content.indexOf('\n'));
    f.resize(0);
    f.write(content);
}

class FlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet("TW_PRIVATE_KEYRING")) {
            GTEST_SKIP() << "needs the private test keyring: run under scripts/with-test-keyring";
        }
        stage = std::make_unique<e2e::DemoStage>();
        const base::Error err = stage->start();
        ASSERT_FALSE(err) << err.message();
        stage->openWindow();
    }

    QWidget* window() { return stage->window(); }
    // A label's text, readable in failure messages.
    std::string shown(const char* objectName) {
        QLabel* l = e2e::label(window(), objectName);
        return l ? l->text().toStdString() : "(kein Label)";
    }
    QString clonePath() const { return stage->rootDir() + "/" + kSlug; }
    QString remote() {
        return QString::fromStdString(stage->service().repositoryPath("wetter-dashboard"));
    }

    // Presses "Synchronisieren" in the project's row, writes the message into the commit
    // dialog and presses "Committen & Hochladen".
    void synchroniseWithMessage(const QString& message) {
        QWidget* row = stage->projectRow(kProject);
        ASSERT_TRUE(row);
        auto* sync = e2e::button(row, "Synchronisieren");
        ASSERT_TRUE(sync);
        QTest::mouseClick(sync, Qt::LeftButton);
        QDialog* dialog = nullptr;
        ASSERT_TRUE(testenv::waitUntil(
            [&] {
                dialog = window()->findChild<QDialog*>("commitDialog");
                auto* list = dialog ? dialog->findChild<QTreeView*>("commitChanges") : nullptr;
                return dialog && dialog->isVisible() && list && list->model()->rowCount() > 0;
            },
            e2e::kWaitMs))
            << stage->rowStatus(kProject).toStdString();
        auto* entry = dialog->findChild<QPlainTextEdit*>("commitMessage");
        ASSERT_TRUE(entry);
        e2e::typeText(entry, message);
        ASSERT_EQ(entry->toPlainText(), message);
        auto* confirm = e2e::button(dialog, "Committen & Hochladen");
        ASSERT_TRUE(confirm && confirm->isEnabled());
        QTest::mouseClick(confirm, Qt::LeftButton);
    }

    std::string remoteSubject() { return git({"log", "-1", "--format=%s", "main"}, remote()); }

    std::unique_ptr<e2e::DemoStage> stage;
};

TEST_F(FlowTest, SignInCloneSynchroniseConflictSignOut) {
    // Sign in: the app opens the verification page, the "browser" confirms there.
    ASSERT_FALSE(session::LoadToken().found);
    base::Error err = stage->signIn();
    ASSERT_FALSE(err) << err.message() << "\n" << stage->serviceLog();
    ASSERT_EQ(stage->openedTargets().size(), 1u);
    EXPECT_EQ(stage->openedTargets()[0].rfind(stage->service().origin() + "/device?code=", 0), 0u)
        << stage->openedTargets()[0];
    const auto stored = session::LoadToken();
    ASSERT_TRUE(stored.found);
    EXPECT_EQ(stage->service().activeTokens(), 1u);

    // The projects tab lists the service's projects by itself after the sign-in.
    ASSERT_TRUE(testenv::waitUntil([&] { return shown("projectsStatus") == "3 Projekt(e)."; },
                                   e2e::kWaitMs))
        << shown("projectsStatus");
    for (const auto& project : stage->service().data().projects) {
        EXPECT_TRUE(stage->projectRow(QString::fromStdString(project.name))) << project.name;
    }

    // Clone over the service's git bridge with the account's git credentials.
    err = stage->cloneProject(kProject);
    ASSERT_FALSE(err) << err.message();
    ASSERT_TRUE(QFile::exists(clonePath() + "/README.md"));
    // The credentials were handed to git for the call only, never written into the clone.
    EXPECT_EQ(git({"config", "--get", "remote.origin.url"}, clonePath()),
              stage->service().origin() + "/git/wetter-dashboard.git\n");
    {
        QFile config(clonePath() + "/.git/config");
        ASSERT_TRUE(config.open(QIODevice::ReadOnly));
        EXPECT_FALSE(config.readAll().contains(
            QByteArray::fromStdString(stage->service().data().account.gitlabPassword)));
    }

    // A change goes up through the commit dialog, its message intact.
    QFile::copy(clonePath() + "/README.md", clonePath() + "/NOTIZEN.md");
    const QString message = QStringLiteral("Notizen für die Woche");
    synchroniseWithMessage(message);
    ASSERT_TRUE(testenv::waitUntil([&] { return stage->rowStatus(kProject) == "Synchronisiert."; },
                                   e2e::kWaitMs))
        << stage->rowStatus(kProject).toStdString();
    EXPECT_EQ(remoteSubject(), message.toStdString() + "\n");
    EXPECT_EQ(git({"show", "main:NOTIZEN.md"}, remote()).rfind("# Wetter-Dashboard", 0), 0u);

    // Someone else changes the same line online first.
    const QString other = stage->home() + "/zweiter-klon";
    git({"clone", "-q", remote(), other});
    replaceFirstLine(other + "/README.md", "# Wetter-Dashboard (online)");
    git({"commit", "-q", "-am", "Online geändert"}, other);
    git({"push", "-q", "origin", "main"}, other);

    replaceFirstLine(clonePath() + "/README.md", "# Wetter-Dashboard (lokal)");
    synchroniseWithMessage(QStringLiteral("Lokal geändert"));
    EXPECT_TRUE(testenv::waitUntil([&] { return stage->rowStatus(kProject) == kMergeConflict; },
                                   e2e::kWaitMs))
        << stage->rowStatus(kProject).toStdString();
    EXPECT_EQ(remoteSubject(), "Online geändert\n");

    // Started again, the app is still signed in and lists the projects on its own.
    stage->closeWindow();
    stage->openWindow();
    EXPECT_TRUE(
        testenv::waitUntil([&] { return shown("startStatus") == "Angemeldet."; }, e2e::kWaitMs));
    EXPECT_TRUE(testenv::waitUntil([&] { return shown("accountLabel") == "Angemeldet als demo"; },
                                   e2e::kWaitMs));
    EXPECT_TRUE(testenv::waitUntil([&] { return shown("projectsStatus") == "3 Projekt(e)."; },
                                   e2e::kWaitMs))
        << shown("projectsStatus");
    ASSERT_TRUE(
        testenv::waitUntil([&] { return stage->projectRow(kProject) != nullptr; }, e2e::kWaitMs));
    EXPECT_TRUE(e2e::button(stage->projectRow(kProject), "Synchronisieren"));

    // Sign out: the token leaves the keyring and the service withdraws it.
    ASSERT_FALSE(stage->showTab("Start"));
    auto* signOut = e2e::button(window(), "Abmelden");
    ASSERT_TRUE(signOut && signOut->isVisible());
    QTest::mouseClick(signOut, Qt::LeftButton);
    ASSERT_TRUE(
        testenv::waitUntil([&] { return shown("startStatus") == "Abgemeldet."; }, e2e::kWaitMs));
    EXPECT_EQ(shown("accountLabel"), "");
    EXPECT_TRUE(e2e::button(window(), "Im Browser anmelden")->isVisible());
    EXPECT_FALSE(session::LoadToken().found);
    EXPECT_EQ(stage->service().activeTokens(), 0u);
    const std::string log = stage->serviceLog();
    EXPECT_NE(log.find("Abgemeldet: Token zurückgezogen"), std::string::npos) << log;
    EXPECT_EQ(log.find(stored.token), std::string::npos) << "token in the service log";

    // Signed out, the list is empty and asks for a sign-in.
    ASSERT_FALSE(stage->showTab("Projekte"));
    EXPECT_EQ(shown("projectsStatus"),
              "Bitte zuerst im Start-Tab anmelden, dann hier aktualisieren.");
    EXPECT_FALSE(stage->projectRow(kProject));
}

}  // namespace
