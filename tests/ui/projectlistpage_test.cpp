#include "projectrowfixture.h"

// The list page around the rows: a reload, a sign-out or a new root folder while jobs run.
namespace rowtest {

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

}  // namespace rowtest
