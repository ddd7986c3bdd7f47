#include <QDialog>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include "base/process.h"
#include "ui/projectrow.h"
#include "uitest.h"

using uitest::texts;
using uitest::visibleButtons;

namespace {

// Real git against a local bare repository; HOME points at a folder of the test's own, whose
// .gitconfig gives commits an author.
class ProjectRowTest : public uitest::ScreenTest {
  protected:
    std::unique_ptr<testenv::ScopedEnv> home;
    QString remote;
    QWidget* row = nullptr;

    void SetUp() override {
        uitest::ScreenTest::SetUp();
        QDir().mkpath(path("home"));
        home = std::make_unique<testenv::ScopedEnv>("HOME", path("home").toUtf8());
        QFile cfg(path("home/.gitconfig"));
        ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
        cfg.write(
            "[user]\n\tname = Test\n\temail = test@example.test\n[init]\n\tdefaultBranch = main\n");
        cfg.close();
        remote = path("remote.git");
        git({"init", "--bare", "-q", remote});
        const QString seed = path("seed");
        git({"clone", "-q", remote, seed});
        writeFile(seed + "/README.md", "Hallo\n");
        git({"add", "-A"}, seed);
        git({"commit", "-q", "-m", "Anfang"}, seed);
        git({"push", "-q", "origin", "HEAD:main"}, seed);
        prefs->setValue("root_dir", path("root"));
        QDir().mkpath(path("root"));
    }

    std::string git(const QStringList& args, const QString& cwd = {}) {
        base::Command cmd{"git", {}, cwd.toStdString(), {}, {}};
        for (const auto& a : args) cmd.args.push_back(a.toStdString());
        auto out = base::run(base::Context::background(), cmd);
        EXPECT_FALSE(out.error) << out.output;
        return out.output;
    }
    static void writeFile(const QString& file, const QByteArray& content) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

    void build(const std::string& slug = "demo") {
        tidewillowapi::Project p;
        p.Name = "Demo";
        p.Slug = slug;
        p.GitURL = "file://" + remote.toStdString();
        row = ui::newProjectRow(prefs.get(), window.get(), {}, p, services);
        row->setParent(window.get());
        window->layout()->addWidget(row);
        window->show();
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
    QDialog* commitDialog() {
        QDialog* d = nullptr;
        testenv::waitUntil([&] {
            d = window->findChild<QDialog*>("commitDialog");
            return d && d->isVisible();
        });
        return d;
    }
};

const QStringList kFolderButtons = {"Claude", "Codex", "Ordner öffnen", "Synchronisieren",
                                    "Terminal"};
const QString kConflict = QStringLiteral(
    "Git konnte deine lokalen Änderungen nicht automatisch mit den Änderungen aus dem Projekt "
    "online zusammenführen (Merge-Konflikt). Öffne ein Terminal in diesem Projekt (Button oben) "
    "und lass Codex oder Claude helfen, den Konflikt zu lösen. Klicke danach hier erneut auf "
    "„Synchronisieren“.");

TEST_F(ProjectRowTest, UnusableSlugsGetNoButtons) {
    for (const char* slug : {"", ".", "..", "a/b", "a\\b", "a b", "c:", "ä"}) {
        build(slug);
        EXPECT_TRUE(buttons().isEmpty()) << slug;
        EXPECT_TRUE(status().startsWith("Der Ordnername dieses Projekts")) << slug;
        delete row;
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
    const QString other = path("other");
    git({"clone", "-q", remote, other});
    writeFile(other + "/README.md", "von dort\n");
    git({"commit", "-q", "-am", "dort"}, other);
    git({"push", "-q", "origin", "main"}, other);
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

TEST_F(ProjectRowTest, MissingProgramsDisableTheirButtons) {
    QTemporaryDir bin;
    testenv::writeScript(bin.path(), "codex", "exit 0");
    {
        testenv::ScopedEnv noGit("PATH", bin.path().toUtf8());
        build();
        EXPECT_FALSE(uitest::button(row, "Klonen")->isEnabled());
        EXPECT_EQ(status(), "Git ist nicht installiert (siehe Systemprüfung).");
        delete row;
        QDir().mkpath(folder());
        build();
        EXPECT_EQ(status(), "");
        EXPECT_FALSE(uitest::button(row, "Synchronisieren")->isEnabled());
        EXPECT_TRUE(uitest::button(row, "Codex")->isEnabled());
        EXPECT_FALSE(uitest::button(row, "Claude")->isEnabled());
        EXPECT_TRUE(uitest::button(row, "Terminal")->isEnabled());
    }
}

}  // namespace
