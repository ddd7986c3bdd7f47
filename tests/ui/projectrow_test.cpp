#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <functional>

#include "base/process.h"
#include "base/worker.h"
#include "config/config.h"
#include "launcher/launcher.h"
#include "session/tokenstore.h"
#include "ui/conflictdialog.h"
#include "ui/mainwindow.h"
#include "ui/projectrow.h"
#include "ui/systemchecktab.h"
#include "ui/tabs.h"
#include "uitest.h"

using uitest::texts;
using uitest::visibleButtons;

namespace {

// Real git against a local bare repository, behind a project list loaded from the loopback
// service; HOME points at a folder of the test's own, whose .gitconfig gives commits an author.
class ProjectRowTest : public uitest::ScreenTest {
  protected:
    QString remote;
    QWidget* tab = nullptr;
    QWidget* row = nullptr;

    void SetUp() override {
        uitest::ScreenTest::SetUp();
        if (!needKeyring()) GTEST_SKIP() << "needs scripts/with-test-keyring";
        useTestHome();
        remote = path("remote.git");
        seedRemote(remote, {"HEAD:main"});
        prefs->setValue("root_dir", path("root"));
        QDir().mkpath(path("root"));
        ASSERT_FALSE(session::SaveToken("tok"));
        server.on("GET", "/api/v1/account",
                  testsupport::Response{200, R"({"account":{"handle":"mia"}})"});
    }

    // Someone else changes the project online: a second working copy pushes one commit.
    void changeOnline(const QString& file, const QByteArray& content) {
        const QString other = path("other");
        if (!QFileInfo::exists(other)) git({"clone", "-q", remote, other});
        writeFile(other + "/" + file, content);
        git({"add", "-A"}, other);
        git({"commit", "-q", "-m", "dort"}, other);
        git({"push", "-q", "origin", "main"}, other);
    }
    static std::string projectJson(int id, const std::string& slug, const std::string& url) {
        return R"({"id":)" + std::to_string(id) + R"(,"name":"Demo )" + std::to_string(id) +
               R"(","slug":")" + slug + R"(","git_url":")" + url + R"("})";
    }
    std::string remoteUrl() const { return "file://" + remote.toStdString(); }

    // Loads the list with one project per slug and picks the first row.
    void build(const std::vector<std::string>& slugs = {"demo"}) {
        std::string body = R"({"projects":[)";
        for (size_t i = 0; i < slugs.size(); ++i) {
            if (i) body += ',';
            body += projectJson(static_cast<int>(i) + 1, slugs[i], remoteUrl());
        }
        body += "]}";
        server.on("GET", "/api/v1/projects", testsupport::Response{200, body});
        tab = showProjectsTab();
        ASSERT_TRUE(testenv::waitUntil([&] { return visibleRows().size() == slugs.size(); }));
        row = visibleRows().front();
    }
    std::vector<QWidget*> visibleRows() {
        std::vector<QWidget*> out;
        if (!tab) return out;
        for (auto* w : tab->findChildren<QWidget*>("projectRow")) {
            if (w->isVisibleTo(tab)) out.push_back(w);
        }
        return out;
    }
    // A reload merges in place: the project stays, and so does its row, keyboard focus
    // included.
    void reload() {
        QWidget* old = row;
        QWidget* focus = QApplication::focusWidget();
        uitest::button(tab, "Aktualisieren")->click();
        ASSERT_EQ(projects->status().kind, model::ListStatus::Kind::Loading);
        ASSERT_TRUE(testenv::waitUntil(
            [&] { return projects->status().kind != model::ListStatus::Kind::Loading; }));
        ASSERT_EQ(visibleRows().front(), old);
        EXPECT_EQ(QApplication::focusWidget(), focus);
    }
    QString status() { return uitest::label(row, "projectStatus")->text(); }
    QStringList buttons() {
        auto t = texts(visibleButtons(row));
        t.sort();
        return t;
    }
    QString folder() { return path("root/demo"); }
    void clone() {
        uitest::button(row, "Klonen")->click();
        TW_ASSERT_EVENTUALLY(status() == "Geklont.");
    }
    QString syncUntilTheRemoteSends(int seconds);
    // The commit dialog once it lists the changes (they are checked in a worker first).
    // The window waits for git on close as the main window does; returns its note.
    QLabel* waitForGitOnClose() {
        auto* note = new QLabel(QStringLiteral("Warte, bis Git fertig ist…"), window.get());
        note->hide();
        ui::closeWhenGitIsDone(window.get(), projects, note);
        return note;
    }
    // Closes the window while git writes: it stays open with the note until the step has
    // finished, then closes; no lock is left and no job runs.
    void closeWhileGitWrites(QLabel* note) {
        window->close();
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(note->isVisible());
        TW_ASSERT_EVENTUALLY(!window->isVisible());
        EXPECT_FALSE(QFileInfo::exists(folder() + "/.git/index.lock"));
        EXPECT_EQ(projects->at(0)->running(), model::Operation::None);
    }
    QDialog* commitDialog() {
        QDialog* d = nullptr;
        testenv::waitUntil([&] {
            d = window->findChild<QDialog*>("commitDialog");
            auto* list = d ? d->findChild<QTreeView*>("commitChanges") : nullptr;
            return d && d->isVisible() && list && list->model()->rowCount() > 0;
        });
        return d;
    }
};

std::string GitFixtureRead(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

// Clicks the button named `text` of the next question box once it is shown, from a timer (the
// box runs an event loop of its own); its text goes to *asked.
void answerNextQuestion(const QString& text, QString* asked = nullptr) {
    auto* poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, tries, text, asked] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (++*tries > 500) {
                ADD_FAILURE() << "no question for " << text.toStdString();
                poll->deleteLater();
                poll->stop();
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        if (asked) *asked = box->text();
        for (auto* b : box->buttons()) {
            if (b->text() == text) return b->click();
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        box->reject();
    });
    poll->start(20);
}

const QStringList kFolderButtons = {"Claude", "Codex", "Ordner öffnen", "Synchronisieren",
                                    "Terminal"};
const QString kConflict = QStringLiteral(
    "Git konnte deine lokalen Änderungen nicht automatisch mit den Änderungen aus dem Projekt "
    "online zusammenführen (Merge-Konflikt). Öffne ein Terminal in diesem Projekt (Button oben) "
    "und lass Codex oder Claude helfen, den Konflikt zu lösen. Klicke danach hier erneut auf "
    "„Synchronisieren“.");

TEST_F(ProjectRowTest, UnusableSlugsGetNoButtons) {
    const std::vector<std::string> slugs = {"a/b", "..", ".", "a b", "c:", "ä", "a\\\\b"};
    build(slugs);
    for (QWidget* r : visibleRows()) {
        EXPECT_TRUE(texts(visibleButtons(r)).isEmpty());
        EXPECT_TRUE(
            uitest::label(r, "projectStatus")->text().startsWith("Der Ordnername dieses Projekts"));
    }
}

TEST_F(ProjectRowTest, CloneThenFolderButtonsAndOpen) {
    build();
    EXPECT_EQ(buttons(), QStringList{"Klonen"});
    uitest::button(row, "Klonen")->click();
    EXPECT_EQ(status(), "Klone nach " + folder() + " …");
    TW_ASSERT_EVENTUALLY(status() == "Geklont.");
    EXPECT_EQ(buttons(), kFolderButtons);
    EXPECT_TRUE(QFile::exists(folder() + "/README.md"));
    uitest::button(row, "Ordner öffnen")->click();
    EXPECT_EQ(openedTargets(), std::vector<std::string>{folder().toStdString()});
}

// A root folder that OneDrive's variable names: the clone asks first; "Abbrechen" leaves the
// folder untouched.
TEST_F(ProjectRowTest, CloneIntoASyncedFolderAsksFirst) {
    testenv::ScopedEnv oneDrive("OneDrive", path("root").toUtf8());
    build();
    QString asked;
    answerNextQuestion("Abbrechen", &asked);
    uitest::button(row, "Klonen")->click();
    EXPECT_TRUE(asked.startsWith("Dieser Ordner scheint von OneDrive synchronisiert zu werden."))
        << asked.toStdString();
    EXPECT_TRUE(asked.contains(".git"));
    EXPECT_FALSE(QFileInfo::exists(folder()));
    EXPECT_EQ(projects->at(0)->running(), model::Operation::None);

    answerNextQuestion("Trotzdem klonen");
    uitest::button(row, "Klonen")->click();
    TW_ASSERT_EVENTUALLY(status() == "Geklont.");
}

TEST_F(ProjectRowTest, PlainFileInTheWayKeepsKlonen) {
    writeFile(folder(), "x");
    build();
    uitest::button(row, "Klonen")->click();
    TW_ASSERT_EVENTUALLY(status().startsWith("Zielordner"));
    EXPECT_EQ(status(), "Zielordner existiert bereits: " + folder());
    EXPECT_TRUE(uitest::button(row, "Klonen")->isEnabled());
}

TEST_F(ProjectRowTest, SyncWithoutChangesAndWithCommitDialog) {
    build();
    clone();
    uitest::button(row, "Synchronisieren")->click();
    EXPECT_EQ(status(), "Prüfe Änderungen…");
    TW_ASSERT_EVENTUALLY(status() == "Synchronisiert.");

    writeFile(folder() + "/neu.txt", "neu\n");
    uitest::button(row, "Synchronisieren")->click();
    QDialog* dialog = commitDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Änderungen beschreiben");
    auto* entry = dialog->findChild<QPlainTextEdit*>("commitMessage");
    auto* confirm = uitest::button(dialog, "Committen & Hochladen");
    EXPECT_FALSE(confirm->isEnabled());
    QTest::keyClicks(entry, "  ");
    QTest::keyClick(entry, Qt::Key_Return);
    QTest::keyClicks(entry, " ");
    EXPECT_FALSE(confirm->isEnabled());
    uitest::button(dialog, "Abbrechen")->click();
    TW_ASSERT_EVENTUALLY(status() == "Abgebrochen.");
    EXPECT_EQ(buttons(), kFolderButtons);

    uitest::button(row, "Synchronisieren")->click();
    dialog = commitDialog();
    ASSERT_TRUE(dialog);
    entry = dialog->findChild<QPlainTextEdit*>("commitMessage");
    entry->setPlainText("  Neue Datei\n\nmit Zeilen");
    confirm = uitest::button(dialog, "Committen & Hochladen");
    ASSERT_TRUE(confirm->isEnabled());
    confirm->click();
    TW_ASSERT_EVENTUALLY(status() == "Synchronisiert.");
    EXPECT_EQ(git({"log", "-1", "--format=%B", "main"}, remote), "  Neue Datei\n\nmit Zeilen\n\n");
}

TEST_F(ProjectRowTest, ConflictIsRecognisedAndNothingPushed) {
    build();
    clone();
    changeOnline("README.md", "von dort\n");
    const std::string remoteHead = git({"rev-parse", "main"}, remote);

    writeFile(folder() + "/README.md", "von hier\n");
    uitest::button(row, "Synchronisieren")->click();
    QDialog* dialog = commitDialog();
    ASSERT_TRUE(dialog);
    dialog->findChild<QPlainTextEdit*>("commitMessage")->setPlainText("hier");
    uitest::button(dialog, "Committen & Hochladen")->click();
    TW_ASSERT_EVENTUALLY(status() == kConflict);
    EXPECT_EQ(git({"rev-parse", "main"}, remote), remoteHead);
    // The next attempt finds the unmerged files before anything else.
    uitest::button(row, "Synchronisieren")->click();
    TW_ASSERT_EVENTUALLY(status() == kConflict &&
                         uitest::button(row, "Synchronisieren")->isEnabled());
}

TEST_F(ProjectRowTest, AHeldBackFileThatChangedOnlineIsNamedWithWhatToDo) {
    build();
    clone();
    changeOnline("README.md", "von dort\n");
    writeFile(folder() + "/README.md", "von hier\n");
    uitest::button(row, "Synchronisieren")->click();
    QDialog* dialog = commitDialog();
    ASSERT_TRUE(dialog);
    auto* list = dialog->findChild<QTreeView*>("commitChanges");
    list->model()->setData(list->model()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
    auto* without = uitest::button(dialog, "Ohne Commit synchronisieren");
    ASSERT_TRUE(without && without->isEnabled());
    without->click();
    TW_ASSERT_EVENTUALLY(status().startsWith("README.md"));
    EXPECT_EQ(status(),
              "README.md hat hier zurückgehaltene Änderungen und wurde online geändert. Lade sie "
              "hoch oder verwirf sie, dann synchronisiere erneut.");
    // The change is still here, uncommitted.
    EXPECT_EQ(git({"status", "--porcelain"}, folder()), " M README.md\n");
}

TEST_F(ProjectRowTest, MissingGitIdentityIsAskedForOnceAndStoredGlobally) {
    build();
    clone();
    // A fresh machine: no name and no e-mail in any git configuration.
    writeFile(path("home/.gitconfig"), "[init]\n\tdefaultBranch = main\n");
    writeFile(folder() + "/neu.txt", "neu\n");

    // "Abbrechen" commits nothing.
    uitest::button(row, "Synchronisieren")->click();
    QDialog* who = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] {
        who = window->findChild<QDialog*>("identityDialog");
        return who && who->isVisible();
    }));
    EXPECT_EQ(who->windowTitle(), "Wer bist du?");
    EXPECT_EQ(who->findChild<QLineEdit*>("identityName")->text(), "mia");
    uitest::button(who, "Abbrechen")->click();
    TW_ASSERT_EVENTUALLY(status() == "Abgebrochen.");
    EXPECT_EQ(git({"rev-list", "--count", "main"}, remote), "1\n");

    uitest::button(row, "Synchronisieren")->click();
    ASSERT_TRUE(testenv::waitUntil([&] {
        who = window->findChild<QDialog*>("identityDialog");
        return who && who->isVisible();
    }));
    auto* save = uitest::button(who, "Speichern");
    EXPECT_FALSE(save->isEnabled());
    who->findChild<QLineEdit*>("identityName")->setText("Mia Muster");
    who->findChild<QLineEdit*>("identityEmail")->setText("mia@example.test");
    ASSERT_TRUE(save->isEnabled());
    save->click();
    QDialog* dialog = commitDialog();
    ASSERT_TRUE(dialog);
    dialog->findChild<QPlainTextEdit*>("commitMessage")->setPlainText("neu");
    uitest::button(dialog, "Committen & Hochladen")->click();
    TW_ASSERT_EVENTUALLY(status() == "Synchronisiert.");
    EXPECT_EQ(git({"log", "-1", "--format=%an <%ae>", "main"}, remote),
              "Mia Muster <mia@example.test>\n");
    EXPECT_EQ(git({"config", "--global", "user.email"}), "mia@example.test\n");
}

TEST_F(ProjectRowTest, MissingProgramsDisableTheirButtons) {
    QTemporaryDir bin;
    testenv::writeScript(bin.path(), "codex", "exit 0");
    testenv::ScopedEnv noGit("PATH", bin.path().toUtf8());
    build();
    EXPECT_FALSE(uitest::button(row, "Klonen")->isEnabled());
    EXPECT_EQ(status(), "Git ist nicht installiert (siehe Systemprüfung).");
    QDir().mkpath(folder());
    reload();
    EXPECT_EQ(status(), "");
    EXPECT_FALSE(uitest::button(row, "Synchronisieren")->isEnabled());
    EXPECT_TRUE(uitest::button(row, "Codex")->isEnabled());
    EXPECT_FALSE(uitest::button(row, "Claude")->isEnabled());
    EXPECT_TRUE(uitest::button(row, "Terminal")->isEnabled());
    // The list's workers read PATH: they end before it is restored.
    EXPECT_TRUE(base::waitForWorkers(std::chrono::seconds(30)));
}

// The system check is the model's: what "Erneut prüfen" finds, the rows offer at once.
TEST_F(ProjectRowTest, RecheckRefreshesTheRowsToolButtons) {
    QTemporaryDir bin;
    testenv::writeScript(bin.path(), "git", "exec /usr/bin/git \"$@\"");
    testenv::ScopedEnv noAssistants("PATH", bin.path().toUtf8());
    build();
    QDir().mkpath(folder());
    reload();
    EXPECT_FALSE(uitest::button(row, "Claude")->isEnabled());

    QWidget* check = ui::newSystemCheckTab(services, std::chrono::seconds(5),
                                           new model::InstallQueue(window.get()));
    check->setParent(window.get());
    window->layout()->addWidget(check);
    QPushButton* recheck = uitest::button(check, "Erneut prüfen");
    TW_ASSERT_EVENTUALLY(recheck->isEnabled());
    EXPECT_FALSE(uitest::button(row, "Claude")->isEnabled());

    testenv::writeScript(bin.path(), "claude", "echo 2.0");
    recheck->click();
    TW_ASSERT_EVENTUALLY(uitest::button(row, "Claude")->isEnabled());
    EXPECT_FALSE(uitest::button(row, "Codex")->isEnabled());
    EXPECT_TRUE(uitest::button(row, "Synchronisieren")->isEnabled());
    EXPECT_TRUE(base::waitForWorkers(std::chrono::seconds(30)));
}

// The remote answers slowly: every pack it sends waits first (git runs this in place of
// pack-objects, with the real command appended), every push waits in a hook.
QString stateLine(QWidget* r) {
    QLabel* l = uitest::label(r, "projectState");
    return l && l->isVisibleTo(r) ? l->text() : QString();
}

void slowRemote(const QString& home, const QString& remote, int seconds) {
    QFile cfg(home + "/.gitconfig");
    ASSERT_TRUE(cfg.open(QIODevice::Append));
    cfg.write("[uploadpack]\n\tpackObjectsHook = sleep " + QByteArray::number(seconds) + " &&\n");
    cfg.close();
    testenv::writeScript(remote + "/hooks", "pre-receive",
                         "cat >/dev/null; sleep " + QString::number(seconds));
}

TEST_F(ProjectRowTest, ReloadDuringACloneKeepsItAndShowsItsOutcome) {
    build();
    slowRemote(path("home"), remote, 2);
    uitest::button(row, "Klonen")->click();
    TW_ASSERT_EVENTUALLY(uitest::button(row, "Abbrechen")->isVisible());
    reload();
    // The same operation, still running, in the new row.
    EXPECT_EQ(status(), "Klone nach " + folder() + " …");
    EXPECT_FALSE(uitest::button(row, "Klonen")->isEnabled());
    TW_ASSERT_EVENTUALLY(status() == "Geklont.");
    EXPECT_EQ(buttons(), kFolderButtons);
}

TEST_F(ProjectRowTest, ReloadDuringASyncKeepsItAndShowsItsOutcome) {
    build();
    clone();
    writeFile(folder() + "/lokal.txt", "lokal\n");
    git({"add", "-A"}, folder());
    git({"commit", "-q", "-m", "lokal"}, folder());
    slowRemote(path("home"), remote, 2);
    uitest::button(row, "Synchronisieren")->click();
    // The keyboard stays where it was across reloads (see reload()).
    window->activateWindow();
    uitest::button(row, "Terminal")->setFocus();
    TW_ASSERT_EVENTUALLY(QApplication::focusWidget() == uitest::button(row, "Terminal"));
    reload();
    reload();
    EXPECT_EQ(status(), "Prüfe Änderungen…");
    EXPECT_FALSE(uitest::button(row, "Synchronisieren")->isEnabled());
    TW_ASSERT_EVENTUALLY(status() == "Synchronisiert.");
    EXPECT_TRUE(uitest::button(row, "Synchronisieren")->isEnabled());
    EXPECT_EQ(git({"log", "-1", "--format=%s", "main"}, remote), "lokal\n");
}

TEST_F(ProjectRowTest, CancelledCloneLeavesNoFolder) {
    build();
    slowRemote(path("home"), remote, 5);
    uitest::button(row, "Klonen")->click();
    TW_ASSERT_EVENTUALLY(uitest::button(row, "Abbrechen")->isVisible());
    uitest::button(row, "Abbrechen")->click();
    TW_ASSERT_EVENTUALLY(status() == "Abgebrochen.");
    EXPECT_EQ(buttons(), QStringList{"Klonen"});
    EXPECT_TRUE(uitest::button(row, "Klonen")->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

// A cloned project one commit behind, whose remote notes in a file when it starts to send and
// then takes `seconds`: presses "Synchronisieren" and returns that file's path once the sync's
// fetch is sending (empty when it never did).
QString ProjectRowTest::syncUntilTheRemoteSends(int seconds) {
    build();
    clone();
    // The refresh after the clone is over, so the next fetch is the sync's own.
    if (!testenv::waitUntil([&] { return stateLine(row) == "Aktuell"; })) return {};
    changeOnline("neu.txt", "von dort\n");
    const QString sending = path("sending");
    QFile cfg(path("home/.gitconfig"));
    if (!cfg.open(QIODevice::Append)) return {};
    cfg.write("[uploadpack]\n\tpackObjectsHook = touch '" + sending.toUtf8() + "' && sleep " +
              QByteArray::number(seconds) + " &&\n");
    cfg.close();
    uitest::button(row, "Synchronisieren")->click();
    return testenv::waitUntil([&] { return QFileInfo::exists(sending); }) ? sending : QString();
}

TEST_F(ProjectRowTest, CancelledFetchLeavesNoLockAndNoMerge) {
    const QString sending = syncUntilTheRemoteSends(5);
    ASSERT_FALSE(sending.isEmpty());
    uitest::button(row, "Abbrechen")->click();
    TW_ASSERT_EVENTUALLY(status() == "Abgebrochen.");
    const gitclone::GitError* cause = projects->at(0)->error.as<gitclone::GitError>();
    ASSERT_TRUE(cause);
    EXPECT_EQ(cause->step, gitclone::Step::Fetch);
    EXPECT_EQ(cause->failure, gitclone::Failure::Canceled);
    EXPECT_FALSE(QFileInfo::exists(folder() + "/.git/index.lock"));
    EXPECT_FALSE(QFileInfo::exists(folder() + "/.git/MERGE_HEAD"));
    EXPECT_FALSE(QFileInfo::exists(folder() + "/neu.txt"));
    EXPECT_TRUE(uitest::button(row, "Synchronisieren")->isEnabled());
}

TEST_F(ProjectRowTest, SyncEndedBySignOutFetchesNothingAfterwards) {
    const QString sending = syncUntilTheRemoteSends(2);
    ASSERT_FALSE(sending.isEmpty());
    QFile::remove(sending);
    session->signOut();
    TW_ASSERT_EVENTUALLY(visibleRows().empty());
    // The cancelled sync ends; a state refresh of its record would fetch once more, with the
    // credentials of a session that is over.
    EXPECT_FALSE(testenv::waitUntil([&] { return QFileInfo::exists(sending); }, 3000));
}

TEST_F(ProjectRowTest, CancelWhileTheStateIsStillReadEndsAtOnce) {
    build();
    clone();
    TW_ASSERT_EVENTUALLY(stateLine(row) == "Aktuell");
    slowRemote(path("home"), remote, 5);
    reload();  // its state refresh now waits for the slow remote, and the sync waits for it
    uitest::button(row, "Synchronisieren")->click();
    QPushButton* cancel = uitest::button(row, "Abbrechen");
    ASSERT_TRUE(cancel->isVisible());
    QElapsedTimer waited;
    waited.start();
    cancel->click();
    TW_ASSERT_EVENTUALLY(status() == "Abgebrochen.");
    EXPECT_LT(waited.elapsed(), 3000);
    EXPECT_TRUE(uitest::button(row, "Synchronisieren")->isEnabled());
}

// --- Where each project stands, and the conflict assistant ---

TEST_F(ProjectRowTest, StateLineShowsWhereTheWorkingCopyStands) {
    build();
    EXPECT_EQ(stateLine(row), "");  // not cloned: no state line
    clone();
    TW_ASSERT_EVENTUALLY(stateLine(row) == "Aktuell");
    // Each reload comes once the last fetch is stale, so it fetches; the clock is the list's.
    auto now = std::make_shared<model::Clock::time_point>(model::Clock::now());
    projects->setClock([now] { return *now; });

    const QString other = path("other");
    git({"clone", "-q", remote, other});
    auto pushOnline = [&](const QString& name) {
        writeFile(other + "/" + name, "von dort\n");
        git({"add", "-A"}, other);
        git({"commit", "-q", "-m", name}, other);
        git({"push", "-q", "origin", "main"}, other);
    };
    auto commitHere = [&](const QString& name) {
        writeFile(folder() + "/" + name, "von hier\n");
        git({"add", "-A"}, folder());
        git({"commit", "-q", "-m", name}, folder());
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"local edits",
         [&] {
             writeFile(folder() + "/README.md", "geändert\n");
             writeFile(folder() + "/neu.txt", "neu\n");
         },
         "2 lokale Änderung(en)"},
        {"remote ahead",
         [&] {
             git({"checkout", "-q", "--", "README.md"}, folder());
             QFile::remove(folder() + "/neu.txt");
             pushOnline("a.txt");
         },
         "1 neue Änderung(en) online"},
        {"both ahead", [&] { commitHere("b.txt"); },
         "1 neue Änderung(en) online · 1 Commit(s) noch nicht hochgeladen"},
        {"local ahead",
         [&] {
             git({"pull", "-q", "--no-rebase", "--no-edit", remote, "main"}, folder());
         },
         "2 Commit(s) noch nicht hochgeladen"},
        {"all three",
         [&] {
             writeFile(folder() + "/c.txt", "c\n");
             pushOnline("d.txt");
         },
         "1 lokale Änderung(en) · 1 neue Änderung(en) online · 2 Commit(s) noch nicht "
         "hochgeladen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        *now += model::kFetchFresh;
        reload();
        TW_EXPECT_EVENTUALLY(stateLine(row) == c.expected);
        EXPECT_EQ(stateLine(row), c.expected);
    }
    // Without the remote the online parts of the last fetch stay, with their age, without any
    // alarm.
    QDir(remote).removeRecursively();
    *now += std::chrono::minutes(7);
    reload();
    TW_EXPECT_EVENTUALLY(stateLine(row) ==
                         "1 lokale Änderung(en) · 1 neue Änderung(en) online · 2 Commit(s) noch "
                         "nicht hochgeladen · Stand von vor 7 Minuten");
    EXPECT_EQ(status(), "Geklont.");  // no alarm: the last outcome stays
}

class ConflictTest : public ProjectRowTest {
  protected:
    QString other;

    // The same file changed here (committed) and online: a sync stops at the conflict.
    void makeConflict(const QString& file = "README.md", bool deleteOnline = false) {
        build();
        clone();
        other = path("other");
        git({"clone", "-q", remote, other});
        if (deleteOnline) {
            git({"rm", "-q", file}, other);
        } else {
            writeFile(other + "/" + file, "von dort\n");
        }
        git({"commit", "-q", "-am", "dort"}, other);
        git({"push", "-q", "origin", "main"}, other);
        writeFile(folder() + "/" + file, "von hier\n");
        git({"commit", "-q", "-am", "hier"}, folder());
        uitest::button(row, "Synchronisieren")->click();
        TW_ASSERT_EVENTUALLY(status() == kConflict);
        TW_ASSERT_EVENTUALLY(stateLine(row) == "Konflikt");
    }
    QDialog* openAssistant() {
        QPushButton* b = uitest::button(row, "Konflikt lösen…");
        EXPECT_TRUE(b && b->isVisible());
        if (!b) return nullptr;
        b->click();
        QDialog* d = nullptr;
        testenv::waitUntil([&] {
            d = window->findChild<QDialog*>("conflictDialog");
            return d && d->isVisible();
        });
        return d;
    }
    QStringList listedFiles(QDialog* d) {
        QStringList out;
        for (auto* l : d->findChildren<QLabel*>("conflictPath")) {
            if (l->isVisibleTo(d)) out << l->text();
        }
        return out;
    }
    std::string remoteFile(const QString& file) { return git({"show", "main:" + file}, remote); }
    // Resolves the conflict with one side's button, finishes, and checks what was pushed.
    void resolveWithOneSide(const char* side, const std::string& expected) {
        makeConflict();
        QDialog* d = openAssistant();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), "Konflikt lösen");
        TW_ASSERT_EVENTUALLY(listedFiles(d) == QStringList{"README.md"});
        QPushButton* finish = uitest::button(d, "Abschließen und hochladen");
        EXPECT_FALSE(finish->isEnabled());
        uitest::button(d, side)->click();
        TW_ASSERT_EVENTUALLY(listedFiles(d).isEmpty() && finish->isEnabled());
        finish->click();
        TW_ASSERT_EVENTUALLY(status() == "Synchronisiert.");
        TW_EXPECT_EVENTUALLY(!window->findChild<QDialog*>("conflictDialog"));
        EXPECT_EQ(remoteFile("README.md"), expected);
        // Both sides' commits are in what was pushed.
        EXPECT_EQ(git({"rev-list", "--count", "main"}, remote), "4\n");
        TW_EXPECT_EVENTUALLY(stateLine(row) == "Aktuell");
        EXPECT_FALSE(uitest::button(row, "Konflikt lösen…")->isVisible());
    }
};

TEST_F(ConflictTest, KeepMineThenFinishPushes) {
    resolveWithOneSide("Meine Version behalten", "von hier\n");
}

TEST_F(ConflictTest, TakeTheirsThenFinishPushes) {
    resolveWithOneSide("Online-Version übernehmen", "von dort\n");
}

TEST_F(ConflictTest, DeletedOnlineTakesTheDeletion) {
    makeConflict("README.md", /*deleteOnline=*/true);
    QDialog* d = openAssistant();
    ASSERT_TRUE(d);
    TW_ASSERT_EVENTUALLY(listedFiles(d) == QStringList{"README.md"});
    uitest::button(d, "Online-Version übernehmen")->click();
    QPushButton* finish = uitest::button(d, "Abschließen und hochladen");
    TW_ASSERT_EVENTUALLY(finish->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(folder() + "/README.md"));
    finish->click();
    TW_ASSERT_EVENTUALLY(status() == "Synchronisiert.");
    EXPECT_EQ(git({"-c", "core.quotePath=false", "ls-tree", "--name-only", "main"}, remote), "");
}

TEST_F(ConflictTest, AbortKeepsTheLocalCommit) {
    makeConflict();
    const std::string mine = git({"rev-parse", "HEAD"}, folder());
    QDialog* d = openAssistant();
    ASSERT_TRUE(d);
    TW_ASSERT_EVENTUALLY(listedFiles(d) == QStringList{"README.md"});
    uitest::button(d, "Datei öffnen")->click();
    EXPECT_EQ(openedTargets(),
              std::vector<std::string>{QString(folder() + "/README.md").toStdString()});
    // A file staged while resolving: the question names it, and "Zurück" keeps it.
    writeFile(folder() + "/neu.txt", "neu\n");
    git({"add", "neu.txt"}, folder());
    QString asked;
    answerNextQuestion("Zurück", &asked);
    uitest::button(d, "Zusammenführen abbrechen")->click();
    TW_ASSERT_EVENTUALLY(!asked.isEmpty());
    EXPECT_EQ(asked.toStdString(),
              "Zusammenführen abbrechen? Diese Dateien werden auf den Stand vor dem "
              "Zusammenführen zurückgesetzt:\nneu.txt\nREADME.md");
    TW_ASSERT_EVENTUALLY(uitest::button(d, "Zusammenführen abbrechen")->isEnabled());
    EXPECT_EQ(git({"diff", "--cached", "--name-only", "--", "neu.txt"}, folder()), "neu.txt\n");
    EXPECT_TRUE(QFileInfo::exists(folder() + "/.git/MERGE_HEAD"));

    answerNextQuestion("Verwerfen und abbrechen");
    uitest::button(d, "Zusammenführen abbrechen")->click();
    TW_ASSERT_EVENTUALLY(status() == "Zusammenführen abgebrochen. Deine Commits sind gespeichert.");
    EXPECT_EQ(git({"rev-parse", "HEAD"}, folder()), mine);
    EXPECT_FALSE(QFileInfo::exists(folder() + "/.git/MERGE_HEAD"));
    EXPECT_EQ(git({"ls-files", "-u"}, folder()), "");
    TW_EXPECT_EVENTUALLY(stateLine(row) ==
                         "1 neue Änderung(en) online · 1 Commit(s) noch nicht hochgeladen");
    EXPECT_FALSE(uitest::button(row, "Konflikt lösen…")->isVisible());
}

TEST_F(ConflictTest, MarkersAskBeforeMarkedAndBeforeUploaded) {
    makeConflict();
    const std::string remoteHead = git({"rev-parse", "main"}, remote);
    QDialog* d = openAssistant();
    ASSERT_TRUE(d);
    TW_ASSERT_EVENTUALLY(listedFiles(d) == QStringList{"README.md"});
    QString asked;
    answerNextQuestion("Zurück", &asked);
    uitest::button(d, "Als gelöst markieren")->click();
    TW_ASSERT_EVENTUALLY(!asked.isEmpty());
    EXPECT_EQ(asked.toStdString(),
              "README.md enthält noch Konfliktmarkierungen. Trotzdem als gelöst markieren?");
    TW_ASSERT_EVENTUALLY(uitest::button(d, "Als gelöst markieren")->isEnabled());
    EXPECT_EQ(listedFiles(d), QStringList{"README.md"});

    answerNextQuestion("Als gelöst markieren");
    uitest::button(d, "Als gelöst markieren")->click();
    QPushButton* finish = uitest::button(d, "Abschließen und hochladen");
    TW_ASSERT_EVENTUALLY(listedFiles(d).isEmpty() && finish->isEnabled());

    asked.clear();
    answerNextQuestion("Zurück", &asked);
    finish->click();
    TW_ASSERT_EVENTUALLY(!asked.isEmpty());
    EXPECT_EQ(asked.toStdString(), "Diese Dateien enthalten noch Konfliktmarkierungen:\nREADME.md");
    TW_ASSERT_EVENTUALLY(finish->isEnabled());
    EXPECT_EQ(git({"rev-parse", "main"}, remote), remoteHead);

    answerNextQuestion("Trotzdem hochladen");
    finish->click();
    TW_ASSERT_EVENTUALLY(status() == "Synchronisiert.");
    EXPECT_NE(git({"rev-parse", "main"}, remote), remoteHead);
}

TEST_F(ConflictTest, TakingASideAsksBeforeOverwritingAHandEditedFile) {
    makeConflict();
    QDialog* d = openAssistant();
    ASSERT_TRUE(d);
    TW_ASSERT_EVENTUALLY(listedFiles(d) == QStringList{"README.md"});
    writeFile(folder() + "/README.md", "von hier und dort\n");
    QString asked;
    answerNextQuestion("Zurück", &asked);
    uitest::button(d, "Online-Version übernehmen")->click();
    TW_ASSERT_EVENTUALLY(!asked.isEmpty()) << status().toStdString();
    EXPECT_TRUE(asked.startsWith("README.md wurde seit dem Konflikt bearbeitet."))
        << status().toStdString();
    TW_ASSERT_EVENTUALLY(uitest::button(d, "Online-Version übernehmen")->isEnabled());
    EXPECT_EQ(GitFixtureRead(folder() + "/README.md"), "von hier und dort\n");

    answerNextQuestion("Überschreiben");
    uitest::button(d, "Online-Version übernehmen")->click();
    TW_EXPECT_EVENTUALLY(GitFixtureRead(folder() + "/README.md") == "von dort\n");
    TW_EXPECT_EVENTUALLY(listedFiles(d).isEmpty());
}

TEST_F(ConflictTest, ResolvedOutsideThenSynchronise) {
    makeConflict();
    writeFile(folder() + "/README.md", "beides\n");
    git({"add", "README.md"}, folder());
    uitest::button(row, "Synchronisieren")->click();
    TW_ASSERT_EVENTUALLY(commitDialog() != nullptr) << status().toStdString();
    commitDialog()->findChild<QPlainTextEdit*>("commitMessage")->setPlainText("zusammen");
    uitest::button(commitDialog(), "Committen & Hochladen")->click();
    TW_ASSERT_EVENTUALLY(status() == "Synchronisiert.");
    EXPECT_EQ(remoteFile("README.md"), "beides\n");
}

// A press is never lost: while a step runs (a slow clean filter makes "add" take a second) no
// step button can be pressed, and "Abschließen und hochladen" pressed while the state is still
// being fetched (a slow remote) waits for that read and then uploads.
TEST_F(ConflictTest, APressDuringAStepOrARefreshIsKept) {
    makeConflict();
    git({"config", "filter.slow.clean", "sleep 1; cat"}, folder());
    writeFile(folder() + "/.git/info/attributes", "README.md filter=slow\n");
    QDialog* d = openAssistant();
    ASSERT_TRUE(d);
    TW_ASSERT_EVENTUALLY(listedFiles(d) == QStringList{"README.md"});
    QPushButton* finish = uitest::button(d, "Abschließen und hochladen");
    uitest::button(d, "Meine Version behalten")->click();
    QCoreApplication::processEvents();  // the rows built anew show on the next turn
    for (const char* step : {"Meine Version behalten", "Online-Version übernehmen",
                             "Als gelöst markieren", "Zusammenführen abbrechen"}) {
        SCOPED_TRACE(step);
        int shown = 0;
        for (QPushButton* b : d->findChildren<QPushButton*>()) {
            if (b->text() != step || !b->isVisibleTo(d)) continue;
            ++shown;
            EXPECT_FALSE(b->isEnabled());
        }
        EXPECT_EQ(shown, 1);
    }
    EXPECT_FALSE(finish->isEnabled());
    TW_ASSERT_EVENTUALLY(listedFiles(d).isEmpty() && finish->isEnabled());
    TW_ASSERT_EVENTUALLY(!projects->refreshing(projects->at(0)->key));

    // Something new online on another branch: the next state refresh has a pack to wait for.
    git({"commit", "-q", "--allow-empty", "-m", "anders"}, other);
    git({"push", "-q", "origin", "HEAD:refs/heads/anders"}, other);
    slowRemote(path("home"), remote, 2);
    reload();
    ASSERT_TRUE(projects->refreshing(projects->at(0)->key));
    finish->click();
    EXPECT_FALSE(finish->isEnabled());
    EXPECT_EQ(projects->at(0)->running(), model::Operation::Resolve);
    TW_ASSERT_EVENTUALLY(status() == "Synchronisiert.");
    EXPECT_EQ(remoteFile("README.md"), "von hier\n");
    EXPECT_EQ(git({"rev-list", "--count", "main"}, remote), "4\n");
}

// A step of the assistant writes the index: closing the window waits for it, then closes; no
// lock is left and the merge can be finished afterwards.
TEST_F(ConflictTest, ClosingDuringAStepWaitsForItAndLeavesNoLock) {
    makeConflict();
    const QString adding = path("adding");
    git({"config", "filter.slow.clean", "touch '" + adding + "'; sleep 1; cat"}, folder());
    writeFile(folder() + "/.git/info/attributes", "README.md filter=slow\n");
    QLabel* note = waitForGitOnClose();
    QDialog* d = openAssistant();
    ASSERT_TRUE(d);
    TW_ASSERT_EVENTUALLY(listedFiles(d) == QStringList{"README.md"});
    uitest::button(d, "Meine Version behalten")->click();
    TW_ASSERT_EVENTUALLY(QFileInfo::exists(adding));
    closeWhileGitWrites(note);
    // The step finished whole: the file is resolved, the merge waits to be concluded.
    EXPECT_EQ(git({"diff", "--name-only", "--diff-filter=U"}, folder()), "");
    EXPECT_TRUE(QFileInfo::exists(folder() + "/.git/MERGE_HEAD"));

    window->show();
    git({"config", "filter.slow.clean", "cat"}, folder());
    d = openAssistant();
    ASSERT_TRUE(d);
    QPushButton* finish = uitest::button(d, "Abschließen und hochladen");
    TW_ASSERT_EVENTUALLY(listedFiles(d).isEmpty() && finish->isEnabled());
    finish->click();
    TW_ASSERT_EVENTUALLY(status() == "Synchronisiert.");
    EXPECT_EQ(remoteFile("README.md"), "von hier\n");
}

// Sign-out while the merge is uploaded ends the upload at once and leaves no lock.
TEST_F(ConflictTest, SignOutDuringTheUploadEndsItAtOnce) {
    makeConflict();
    QDialog* d = openAssistant();
    ASSERT_TRUE(d);
    TW_ASSERT_EVENTUALLY(listedFiles(d) == QStringList{"README.md"});
    uitest::button(d, "Meine Version behalten")->click();
    QPushButton* finish = uitest::button(d, "Abschließen und hochladen");
    TW_ASSERT_EVENTUALLY(listedFiles(d).isEmpty() && finish->isEnabled());
    TW_ASSERT_EVENTUALLY(!projects->refreshing(projects->at(0)->key));
    const QString pushing = path("pushing");
    testenv::writeScript(remote + "/hooks", "pre-receive",
                         "cat >/dev/null; touch '" + pushing + "'; sleep 20");
    finish->click();
    TW_ASSERT_EVENTUALLY(QFileInfo::exists(pushing));
    QElapsedTimer waited;
    waited.start();
    session->signOut();
    TW_ASSERT_EVENTUALLY(visibleRows().empty());
    TW_ASSERT_EVENTUALLY(!projects->jobsRunning());
    EXPECT_LT(waited.elapsed(), 5000);
    EXPECT_TRUE(testenv::waitUntil([&] { return !window->findChild<QDialog*>("conflictDialog"); }));
    EXPECT_FALSE(QFileInfo::exists(folder() + "/.git/index.lock"));
    // The merge stays committed here, ready for the next upload.
    EXPECT_FALSE(QFileInfo::exists(folder() + "/.git/MERGE_HEAD"));
    EXPECT_EQ(git({"show", "HEAD:README.md"}, folder()), "von hier\n");
}

TEST_F(ConflictTest, AssistantOpensWithTheFixedPromptWhereTheTerminalRunsIt) {
    // A codex and a terminal that records its folder and words, first on the search path.
    const QString bin = path("bin");
    QDir().mkpath(bin);
    const QString codex = testenv::writeScript(bin, "codex", "exit 0");
    const QString received = path("received.txt");
    testenv::writeScript(bin, "x-terminal-emulator",
                         "{ pwd; for a; do printf '%s\\n' \"$a\"; done; } > '" + received +
                             ".tmp'; mv '" + received + ".tmp' '" + received + "'");
    testenv::ScopedEnv searchPath("PATH", bin.toUtf8() + ":" + qgetenv("PATH"));
    makeConflict();
    QDialog* d = openAssistant();
    ASSERT_TRUE(d);
    QPushButton* withCodex = uitest::button(d, "Mit Codex lösen");
    TW_ASSERT_EVENTUALLY(withCodex->isVisible());
    withCodex->click();
    TW_ASSERT_EVENTUALLY(QFile::exists(received));
    QFile f(received);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), QDir(folder()).canonicalPath().toStdString() + "\n-e\n" +
                                             codex.toStdString() + "\n" + ui::kConflictPrompt +
                                             "\n");
    EXPECT_TRUE(launcher::PassablePrompt(ui::kConflictPrompt));

    // A terminal program of the user's own choosing never receives a command.
    d->reject();
    TW_ASSERT_EVENTUALLY(!window->findChild<QDialog*>("conflictDialog"));
    config::SetTerminalProgram(*prefs, "myterm");
    d = openAssistant();
    ASSERT_TRUE(d);
    TW_ASSERT_EVENTUALLY(listedFiles(d) == QStringList{"README.md"});
    EXPECT_FALSE(uitest::button(d, "Mit Codex lösen")->isVisible());
    EXPECT_FALSE(uitest::button(d, "Mit Claude lösen")->isVisible());
}

}  // namespace

// --- The rules of project jobs: whose folder, how git ends, locks, root folder, cost ---

namespace {}  // namespace

TEST_F(ProjectRowTest, AFolderOfAnotherRepositoryIsLeftAlone) {
    for (const char* origin : {"https://example.invalid/anderes.git", ""}) {
        SCOPED_TRACE(origin);
        const QString f = folder();
        QDir(f).removeRecursively();
        git({"init", "-q", f});
        writeFile(f + "/privat.txt", "privat\n");
        git({"add", "-A"}, f);
        git({"commit", "-q", "-m", "privat"}, f);
        if (*origin) git({"remote", "add", "origin", origin}, f);
        writeFile(f + "/neu.txt", "noch mehr\n");
        const auto snapshot = [&] {
            return git({"for-each-ref"}, f) + git({"rev-parse", "HEAD"}, f) +
                   git({"config", "--local", "--list"}, f) + git({"status", "--porcelain"}, f);
        };
        const std::string before = snapshot();
        const std::string remoteBefore = git({"for-each-ref"}, remote);
        if (!tab) {
            build();
        } else {
            reload();
        }
        TW_ASSERT_EVENTUALLY(status().startsWith("Der Ordner"));
        EXPECT_EQ(status(), "Der Ordner " + QDir::toNativeSeparators(f) +
                                " enthält ein anderes Git-Repository. Benenne ihn um oder wähle "
                                "ein anderes Stammverzeichnis.");
        EXPECT_EQ(buttons(), QStringList{"Ordner öffnen"});
        // Requests that reach the list anyway start nothing.
        projects->synchronise(projects->at(0)->key);
        projects->finishMerge(projects->at(0)->key);
        EXPECT_EQ(projects->at(0)->running(), model::Operation::None);
        QTest::qWait(500);
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(git({"for-each-ref"}, remote), remoteBefore);
    }
}

TEST_F(ProjectRowTest, AStaleLockOffersItsWayOutAndRemovesOnlyThatFile) {
    build();
    clone();
    TW_ASSERT_EVENTUALLY(stateLine(row) == "Aktuell");
    writeFile(folder() + "/.git/index.lock", "");
    writeFile(folder() + "/.git/HEAD.lock", "");
    reload();
    TW_ASSERT_EVENTUALLY(status().startsWith("Git hat eine Sperrdatei"));
    EXPECT_EQ(status(),
              "Git hat eine Sperrdatei hinterlassen (.git/index.lock). Wenn gerade kein anderes "
              "Programm mit Git in diesem Ordner arbeitet, kann sie entfernt werden.");
    EXPECT_FALSE(uitest::button(row, "Synchronisieren")->isEnabled());

    answerNextQuestion("Zurück");
    uitest::button(row, "Sperre entfernen")->click();
    EXPECT_TRUE(QFileInfo::exists(folder() + "/.git/index.lock"));

    answerNextQuestion("Sperre entfernen");
    uitest::button(row, "Sperre entfernen")->click();
    EXPECT_FALSE(QFileInfo::exists(folder() + "/.git/index.lock"));
    EXPECT_TRUE(QFileInfo::exists(folder() + "/.git/HEAD.lock"));
    QFile::remove(folder() + "/.git/HEAD.lock");
    TW_ASSERT_EVENTUALLY(uitest::button(row, "Synchronisieren")->isEnabled());
    writeFile(folder() + "/neu.txt", "neu\n");
    uitest::button(row, "Synchronisieren")->click();
    QDialog* dialog = commitDialog();
    ASSERT_TRUE(dialog);
    dialog->findChild<QPlainTextEdit*>("commitMessage")->setPlainText("neu");
    uitest::button(dialog, "Committen & Hochladen")->click();
    TW_ASSERT_EVENTUALLY(status() == "Synchronisiert.");
}

// Cancel or window close while git writes the index (a slow clean filter makes "add" take a
// second): the step finishes, no lock is left, and the next synchronisation works.
TEST_F(ProjectRowTest, EndingASyncWhileGitWritesLeavesNoLock) {
    build();
    clone();
    TW_ASSERT_EVENTUALLY(stateLine(row) == "Aktuell");
    git({"config", "filter.slow.clean", "sleep 1; cat"}, folder());
    writeFile(folder() + "/.gitattributes", "*.txt filter=slow\n");
    QLabel* note = waitForGitOnClose();

    for (const char* how : {"Abbrechen", "Fenster schließen"}) {
        SCOPED_TRACE(how);
        window->show();
        writeFile(folder() + "/" + how + ".txt", "neu\n");
        uitest::button(row, "Synchronisieren")->click();
        QDialog* dialog = commitDialog();
        ASSERT_TRUE(dialog);
        dialog->findChild<QPlainTextEdit*>("commitMessage")->setPlainText("neu");
        uitest::button(dialog, "Committen & Hochladen")->click();
        TW_ASSERT_EVENTUALLY(QFileInfo::exists(folder() + "/.git/index.lock"));
        if (std::string(how) == "Abbrechen") {
            uitest::button(row, "Abbrechen")->click();
            TW_ASSERT_EVENTUALLY(status() == "Abgebrochen.");
            EXPECT_FALSE(QFileInfo::exists(folder() + "/.git/index.lock"));
        } else {
            closeWhileGitWrites(note);
        }
    }
    window->show();
    git({"config", "filter.slow.clean", "cat"}, folder());
    uitest::button(row, "Synchronisieren")->click();
    QDialog* dialog = commitDialog();
    ASSERT_TRUE(dialog);
    dialog->findChild<QPlainTextEdit*>("commitMessage")->setPlainText("alles");
    uitest::button(dialog, "Committen & Hochladen")->click();
    TW_ASSERT_EVENTUALLY(status() == "Synchronisiert.");
    EXPECT_EQ(git({"-c", "core.quotePath=false", "ls-tree", "--name-only", "main"}, remote),
              ".gitattributes\nAbbrechen.txt\nFenster schließen.txt\nREADME.md\n");
}

// The state refresh only reads (git takes no lock for it): closing the window while its status
// read waits in a slow clean filter closes at once and leaves no lock.
TEST_F(ProjectRowTest, ClosingDuringTheStateReadClosesAtOnceAndLeavesNoLock) {
    build();
    clone();
    TW_ASSERT_EVENTUALLY(stateLine(row) == "Aktuell" &&
                         !projects->refreshing(projects->at(0)->key));
    const QString reading = path("reading");
    git({"config", "filter.slow.clean", "touch '" + reading + "'; sleep 2; cat"}, folder());
    writeFile(folder() + "/.git/info/attributes", "*.md filter=slow\n");
    // Same size, other content: only the filtered content tells git that it changed.
    const qint64 size = QFileInfo(folder() + "/README.md").size();
    writeFile(folder() + "/README.md", QByteArray(size - 1, 'x') + "\n");
    QLabel* note = waitForGitOnClose();
    reload();
    TW_ASSERT_EVENTUALLY(QFileInfo::exists(reading));
    EXPECT_FALSE(QFileInfo::exists(folder() + "/.git/index.lock"));
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(note->isVisible());
    EXPECT_FALSE(QFileInfo::exists(folder() + "/.git/index.lock"));
    // The read was ended at once; the next one reads the change.
    window->show();
    TW_ASSERT_EVENTUALLY(!projects->refreshing(projects->at(0)->key));
    reload();
    TW_ASSERT_EVENTUALLY(stateLine(row) == "1 lokale Änderung(en)");
    EXPECT_FALSE(QFileInfo::exists(folder() + "/.git/index.lock"));
}

TEST_F(ProjectRowTest, ANewRootFolderAppliesAtOnce) {
    build();
    QWidget* settings =
        ui::newSettingsTab(prefs.get(), window.get(), services, [this] { projects->reload(); });
    settings->setParent(window.get());
    QDir().mkpath(path("anderswo"));
    *chosenFolder = path("anderswo");
    uitest::button(settings, "Ordner wählen…")->click();
    TW_ASSERT_EVENTUALLY(projects->at(0) && QString::fromStdString(projects->at(0)->folder) ==
                                                QDir::toNativeSeparators(path("anderswo/demo")));
    row = visibleRows().front();
    uitest::button(row, "Klonen")->click();
    TW_ASSERT_EVENTUALLY(status() == "Geklont.");
    EXPECT_TRUE(QFileInfo::exists(path("anderswo/demo/README.md")));
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

// Every git process of one synchronisation, its checks and the state line after it.
TEST_F(ProjectRowTest, ASynchronisationStartsFewGitProcesses) {
    const QString bin = path("bin");
    QDir().mkpath(bin);
    const QString log = path("git.log");
    const auto realGit = base::lookPath("git");
    ASSERT_TRUE(realGit);
    writeFile(bin + "/git", "#!/bin/sh\necho \"$*\" >> '" + log.toUtf8() + "'\nexec '" +
                                QByteArray::fromStdString(*realGit) + "' \"$@\"\n");
    QFile(bin + "/git").setPermissions(QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    testenv::ScopedEnv pathEnv("PATH", (bin + ":" + qgetenv("PATH")).toUtf8());
    build();
    clone();
    TW_ASSERT_EVENTUALLY(stateLine(row) == "Aktuell" &&
                         !projects->refreshing(projects->at(0)->key));
    const auto counted = [&] {
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly)) return QStringList();
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        f.close();
        QFile::remove(log);
        return lines;
    };
    const auto syncDone = [&] {
        return status() == "Synchronisiert." && !projects->refreshing(projects->at(0)->key) &&
               projects->at(0)->running() == model::Operation::None;
    };

    counted();
    uitest::button(row, "Synchronisieren")->click();
    TW_ASSERT_EVENTUALLY(syncDone());
    const QStringList nothing = counted();
    EXPECT_LE(nothing.size(), 5) << nothing.join('\n').toStdString();

    writeFile(folder() + "/neu.txt", "neu\n");
    uitest::button(row, "Synchronisieren")->click();
    QDialog* dialog = commitDialog();
    ASSERT_TRUE(dialog);
    dialog->findChild<QPlainTextEdit*>("commitMessage")->setPlainText("neu");
    uitest::button(dialog, "Committen & Hochladen")->click();
    TW_ASSERT_EVENTUALLY(syncDone());
    const QStringList oneFile = counted();
    // The check right before the upload reads what goes up, the app's own commit included
    // (names, added lines, sizes): three runs more than plain git's seven.
    EXPECT_LE(oneFile.size(), 11) << oneFile.join('\n').toStdString();
    EXPECT_EQ(stateLine(row), "Aktuell");
    RecordProperty("git_processes_nothing_to_do", static_cast<int>(nothing.size()));
    RecordProperty("git_processes_one_new_file", static_cast<int>(oneFile.size()));
    std::printf("git processes: nothing to do %d, one new file %d\n",
                static_cast<int>(nothing.size()), static_cast<int>(oneFile.size()));
}
