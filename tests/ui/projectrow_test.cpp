#include "projectrowfixture.h"

// A project's row: clone, synchronise, cancel, its state line, and the rules of its jobs
// (whose folder, how git ends, locks, the git processes a synchronisation costs).
namespace rowtest {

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

// --- The rules of project jobs: whose folder, how git ends, locks, root folder, cost ---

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

}  // namespace rowtest
