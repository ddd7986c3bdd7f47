/*
 * Opens terminals through the settings tab, a project row and the launcher, and checks where the
 * started program runs and which arguments reach it. Each test first prepares the environment,
 * with the report path in TW_PROBE_OUT, then triggers the start and polls for the report file,
 * since the program runs as a separate process. Folder names full of characters special to cmd
 * make a quoting mistake show up as a wrong folder, a split argument or no report.
 */
#include <gtest/gtest.h>

#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "base/process.h"
#include "base/wide_win.h"
#include "config/config.h"
#include "launcher/launcher.h"
#include "support/testenv.h"
#include "support/widgetfind.h"
#include "tidewillowapi/project.h"
#include "ui/conflictdialog.h"
#include "ui/projectrow.h"
#include "ui/services.h"
#include "ui/tabs.h"
#include "win/wintestsupport.h"
#include "winapp/winapptest.h"

// Terminals opened from the screens: the command lines go through the real process start and
// cmd's "start" to a stand-in terminal program, which reports the folder it runs in and the
// command line it got.
namespace {

// args[0] is the program itself, so a start without arguments has size one.
struct Started {
    std::string folder;
    std::vector<std::string> args;  // the command line as CommandLineToArgvW reads it
};

// Waits for the stand-in's report (it appears whole).
std::optional<Started> waitForStart(const QString& reportFile) {
    std::optional<std::string> report;
    // The assignment inside the condition keeps the text of the successful read for the parsing
    // below; after 30 seconds without a file the report stays empty.
    testenv::waitUntil([&] { return bool(report = winapptest::readFile(reportFile)); }, 30000);
    if (!report) return std::nullopt;
    const auto lineEnd = report->find('\n');
    Started s{report->substr(0, lineEnd), {}};
    // The second line, without its newline. For "C:\p", newline, "w.exe a", newline, lineEnd is 4
    // and the next newline is at 12, so 12 - 4 - 1 = 7 characters are taken from position 5.
    const std::string commandLine =
        report->substr(lineEnd + 1, report->find('\n', lineEnd + 1) - lineEnd - 1);
    int n = 0;
    wchar_t** argv = CommandLineToArgvW(base::toWide(commandLine).c_str(), &n);
    for (int i = 0; i < n; ++i) s.args.push_back(base::toUtf8(argv[i]));
    // The array and its strings are one block owned by the caller, freed only after each argument
    // has been copied.
    LocalFree(argv);
    return s;
}

class TerminalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        prefs.reset(config::OpenPreferences(nullptr));
        prefs->clear();
        report =
            QDir::toNativeSeparators(QDir(dir.path()).filePath(QStringLiteral("gestartet.txt")));
    }
    void TearDown() override {
        prefs->clear();
        prefs->sync();
    }

    // A "codex.cmd" first on PATH that starts the stand-in with `arguments` (batch syntax), and
    // the stand-in's report file set; both last until the test ends.
    void putCodexOnPath(const QByteArray& arguments) {
        const QString bin = QDir(dir.path()).filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        QFile script(QDir(bin).filePath(QStringLiteral("codex.cmd")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QByteArray("@\"") + winapptest::childProgram().toLocal8Bit() + "\" " +
                     arguments + "\r\n@exit\r\n");
        script.close();
        const wchar_t* inherited = _wgetenv(L"PATH");
        // The bin folder goes in front so that a codex installed on the machine is not found
        // first; the rest of PATH stays usable.
        const std::wstring path =
            QDir::toNativeSeparators(bin).toStdWString() + L";" + (inherited ? inherited : L"");
        env.push_back(std::make_unique<wintest::ScopedEnv>(L"PATH", path));
        env.push_back(std::make_unique<wintest::ScopedEnv>(L"TW_PROBE_OUT", report.toStdWString()));
    }

    QTemporaryDir dir;
    std::unique_ptr<QSettings> prefs;
    QString report;
    // Declared after dir and therefore destroyed before it: the overrides are gone before the
    // temporary folder they point into is deleted.
    std::vector<std::unique_ptr<wintest::ScopedEnv>> env;
    const ui::Services services = ui::defaultServices("http://127.0.0.1:9");
};

TEST_F(TerminalTest, SettingsTestOpensTheChosenProgramInTheProfileFolder) {
    const QString home = winapptest::trickyFolder(dir, QStringLiteral("Profil"));
    wintest::ScopedEnv profile(L"USERPROFILE", home.toStdWString());
    // Set before the click, because a process gets its copy of the environment when it is started.
    wintest::ScopedEnv out(L"TW_PROBE_OUT", report.toStdWString());
    // A program path with a blank and an "&" in it, as typed into the settings.
    const QString program =
        QDir::toNativeSeparators(QDir(winapptest::trickyFolder(dir, QStringLiteral("Programme")))
                                     .filePath(QStringLiteral("mein terminal.exe")));
    ASSERT_TRUE(QFile::copy(winapptest::childProgram(), program));

    std::unique_ptr<QWidget> tab(ui::newSettingsTab(prefs.get(), nullptr, services));
    tab->show();
    tab->findChild<QLineEdit*>(QStringLiteral("terminalEntry"))->setText(program);
    testenv::button(tab.get(), QStringLiteral("Testen"))->click();

    const auto started = waitForStart(report);
    ASSERT_TRUE(started) << testenv::label(tab.get(), "settingsStatus")->text().toStdString();
    EXPECT_EQ(started->folder, home.toStdString());
    // Exactly one argument: the blanks and the "&" in the path neither split it nor added
    // anything.
    EXPECT_EQ(started->args, std::vector<std::string>{program.toStdString()});
}

TEST_F(TerminalTest, CodexOpensInTheProjectFolderThroughCmd) {
    // "codex" is a batch file on PATH, as npm installs it; it starts the stand-in, which
    // reports the folder the new cmd window runs in.
    putCodexOnPath("");
    const QString root = winapptest::trickyFolder(dir, QStringLiteral("Projekte"));
    config::SetRootDir(*prefs, root);
    QDir(root).mkdir(QStringLiteral("vokabeltrainer"));
    tidewillowapi::Project project;
    project.Name = "Vokabeltrainer";
    project.Slug = "vokabeltrainer";
    project.GitURL = "https://git.invalid/vokabeltrainer.git";
    model::Session session(services.apiBaseURL, services.open);
    model::ProjectList list(&session, prefs.get());
    model::ProjectRecord record;
    record.project = project;
    record.folder = QDir::toNativeSeparators(QDir(root).filePath(QStringLiteral("vokabeltrainer")))
                        .toStdString();
    record.state = model::ProjectState::Cloned;
    model::ToolPaths tools;
    // Looked up only after putCodexOnPath has changed PATH, so this is the batch file from the
    // temporary folder.
    tools.codex = base::lookPath("codex").value_or("");
    // Declared after session and list, so it is destroyed first and takes the row, its child
    // through the layout, with it while both still exist.
    QWidget window;
    window.setLayout(new QVBoxLayout);
    auto* row = new ui::ProjectRow(&list, prefs.get(), services, record);
    row->render(record, tools);
    window.layout()->addWidget(row);
    window.show();

    QPushButton* codex = testenv::button(row, QStringLiteral("Codex"));
    ASSERT_NE(codex, nullptr);
    ASSERT_TRUE(codex->isEnabled());
    codex->click();

    const auto started = waitForStart(report);
    ASSERT_TRUE(started) << testenv::label(row, "projectStatus")->text().toStdString();
    EXPECT_EQ(started->folder,
              QDir::toNativeSeparators(QDir(root).filePath(QStringLiteral("vokabeltrainer")))
                  .toStdString());
}

TEST_F(TerminalTest, AssistantGetsTheConflictPromptAsOneArgumentThroughCmd) {
    putCodexOnPath("%*");
    const QString folder = winapptest::trickyFolder(dir, QStringLiteral("Projekt"));
    const auto codex = base::lookPath("codex");
    ASSERT_TRUE(codex);
    const base::Error err = launcher::OpenTerminal(QDir::toNativeSeparators(folder).toStdString(),
                                                   "codex", "", *codex, ui::kConflictPrompt);
    ASSERT_FALSE(err) << err.message();

    const auto started = waitForStart(report);
    ASSERT_TRUE(started);
    // The program and the prompt. Every blank in the prompt that lost its quoting on the way
    // through cmd and the batch file would raise this count.
    ASSERT_EQ(started->args.size(), 2u);
    EXPECT_EQ(started->args[1], ui::kConflictPrompt);
}

}  // namespace
