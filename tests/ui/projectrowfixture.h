#pragma once

// The project row's screen tests share this fixture: the row, the list page and the conflict
// assistant, each in a file of its own.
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

namespace rowtest {

using uitest::texts;
using uitest::visibleButtons;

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

inline std::string GitFixtureRead(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

// Clicks the button named `text` of the next question box once it is shown, from a timer (the
// box runs an event loop of its own); its text goes to *asked.
inline void answerNextQuestion(const QString& text, QString* asked = nullptr) {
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

// The remote answers slowly: every pack it sends waits first (git runs this in place of
// pack-objects, with the real command appended), every push waits in a hook.
inline QString stateLine(QWidget* r) {
    QLabel* l = uitest::label(r, "projectState");
    return l && l->isVisibleTo(r) ? l->text() : QString();
}

inline void slowRemote(const QString& home, const QString& remote, int seconds) {
    QFile cfg(home + "/.gitconfig");
    ASSERT_TRUE(cfg.open(QIODevice::Append));
    cfg.write("[uploadpack]\n\tpackObjectsHook = sleep " + QByteArray::number(seconds) + " &&\n");
    cfg.close();
    testenv::writeScript(remote + "/hooks", "pre-receive",
                         "cat >/dev/null; sleep " + QString::number(seconds));
}

// A cloned project one commit behind, whose remote notes in a file when it starts to send and
// then takes `seconds`: presses "Synchronisieren" and returns that file's path once the sync's
// fetch is sending (empty when it never did).
inline QString ProjectRowTest::syncUntilTheRemoteSends(int seconds) {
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

}  // namespace rowtest
