/*
 * Opens the commit dialog on changes that real git commands made in a temporary repository, and
 * checks what it offers and what it hands back. The fixture creates a repository with one commit;
 * a test then writes files and calls open(), which reads the git status and finds the dialog's
 * widgets. From there the test works on the list model and the buttons, and the dialog's callback
 * stores the result in the fixture. The order matters: files written after open() are not in the
 * status the dialog was given.
 */
#include <filesystem>
#include <fstream>
#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTreeView>

#include "base/process.h"
#include "ui/changelist.h"
#include "ui/commitdialog.h"
#include "uitest.h"

namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// The commit dialog over real git status entries of a working copy.
class CommitDialogTest : public uitest::ScreenTest {
  protected:
    // The variables are set before the first git command, so that the repository and its commits
    // depend neither on the user's git configuration nor on a configured identity.
    void SetUp() override {
        ScreenTest::SetUp();
        wc = dir.path().toStdString() + "/wc";
        const std::pair<const char*, QString> vars[] = {
            {"HOME", dir.path() + "/home"}, {"GIT_CONFIG_NOSYSTEM", "1"},
            {"GIT_AUTHOR_NAME", "T"},       {"GIT_AUTHOR_EMAIL", "t@example.invalid"},
            {"GIT_COMMITTER_NAME", "T"},    {"GIT_COMMITTER_EMAIL", "t@example.invalid"},
        };
        for (const auto& [name, value] : vars) {
            // Kept in the fixture because a local object would be destroyed at the end of each
            // pass, before git runs.
            env.push_back(std::make_unique<testenv::ScopedEnv>(name, value.toUtf8()));
        }
        git({"init", "-q", "-b", "main", wc});
        write("README", "hallo\n");
        git({"-C", wc, "add", "README"});
        git({"-C", wc, "commit", "-q", "-m", "start"});
    }
    void git(const std::vector<std::string>& args) {
        const auto out = base::run(base::Context::background(), {"git", args, {}, {}, {}});
        // A failed ASSERT leaves only this helper; the calling test goes on, with the failure
        // recorded.
        ASSERT_FALSE(out.error) << out.output;
    }
    void write(const std::string& file, const std::string& text) {
        const auto full = std::filesystem::path(wc) / file;
        // Lets a test write straight into a subfolder, as with "node_modules/p0.js".
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << text;
    }
    // Opens the dialog over the working copy's changes and waits for its list.
    void open() {
        auto status = gitclone::ReadStatus(base::Context::background(), wc);
        ASSERT_TRUE(status.ok());
        window->show();
        // The call returns while the dialog is still open, which is why it can be looked up right
        // after; the answer arrives later through the callback.
        ui::askCommit(window.get(), wc, status->entries,
                      [this](const ui::CommitAnswer& a) { answer = a; });
        dialog = window->findChild<QDialog*>(QStringLiteral("commitDialog"));
        ASSERT_TRUE(dialog);
        view = dialog->findChild<QTreeView*>(QStringLiteral("commitChanges"));
        // The rows come after the dialog itself, so a test may look for one only once this wait is
        // over.
        ASSERT_TRUE(testenv::waitUntil([&] { return view->model()->rowCount() > 0; }));
    }
    // Finds a line by its text in column 0 and gives -1 if there is none. Call it anew after the
    // list has changed, as a row number may then be out of date.
    int row(const QString& text) {
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            if (view->model()->index(r, 0).data().toString() == text) return r;
        }
        return -1;
    }
    // A line as assistive technology gets it: found by its text, with its check state.
    std::optional<bool> announcedChecked(const QString& text) {
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
        for (int i = 0; i < table->childCount(); ++i) {
            QAccessibleInterface* cell = table->child(i);
            if (cell && cell->text(QAccessible::Name) == text) return cell->state().checked;
        }
        // No value means the line was not found, so a check for false fails on a missing line
        // instead of taking it for an unticked one.
        return std::nullopt;
    }
    void type(const QString& text) {
        dialog->findChild<QPlainTextEdit*>(QStringLiteral("commitMessage"))->setPlainText(text);
    }
    // The button's caption changes with the ticked files, so it is looked up under both captions
    // at each call; null if neither is there.
    QPushButton* confirm() {
        for (const char* t : {"Committen & Hochladen", "Ohne Commit synchronisieren"}) {
            if (auto* b = uitest::button(dialog, QString::fromUtf8(t))) return b;
        }
        return nullptr;
    }

    std::string wc;
    std::vector<std::unique_ptr<testenv::ScopedEnv>> env;
    QDialog* dialog = nullptr;
    QTreeView* view = nullptr;
    // Empty until the dialog calls back, so tests check that it is set before reading it.
    std::optional<ui::CommitAnswer> answer;
};

TEST_F(CommitDialogTest, ListsTheChangesAndCommitsOnlyTheCheckedOnes) {
    write(".env", "OPENAI_API_KEY=sk-proj-abcdefghijklmnopqrstuvwx\n");
    write("index.html", "<b>Hallo</b>\n");
    write("README", "geändert\n");
    for (int i = 0; i < 5; ++i) write("node_modules/p" + std::to_string(i) + ".js", "x\n");
    open();

    // Four rows for eight changed files: .env, index.html and README singly, and the five files in
    // node_modules folded into one.
    EXPECT_EQ(view->model()->rowCount(), 4);
    const int env = row(".env");
    ASSERT_GE(env, 0);
    EXPECT_EQ(view->model()->index(env, 1).data().toString(), "neu");
    EXPECT_EQ(view->model()->index(env, ui::ChangeList::NoteColumn).data().toString(),
              "Sieht nach einem Geheimnis aus (z. B. API-Schlüssel) – wird nur hochgeladen, wenn "
              "du es auswählst.");
    EXPECT_EQ(view->model()->index(row("README"), 1).data().toString(), "geändert");
    // The suspected secret and the node_modules folder start unticked, while an ordinary new file
    // starts ticked.
    EXPECT_EQ(announcedChecked(".env"), false);
    EXPECT_EQ(announcedChecked("node_modules/ (5 Dateien)"), false);
    EXPECT_EQ(announcedChecked("index.html"), true);

    // Nothing typed: the confirm button waits for a message.
    EXPECT_FALSE(confirm()->isEnabled());
    type("Erste Seite");
    ASSERT_TRUE(confirm()->isEnabled());
    EXPECT_EQ(uitest::drawnText(confirm()), "Committen & Hochladen");
    confirm()->click();
    ASSERT_TRUE(answer && answer->confirmed);
    EXPECT_EQ(answer->request.message, "Erste Seite");
    EXPECT_THAT(answer->request.paths, UnorderedElementsAre("index.html", "README"));
    // Leaving a file unticked keeps it out of this commit but does not put it on the ignore list.
    EXPECT_TRUE(answer->request.ignore.empty());
}

// With .env as the only change nothing is ticked, so there is nothing to commit: no message is
// needed and the button offers a plain synchronisation.
TEST_F(CommitDialogTest, EverythingHeldBackSynchronisesWithoutCommit) {
    write(".env", "KEY=1\n");
    open();
    ASSERT_TRUE(testenv::waitUntil([&] { return confirm() && confirm()->isEnabled(); }));
    EXPECT_EQ(uitest::drawnText(confirm()), "Ohne Commit synchronisieren");

    // Checking the secret asks for a message again.
    view->model()->setData(view->model()->index(row(".env"), 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(uitest::drawnText(confirm()), "Committen & Hochladen");
    EXPECT_FALSE(confirm()->isEnabled());
    // Unticking brings back the state without a commit, so the click goes through with no message
    // typed.
    view->model()->setData(view->model()->index(row(".env"), 0), Qt::Unchecked, Qt::CheckStateRole);
    confirm()->click();
    ASSERT_TRUE(answer && answer->confirmed);
    EXPECT_TRUE(answer->request.paths.empty());
    EXPECT_TRUE(answer->request.ignore.empty());
}

TEST_F(CommitDialogTest, AlwaysIgnoreAddsGitignoreAndAsksFirstForATrackedFile) {
    write("prod.pem", "x\n");
    // Committing prod.pem first makes it a tracked file with a change, in contrast to .env, which
    // git does not know yet.
    git({"-C", wc, "add", "prod.pem"});
    git({"-C", wc, "commit", "-q", "-m", "key"});
    write("prod.pem", "y\n");
    write(".env", "KEY=1\n");
    open();

    // The untracked secret: at once.
    const auto ignoreButtons = [&] {
        std::vector<QPushButton*> found;
        for (auto* b : view->findChildren<QPushButton*>()) {
            // Buttons already used up are disabled or gone, so the count tells how many files can
            // still be ignored.
            if (b->text() == "Immer ignorieren" && b->isEnabled()) found.push_back(b);
        }
        return found;
    };
    ASSERT_EQ(ignoreButtons().size(), 2u);
    for (auto* b : ignoreButtons()) {
        // The buttons share one caption; the accessible description holds the path that tells them
        // apart.
        if (b->accessibleDescription() == ".env") b->click();
    }
    EXPECT_EQ(view->model()->index(row(".env"), ui::ChangeList::NoteColumn).data().toString(),
              "Wird ignoriert (.gitignore)");
    // Ignoring .env changes .gitignore, which now has a ticked row of its own.
    EXPECT_EQ(announcedChecked(".gitignore"), true);

    // The tracked one asks; "Zurück" changes nothing.
    auto question = [&] { return dialog->findChild<QMessageBox*>(); };
    // Only the button for prod.pem is left by now, so front() is the tracked file.
    ignoreButtons().front()->click();
    ASSERT_TRUE(testenv::waitUntil([&] { return question() != nullptr; }));
    uitest::button(question(), "Zurück")->click();
    ASSERT_TRUE(testenv::waitUntil([&] { return question() == nullptr; }));
    EXPECT_EQ(ignoreButtons().size(), 1u);
    ignoreButtons().front()->click();
    ASSERT_TRUE(testenv::waitUntil([&] { return question() != nullptr; }));
    uitest::button(question(), "Entfernen und ignorieren")->click();
    EXPECT_TRUE(ignoreButtons().empty());

    // The ticked .gitignore makes this a real commit, so a message is needed.
    type("Aufräumen");
    confirm()->click();
    ASSERT_TRUE(answer && answer->confirmed);
    EXPECT_THAT(answer->request.ignore, UnorderedElementsAre(".env", "prod.pem"));
    // Only prod.pem has to be taken out of git's index; .env was never in it.
    EXPECT_THAT(answer->request.untrack, ElementsAre("prod.pem"));
    // The .gitignore line the dialog added is ticked, so it is asked for like any other path.
    EXPECT_THAT(answer->request.paths, ElementsAre(".gitignore"));
}

}  // namespace
