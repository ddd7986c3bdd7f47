// What goes up, through the real window against the demo service: a secret an assistant wrote is
// held back by the commit dialog, and one an assistant committed stops the upload until the
// user lets it go.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "demostage.h"

namespace {

const QString kProject = QStringLiteral("Wetter-Dashboard");

std::string git(const QStringList& args, const QString& workDir = {}) {
    const auto out = e2e::runGit(args, workDir);
    EXPECT_TRUE(out.ok()) << out.error().message();
    return out.ok() ? *out : std::string();
}

void write(const QString& file, const QByteArray& content) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

class UploadFlow : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet("TW_PRIVATE_KEYRING")) {
            GTEST_SKIP() << "needs the private test keyring: run under scripts/with-test-keyring";
        }
        stage = std::make_unique<e2e::DemoStage>();
        const base::Error err = stage->start();
        ASSERT_FALSE(err) << err.message();
        // As Git for Windows users have it.
        git({"config", "--global", "core.autocrlf", "true"});
        stage->openWindow();
        ASSERT_FALSE(stage->signIn());
        ASSERT_FALSE(stage->reloadProjects());
        ASSERT_FALSE(stage->cloneProject(kProject));
        wc = stage->rootDir() + "/wetter-dashboard";
        remote = QString::fromStdString(stage->service().repositoryPath("wetter-dashboard"));
    }

    void pressSynchronise() {
        auto* sync = e2e::button(stage->projectRow(kProject), "Synchronisieren");
        ASSERT_TRUE(sync && sync->isEnabled());
        QTest::mouseClick(sync, Qt::LeftButton);
    }
    bool rowSays(const QString& text) {
        return testenv::waitUntil([&] { return stage->rowStatus(kProject) == text; }, e2e::kWaitMs);
    }
    // Every commit the service's repository holds that has this file.
    std::string remoteCommitsWith(const QString& file) {
        return git({"log", "--all", "--format=%s", "--", file}, remote);
    }

    // Presses the named button of the next question box once it shows.
    static void answer(const char* choice) {
        QTimer::singleShot(0, [choice] {
            testenv::waitUntil([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                e2e::button(box, choice)->click();
            }
        });
    }

    std::unique_ptr<e2e::DemoStage> stage;
    QString wc, remote;
};

TEST_F(UploadFlow, TheUncheckedSecretStaysHereAndAnAssistantsCommitWaitsForTheUser) {
    write(wc + "/.env", "OPENWEATHER_API_KEY=3f9a1c0d5e7b4a2f8c6d1e0b9a7f5c3d\n");
    write(wc + "/wetter.js", "zeige();\n");
    pressSynchronise();
    QDialog* dialog = nullptr;
    QTreeView* list = nullptr;
    ASSERT_TRUE(testenv::waitUntil(
        [&] {
            dialog = stage->window()->findChild<QDialog*>("commitDialog");
            list = dialog ? dialog->findChild<QTreeView*>("commitChanges") : nullptr;
            return list && list->model()->rowCount() == 2;
        },
        e2e::kWaitMs))
        << stage->rowStatus(kProject).toStdString();
    // The lines as assistive technology reads them: the secret unchecked, the rest checked.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
    std::map<QString, bool> checked;
    for (int i = 0; i < table->childCount(); ++i) {
        QAccessibleInterface* cell = table->child(i);
        if (cell && cell->state().checkable)
            checked[cell->text(QAccessible::Name)] = cell->state().checked;
    }
    EXPECT_EQ(checked, (std::map<QString, bool>{{".env", false}, {"wetter.js", true}}));
    e2e::typeText(dialog->findChild<QPlainTextEdit*>("commitMessage"), "Wetter anzeigen");
    QTest::mouseClick(e2e::button(dialog, "Committen & Hochladen"), Qt::LeftButton);
    ASSERT_TRUE(rowSays("Synchronisiert.")) << stage->rowStatus(kProject).toStdString();

    EXPECT_EQ(git({"log", "-1", "--format=%s", "main"}, remote), "Wetter anzeigen\n");
    EXPECT_EQ(remoteCommitsWith("wetter.js"), "Wetter anzeigen\n");
    EXPECT_EQ(remoteCommitsWith(".env"), "");
    EXPECT_EQ(git({"status", "--porcelain"}, wc), "?? .env\n");

    // An assistant commits the secret itself: nothing goes up, the row says why.
    git({"add", ".env"}, wc);
    git({"commit", "-q", "-m", "Konfiguration"}, wc);
    pressSynchronise();
    ASSERT_TRUE(
        rowSays("Der Commit „Konfiguration“ enthält .env, das wie ein Geheimnis aussieht. "
                "Es wurde nichts hochgeladen."))
        << stage->rowStatus(kProject).toStdString();
    EXPECT_EQ(remoteCommitsWith(".env"), "");

    // "Trotzdem hochladen" asks once more; "Zurück" uploads nothing.
    auto* anyway = e2e::button(stage->projectRow(kProject), "Trotzdem hochladen");
    ASSERT_TRUE(anyway && anyway->isVisible());
    answer("Zurück");
    anyway->click();
    EXPECT_EQ(remoteCommitsWith(".env"), "");
    answer("Trotzdem hochladen");
    e2e::button(stage->projectRow(kProject), "Trotzdem hochladen")->click();
    ASSERT_TRUE(rowSays("Synchronisiert.")) << stage->rowStatus(kProject).toStdString();
    EXPECT_EQ(remoteCommitsWith(".env"), "Konfiguration\n");
}

TEST_F(UploadFlow, AKeyAnAssistantCommittedIntoATrackedFileCanBeTakenBackWithoutLosingWork) {
    QFile readme(wc + "/README.md");
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QByteArray before = readme.readAll();
    readme.close();
    const std::string onlineBefore = git({"rev-parse", "main"}, remote);
    write(wc + "/README.md", before + "OPENAI_API_KEY=sk-proj-abcdefghijklmnopqrstuvwx0123\n");
    git({"commit", "-q", "-a", "-m", "Schlüssel eingetragen"}, wc);
    pressSynchronise();
    const int line = before.count('\n') + 1;
    ASSERT_TRUE(rowSays(QStringLiteral("Der Commit „Schlüssel eingetragen“ ändert README.md: Zeile "
                                       "%1 sieht wie ein Schlüssel aus (sk-proj-…). Es wurde "
                                       "nichts hochgeladen.")
                            .arg(line)))
        << stage->rowStatus(kProject).toStdString();

    // The way out that keeps the files: asked first, naming the commit.
    auto* takeBack = e2e::button(stage->projectRow(kProject), "Commits zurücknehmen…");
    ASSERT_TRUE(takeBack && takeBack->isVisible());
    answer("Zurücknehmen");
    takeBack->click();
    ASSERT_TRUE(rowSays(
        "Die Commits wurden zurückgenommen. Ihre Änderungen liegen wieder im Ordner; wähle beim "
        "nächsten Synchronisieren aus, was hochgeladen wird."))
        << stage->rowStatus(kProject).toStdString();
    EXPECT_EQ(git({"rev-parse", "main"}, remote), onlineBefore);
    EXPECT_EQ(git({"rev-parse", "HEAD"}, wc), onlineBefore);
    EXPECT_EQ(git({"status", "--porcelain"}, wc), "M  README.md\n");
    QFile after(wc + "/README.md");
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_TRUE(after.readAll().contains("sk-proj-"));
}

}  // namespace
