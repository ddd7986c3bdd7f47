/*
 * Exercises the settings tab on a real window: the root folder, the terminal program and the line
 * with the version. Each test prepares the preferences it needs, calls build(), acts through
 * buttons or keys and then compares the status line, the entries and the stored values. The folder
 * dialog is replaced by chosenFolder, which has to be set before the button is clicked. No account
 * or keyring is involved, and most effects are checked directly after the action.
 */
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

#include "ui/aboutline.h"
#include "ui/tabs.h"
#include "uitest.h"

namespace {

class SettingsTabTest : public uitest::ScreenTest {
  protected:
    // Null until build(); the window becomes its parent there, and the helpers below search inside
    // it.
    QWidget* tab = nullptr;
    // Preferences and environment variables a test relies on are set before this call, so that the
    // tab already sees them when it is created.
    void build() {
        tab = ui::newSettingsTab(prefs.get(), window.get(), services);
        tab->setParent(window.get());
        window->layout()->addWidget(tab);
        window->show();
    }
    QString status() { return uitest::label(tab, "settingsStatus")->text(); }
    QLineEdit* rootEntry() { return tab->findChild<QLineEdit*>("rootDirEntry"); }
    QLineEdit* terminalEntry() { return tab->findChild<QLineEdit*>("terminalEntry"); }
};

TEST_F(SettingsTabTest, ShowsStoredValuesWithoutWritingThem) {
    prefs->setValue("root_dir", path("wurzel"));
    build();
    EXPECT_EQ(rootEntry()->text(), path("wurzel"));
    EXPECT_FALSE(rootEntry()->isEnabled());  // changed only through the dialog
    EXPECT_EQ(terminalEntry()->text(), "");
    EXPECT_EQ(terminalEntry()->placeholderText(), "Systemstandard");
    // Showing the empty default must not store it, so the key stays absent.
    EXPECT_FALSE(prefs->contains("terminal_program"));
}

TEST_F(SettingsTabTest, ChosenFolderIsCreatedAndStored) {
    build();
    *chosenFolder = "";  // cancelled: nothing happens
    uitest::button(tab, "Ordner wählen…")->click();
    EXPECT_EQ(status(), "");
    EXPECT_FALSE(prefs->contains("root_dir"));

    *chosenFolder = path("neu/tiefer");
    // Neither "neu" nor "tiefer" exists yet, so the missing parent has to be created as well.
    uitest::button(tab, "Ordner wählen…")->click();
    EXPECT_EQ(status(), "Gespeichert.");
    EXPECT_TRUE(QFileInfo(path("neu/tiefer")).isDir());
    EXPECT_EQ(prefs->value("root_dir").toString(), path("neu/tiefer"));
    EXPECT_EQ(rootEntry()->text(), path("neu/tiefer"));
}

// A root folder inside Dropbox's folder (where it exists) or OneDrive's is warned about, with
// the reason; one outside is not.
TEST_F(SettingsTabTest, WarnsAboutARootFolderASyncServiceMirrors) {
    // HOME points at the test's folder, so the Dropbox folder created below is the one found,
    // whatever the machine has.
    testenv::ScopedEnv home("HOME", dir.path().toUtf8());
    testenv::ScopedEnv oneDrive("OneDrive", path("Firma").toUtf8());
    QDir().mkpath(path("Dropbox"));
    // Stored before build(): the warning must show for an existing setting, without a new choice.
    prefs->setValue("root_dir", path("Dropbox/tidewillow"));
    build();
    QLabel* warning = uitest::label(tab, "rootWarning");
    EXPECT_TRUE(warning->isVisibleTo(tab));
    EXPECT_TRUE(warning->text().startsWith(
        "Dieser Ordner scheint von Dropbox synchronisiert zu werden. Ein solcher Dienst "
        "beschädigt die Git-Daten der Projekte (.git)"))
        << warning->text().toStdString();

    *chosenFolder = path("eigen");
    // The warning is worked out anew after a choice: it goes for a folder outside and returns for
    // one below the OneDrive path.
    uitest::button(tab, "Ordner wählen…")->click();
    EXPECT_FALSE(warning->isVisibleTo(tab));
    *chosenFolder = path("Firma/Projekte");
    uitest::button(tab, "Ordner wählen…")->click();
    EXPECT_TRUE(warning->isVisibleTo(tab));
    EXPECT_TRUE(warning->text().contains("von OneDrive synchronisiert"));
}

TEST_F(SettingsTabTest, FolderThatCannotBeCreatedStoresNothing) {
    // A regular file stands where a parent folder would be needed, so creating "datei/unter" fails
    // regardless of the user's permissions.
    QFile blocker(path("datei"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    prefs->setValue("root_dir", path("alt"));
    build();
    *chosenFolder = path("datei/unter");
    uitest::button(tab, "Ordner wählen…")->click();
    EXPECT_TRUE(status().startsWith("Ordner konnte nicht angelegt werden: "))
        << status().toStdString();
    // The old root stays both in the preferences and in the entry, so the two never disagree after
    // a failure.
    EXPECT_EQ(prefs->value("root_dir").toString(), path("alt"));
    EXPECT_EQ(rootEntry()->text(), path("alt"));
}

TEST_F(SettingsTabTest, TypingStoresEveryKeystrokeAndResetEmpties) {
    build();
    QTest::keyClick(terminalEntry(), Qt::Key_W);
    EXPECT_EQ(prefs->value("terminal_program").toString(), "w");
    // The trailing space must be stored as typed; trimming while someone types would get in the
    // way of a command with arguments.
    QTest::keyClicks(terminalEntry(), "t ");
    EXPECT_EQ(prefs->value("terminal_program").toString(), "wt ");
    // Storing by keystroke stays quiet, whereas the reset below reports that it saved.
    EXPECT_EQ(status(), "");
    uitest::button(tab, "Zurücksetzen")->click();
    EXPECT_EQ(terminalEntry()->text(), "");
    EXPECT_EQ(prefs->value("terminal_program").toString(), "");
    EXPECT_EQ(status(), "Gespeichert.");
}

TEST_F(SettingsTabTest, TestenStartsTheChosenTerminalInTheHomeFolder) {
    QTemporaryDir bin;
    const QString record = path("terminal-ran");
    testenv::writeScript(bin.path(), "mein-terminal", "pwd > '" + record + "'");
    // The script's folder comes first; the system folders stay on the path for the tools it needs.
    testenv::ScopedEnv pathEnv("PATH", (bin.path() + ":/usr/bin:/bin").toUtf8());
    testenv::ScopedEnv home("HOME", dir.path().toUtf8());
    build();
    terminalEntry()->setText("mein-terminal");
    uitest::button(tab, "Testen")->click();
    EXPECT_EQ(status(), "Terminal geöffnet.");
    // The shell creates the file before pwd writes to it, so existence alone could let the test
    // read an empty file.
    TW_ASSERT_EVENTUALLY(QFile::exists(record) && QFileInfo(record).size() > 0);
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The temporary folder may be reached through a symbolic link, so the canonical path is
    // compared; trimming drops pwd's newline.
    EXPECT_EQ(QString::fromUtf8(f.readAll()).trimmed(), QDir(dir.path()).canonicalPath());

    terminalEntry()->setText("gibt-es-nicht");
    uitest::button(tab, "Testen")->click();
    EXPECT_TRUE(status().startsWith("Terminal konnte nicht geöffnet werden: "))
        << status().toStdString();
}

// The one line with the version: its link opens the licence folder; without one it is plain text.
TEST_F(SettingsTabTest, AboutLineNamesTheVersionAndOpensTheLicences) {
    build();
    auto* line = tab->findChild<QLabel*>("aboutLine");
    ASSERT_NE(line, nullptr);
    // Turns the label's text into what a reader sees, so the check holds with or without link
    // markup.
    QTextDocument shown;
    shown.setHtml(line->text());
    EXPECT_EQ(shown.toPlainText(), "tidewillow 1.0.0 · Lizenzen");
    // The build tree has no installed documentation folder (the installed package's is checked
    // by scripts/test-linux-package): the line is plain text.
    EXPECT_EQ(ui::licensesFolder(), QString());
    EXPECT_EQ(line->textFormat(), Qt::PlainText);
    EXPECT_EQ(line->text(), "tidewillow 1.0.0 · Lizenzen");

    // Created without a parent, so the test owns it. Passing a folder gives the linked form that
    // the build tree cannot show.
    std::unique_ptr<QLabel> linked(ui::newAboutLine(services, "/usr/share/doc/tidewillow"));
    shown.setHtml(linked->text());
    EXPECT_EQ(shown.toPlainText(), "tidewillow 1.0.0 · Lizenzen");
    EXPECT_EQ(linked->accessibleName(), "tidewillow 1.0.0 · Lizenzen");
    // Emits the signal directly, which spares finding the link's position for a mouse click.
    emit linked->linkActivated(QStringLiteral("licenses"));
    EXPECT_EQ(openedTargets(), std::vector<std::string>{"/usr/share/doc/tidewillow"});
}

}  // namespace
