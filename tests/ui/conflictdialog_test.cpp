/*
 * Takes a project row into a real merge conflict and works through the assistant that resolves it,
 * checking the local clone and the remote with git commands. makeConflict() sets up the two
 * diverging commits and synchronises, openAssistant() opens the dialog from the row, and the tests
 * press its buttons and wait for the status to change. They cover taking either side, marking a
 * file as resolved, aborting, resolving outside the dialog, and closing or signing out while git
 * is at work. Most steps run in the background, so their results are awaited rather than read at
 * once.
 */
#include "projectrowfixture.h"

// The conflict assistant, opened from a row whose synchronisation stopped at a conflict.
namespace rowtest {

class ConflictTest : public ProjectRowTest {
  protected:
    // A second clone that plays the online side; makeConflict() fills it, and a test can push
    // further commits from it later.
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
        // Pushed before the local commit is made and never fetched here, so the row's
        // synchronisation is the first to meet both changes.
        git({"push", "-q", "origin", "main"}, other);
        writeFile(folder() + "/" + file, "von hier\n");
        // "commit -a" takes in tracked files only, so the file must already be in the repository.
        git({"commit", "-q", "-am", "hier"}, folder());
        uitest::button(row, "Synchronisieren")->click();
        TW_ASSERT_EVENTUALLY(status() == kConflict);
        TW_ASSERT_EVENTUALLY(stateLine(row) == "Konflikt");
    }
    QDialog* openAssistant() {
        QPushButton* b = uitest::button(row, "Konflikt lösen…");
        // EXPECT instead of ASSERT, because ASSERT cannot be used in a function that returns a
        // value. The result may be null, so callers assert it themselves.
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
            // Hidden labels are left out, so a row that is no longer shown does not count as an
            // open conflict.
            if (l->isVisibleTo(d)) out << l->text();
        }
        return out;
    }
    // Reads from main in the remote, so it shows what was uploaded and not what lies in the local
    // folder.
    std::string remoteFile(const QString& file) { return git({"show", "main:" + file}, remote); }
    // Resolves the conflict with one side's button, finishes, and checks what was pushed.
    void resolveWithOneSide(const char* side, const std::string& expected) {
        makeConflict();
        QDialog* d = openAssistant();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), "Konflikt lösen");
        TW_ASSERT_EVENTUALLY(listedFiles(d) == QStringList{"README.md"});
        QPushButton* finish = uitest::button(d, "Abschließen und hochladen");
        // Finishing is barred as long as a file is unresolved.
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

// One side deleted the file and the other changed it, so there is no online text to take: taking
// the online version means deleting the file.
TEST_F(ConflictTest, DeletedOnlineTakesTheDeletion) {
    makeConflict("README.md", /*deleteOnline=*/true);
    QDialog* d = openAssistant();
    ASSERT_TRUE(d);
    TW_ASSERT_EVENTUALLY(listedFiles(d) == QStringList{"README.md"});
    uitest::button(d, "Online-Version übernehmen")->click();
    QPushButton* finish = uitest::button(d, "Abschließen und hochladen");
    TW_ASSERT_EVENTUALLY(finish->isEnabled());
    // The deletion reaches the folder when the side is chosen, before the merge is finished.
    EXPECT_FALSE(QFileInfo::exists(folder() + "/README.md"));
    finish->click();
    TW_ASSERT_EVENTUALLY(status() == "Synchronisiert.");
    // README.md was the only file, so the uploaded tree is empty.
    EXPECT_EQ(git({"-c", "core.quotePath=false", "ls-tree", "--name-only", "main"}, remote), "");
}

TEST_F(ConflictTest, AbortKeepsTheLocalCommit) {
    makeConflict();
    // Remembered to show later that aborting leads back to exactly this commit.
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
    // Set up before the click, because it has to answer the question the click brings up. The
    // question's text lands in asked, which also serves as the sign that it was shown.
    answerNextQuestion("Zurück", &asked);
    uitest::button(d, "Zusammenführen abbrechen")->click();
    TW_ASSERT_EVENTUALLY(!asked.isEmpty());
    EXPECT_EQ(asked.toStdString(),
              "Zusammenführen abbrechen? Diese Dateien werden auf den Stand vor dem "
              "Zusammenführen zurückgesetzt:\nneu.txt\nREADME.md");
    // The button comes back once the declined step is over; only then is the repository checked.
    TW_ASSERT_EVENTUALLY(uitest::button(d, "Zusammenführen abbrechen")->isEnabled());
    EXPECT_EQ(git({"diff", "--cached", "--name-only", "--", "neu.txt"}, folder()), "neu.txt\n");
    // Git keeps MERGE_HEAD while a merge is open, so the declined abort has left the merge as it
    // was.
    EXPECT_TRUE(QFileInfo::exists(folder() + "/.git/MERGE_HEAD"));

    answerNextQuestion("Verwerfen und abbrechen");
    uitest::button(d, "Zusammenführen abbrechen")->click();
    TW_ASSERT_EVENTUALLY(status() == "Zusammenführen abgebrochen. Deine Commits sind gespeichert.");
    EXPECT_EQ(git({"rev-parse", "HEAD"}, folder()), mine);
    EXPECT_FALSE(QFileInfo::exists(folder() + "/.git/MERGE_HEAD"));
    // "ls-files -u" lists unmerged entries; none may remain after the abort.
    EXPECT_EQ(git({"ls-files", "-u"}, folder()), "");
    // The histories have diverged again as before the synchronisation: one commit online, one
    // here.
    TW_EXPECT_EVENTUALLY(stateLine(row) ==
                         "1 neue Änderung(en) online · 1 Commit(s) noch nicht hochgeladen");
    EXPECT_FALSE(uitest::button(row, "Konflikt lösen…")->isVisible());
}

TEST_F(ConflictTest, MarkersAskBeforeMarkedAndBeforeUploaded) {
    makeConflict();
    // Compared twice below: unchanged after "Zurück", changed after the upload.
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
    // Declining leaves the file in the list of open conflicts.
    EXPECT_EQ(listedFiles(d), QStringList{"README.md"});

    // The confirming button in the question has the same caption as the step's button in the
    // dialog.
    answerNextQuestion("Als gelöst markieren");
    uitest::button(d, "Als gelöst markieren")->click();
    QPushButton* finish = uitest::button(d, "Abschließen und hochladen");
    TW_ASSERT_EVENTUALLY(listedFiles(d).isEmpty() && finish->isEnabled());

    // Without clearing it, the wait below would succeed at once on the text of the earlier
    // question.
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
    // Replaces the text git left at the conflict, which is what makes the assistant ask before
    // overwriting.
    writeFile(folder() + "/README.md", "von hier und dort\n");
    QString asked;
    answerNextQuestion("Zurück", &asked);
    uitest::button(d, "Online-Version übernehmen")->click();
    TW_ASSERT_EVENTUALLY(!asked.isEmpty()) << status().toStdString();
    EXPECT_TRUE(asked.startsWith("README.md wurde seit dem Konflikt bearbeitet."))
        << status().toStdString();
    TW_ASSERT_EVENTUALLY(uitest::button(d, "Online-Version übernehmen")->isEnabled());
    // After "Zurück" the edited text must still be there in full.
    EXPECT_EQ(GitFixtureRead(folder() + "/README.md"), "von hier und dort\n");

    answerNextQuestion("Überschreiben");
    uitest::button(d, "Online-Version übernehmen")->click();
    TW_EXPECT_EVENTUALLY(GitFixtureRead(folder() + "/README.md") == "von dort\n");
    TW_EXPECT_EVENTUALLY(listedFiles(d).isEmpty());
}

// "git add" outside the program already settles the conflict. The row's own button then asks for a
// commit message and concludes the merge, without the assistant.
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
    // Git runs the clean filter when it adds README.md, so each add takes a second. It is set up
    // after makeConflict(), whose commits are therefore not slowed.
    git({"config", "filter.slow.clean", "sleep 1; cat"}, folder());
    // The attribute goes into .git/info so that it does not appear as a change in the working
    // folder.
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
        // Counts the visible buttons with this caption. Without the check for exactly one, the
        // loop would also pass if the button were missing.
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
    // The refresh that follows the step must be over, so that the one seen below is the one
    // reload() starts.
    TW_ASSERT_EVENTUALLY(!projects->refreshing(projects->at(0)->key));

    // Something new online on another branch: the next state refresh has a pack to wait for.
    git({"commit", "-q", "--allow-empty", "-m", "anders"}, other);
    git({"push", "-q", "origin", "HEAD:refs/heads/anders"}, other);
    slowRemote(path("home"), remote, 2);
    reload();
    // Makes sure the press really falls into a running refresh; otherwise the test would prove
    // nothing.
    ASSERT_TRUE(projects->refreshing(projects->at(0)->key));
    finish->click();
    EXPECT_FALSE(finish->isEnabled());
    // The press counts as a running operation at once, although the state is still being read.
    EXPECT_EQ(projects->at(0)->running(), model::Operation::Resolve);
    TW_ASSERT_EVENTUALLY(status() == "Synchronisiert.");
    EXPECT_EQ(remoteFile("README.md"), "von hier\n");
    // The first commit, one from each side and the merge make four. The commit pushed to the other
    // branch is not among them.
    EXPECT_EQ(git({"rev-list", "--count", "main"}, remote), "4\n");
}

// A step of the assistant writes the index: closing the window waits for it, then closes; no
// lock is left and the merge can be finished afterwards.
TEST_F(ConflictTest, ClosingDuringAStepWaitsForItAndLeavesNoLock) {
    makeConflict();
    const QString adding = path("adding");
    // The filter creates the marker file before it sleeps, so once the file exists git is in the
    // middle of the add.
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
    // Choosing a side resolves the file but does not commit the merge, so MERGE_HEAD is still
    // there.
    EXPECT_TRUE(QFileInfo::exists(folder() + "/.git/MERGE_HEAD"));

    window->show();
    // The attribute still names the filter, so it is made a plain copy that no longer delays git.
    git({"config", "filter.slow.clean", "cat"}, folder());
    // The assistant is opened anew from the row; the pointer from before the close is not used
    // again.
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
    // With no refresh left running, the job that sign-out has to end is the upload.
    TW_ASSERT_EVENTUALLY(!projects->refreshing(projects->at(0)->key));
    const QString pushing = path("pushing");
    // The hook runs in the remote before the branch is updated. It reads its input to the end,
    // leaves a marker to show that the upload has arrived, and then holds it for 20 seconds.
    testenv::writeScript(remote + "/hooks", "pre-receive",
                         "cat >/dev/null; touch '" + pushing + "'; sleep 20");
    finish->click();
    TW_ASSERT_EVENTUALLY(QFileInfo::exists(pushing));
    QElapsedTimer waited;
    waited.start();
    session->signOut();
    TW_ASSERT_EVENTUALLY(visibleRows().empty());
    TW_ASSERT_EVENTUALLY(!projects->jobsRunning());
    // Five seconds are well short of the hook's 20, so the upload must have been cut off and not
    // waited out.
    EXPECT_LT(waited.elapsed(), 5000);
    EXPECT_TRUE(testenv::waitUntil([&] { return !window->findChild<QDialog*>("conflictDialog"); }));
    EXPECT_FALSE(QFileInfo::exists(folder() + "/.git/index.lock"));
    // The merge stays committed here, ready for the next upload.
    EXPECT_FALSE(QFileInfo::exists(folder() + "/.git/MERGE_HEAD"));
    // The merge commit was made before the upload began, so ending the upload does not lose the
    // resolution.
    EXPECT_EQ(git({"show", "HEAD:README.md"}, folder()), "von hier\n");
}

TEST_F(ConflictTest, AssistantOpensWithTheFixedPromptWhereTheTerminalRunsIt) {
    // A codex and a terminal that records its folder and words, first on the search path.
    const QString bin = path("bin");
    QDir().mkpath(bin);
    const QString codex = testenv::writeScript(bin, "codex", "exit 0");
    const QString received = path("received.txt");
    // The output is written to a temporary name and then renamed, so once received.txt exists it
    // is complete.
    testenv::writeScript(bin, "x-terminal-emulator",
                         "{ pwd; for a; do printf '%s\\n' \"$a\"; done; } > '" + received +
                             ".tmp'; mv '" + received + ".tmp' '" + received + "'");
    // The script folder comes first so that its programs are found before installed ones; the old
    // search path stays behind it because git and the shell are still needed.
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
    // One line for the folder, then one per argument: "-e", the path of codex and the prompt as a
    // single argument. The canonical path is used so that a symbolic link in the temporary path
    // makes no difference.
    EXPECT_EQ(f.readAll().toStdString(), QDir(folder()).canonicalPath().toStdString() + "\n-e\n" +
                                             codex.toStdString() + "\n" + ui::kConflictPrompt +
                                             "\n");
    EXPECT_TRUE(launcher::PassablePrompt(ui::kConflictPrompt));

    // A terminal program of the user's own choosing never receives a command.
    d->reject();
    // openAssistant() finds the dialog by name, so the old one must be gone or it could be
    // returned again.
    TW_ASSERT_EVENTUALLY(!window->findChild<QDialog*>("conflictDialog"));
    config::SetTerminalProgram(*prefs, "myterm");
    d = openAssistant();
    ASSERT_TRUE(d);
    // Waits until the dialog has its content, so that the buttons are not missing merely because
    // it is still loading.
    TW_ASSERT_EVENTUALLY(listedFiles(d) == QStringList{"README.md"});
    EXPECT_FALSE(uitest::button(d, "Mit Codex lösen")->isVisible());
    EXPECT_FALSE(uitest::button(d, "Mit Claude lösen")->isVisible());
}

}  // namespace rowtest
