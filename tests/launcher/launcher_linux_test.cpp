/*
 * Starts fake terminals through launcher::OpenTerminal and checks the working folder and arguments
 * that reach them, as well as the calls that must end in an error. The terminals are shell scripts
 * in a temporary folder that is the whole PATH, so a test decides which emulators and tools exist
 * by writing them there. A started script leaves its record in a file, which waitForReceived waits
 * for and reads. Launcher::Available is checked separately, with a PATH that also names the
 * current folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "launcher/launcher.h"
#include "support/testenv.h"
#include "ui/errortext.h"

namespace {

// Fake terminals in a temporary folder that is the whole PATH. Each records its working folder
// and its arguments, one a line, into received.txt.
class LauncherStart : public ::testing::Test {
  protected:
    // bin and work come before the members that are initialised from their paths. The order of
    // declaration is the order of construction.
    QTemporaryDir bin;
    QTemporaryDir work;
    QString received = QDir(work.path()).filePath("received.txt");
    testenv::ScopedEnv path{"PATH", bin.path().toUtf8()};

    // The script writes to a .tmp file and renames it when done, so received.txt never exists
    // half-written. mv needs its full path because PATH has only the fakes. Returns the script's
    // path.
    QString fakeTerminal(const QString& name) {
        return testenv::writeScript(bin.path(), name,
                                    "{ pwd; for a; do printf '%s\\n' \"$a\"; done; } > '" +
                                        received +
                                        ".tmp'; "
                                        "/bin/mv '" +
                                        received + ".tmp' '" + received + "'");
    }
    // The terminal runs on its own after OpenTerminal returns, hence the wait. If nothing arrives,
    // the expectation fails and the text is empty, so the test's comparison fails as well.
    std::string waitForReceived() {
        EXPECT_TRUE(testenv::waitUntil([&] { return QFile::exists(received); }));
        QFile f(received);
        f.open(QIODevice::ReadOnly);
        return f.readAll().toStdString();
    }
    // A project folder with characters a shell or terminal must not read.
    std::string projectDir() {
        const QString dir = QDir(work.path()).filePath("mein Projekt & 'ä' $HOME");
        QDir().mkpath(dir);
        // The folder must exist by now, as canonicalPath is empty for a missing one. Links are
        // resolved so that the text equals what pwd prints in the script.
        return QDir(dir).canonicalPath().toStdString();
    }
};

TEST_F(LauncherStart, EmptySettingOpensTheFirstEmulatorOnPathInTheFolder) {
    fakeTerminal("xterm");
    fakeTerminal("konsole");
    // The assistant runs by the full path found, never by a name the folder could answer.
    const QString codex = testenv::writeScript(bin.path(), "codex", "exit 0");
    const std::string dir = projectDir();
    const base::Error err = launcher::OpenTerminal(dir, "codex", "");
    ASSERT_FALSE(err) << err.message();
    // konsole wins although xterm was written first: the launcher's own order of emulators
    // decides. Konsole is also given the folder as --workdir, which xterm is not.
    EXPECT_EQ(waitForReceived(),
              dir + "\n--workdir\n" + dir + "\n-e\n" + codex.toStdString() + "\n");
}

TEST_F(LauncherStart, ToolPathFoundEarlierIsUsedAndAMissingToolIsAnError) {
    fakeTerminal("xterm");
    const std::string dir = projectDir();
    // A path that is handed in is used as it stands: no codex exists on this PATH, and the call
    // still succeeds.
    const base::Error err = launcher::OpenTerminal(dir, "codex", "", "/opt/codex/bin/codex");
    ASSERT_FALSE(err) << err.message();
    EXPECT_EQ(waitForReceived(), dir + "\n-e\n/opt/codex/bin/codex\n");

    EXPECT_EQ(ui::errorText(launcher::OpenTerminal(dir, "claude", "")),
              "Programm \"claude\" wurde im Suchpfad nicht gefunden");
    // An empty path counts as no path: the tool is searched for and reported missing just as
    // without the argument.
    EXPECT_EQ(ui::errorText(launcher::OpenTerminal(dir, "claude", "", "")),
              "Programm \"claude\" wurde im Suchpfad nicht gefunden");
}

TEST_F(LauncherStart, PromptReachesTheToolAsOneArgumentOrIsRefused) {
    fakeTerminal("xterm");
    const std::string dir = projectDir();
    // The prompt must arrive on a single line of the record: its spaces and comma do not split it
    // into several arguments.
    const std::string prompt = "L\xC3\xB6se den Konflikt mit git status, bitte.";
    const base::Error err = launcher::OpenTerminal(dir, "codex", "", "/opt/codex", prompt);
    ASSERT_FALSE(err) << err.message();
    EXPECT_EQ(waitForReceived(), dir + "\n-e\n/opt/codex\n" + prompt + "\n");

    // What a shell would read, a terminal that runs no command, or a prompt without a tool.
    const struct {
        const char *command, *program, *prompt;
    } refused[] = {
        {"codex", "", "a; rm -rf ~"},  {"codex", "", "a & calc"},    {"codex", "", "%PATH%"},
        {"codex", "", "a ^ b"},        {"codex", "", "\"x\""},       {"codex", "", "Hallo!"},
        {"codex", "", "zwei\nZeilen"}, {"codex", "myterm", "Hallo"}, {"", "", "Hallo"},
    };
    // The tool's path is given in each case, so a missing tool cannot be what causes the error.
    for (const auto& c : refused) {
        EXPECT_TRUE(launcher::OpenTerminal(dir, c.command, c.program, "/opt/codex", c.prompt))
            << c.prompt << " / " << c.program;
    }
}

TEST_F(LauncherStart, NamedProgramIsStartedInTheFolderWithoutTheCommand) {
    testenv::writeScript(bin.path(), "claude", "exit 0");
    const QString program = fakeTerminal("myterm");
    const std::string dir = projectDir();
    const base::Error err = launcher::OpenTerminal(dir, "claude", program.toStdString());
    ASSERT_FALSE(err) << err.message();
    // Only the folder is recorded: a program named in the settings gets no arguments, although
    // claude could be found on PATH.
    EXPECT_EQ(waitForReceived(), dir + "\n");
}

TEST_F(LauncherStart, ErrorWhenNothingCanBeStarted) {
    EXPECT_EQ(ui::errorText(launcher::OpenTerminal(projectDir(), "", "")),
              "kein Terminalprogramm im Suchpfad gefunden");
    EXPECT_TRUE(launcher::OpenTerminal(projectDir(), "", "nosuchterm"));
}

TEST_F(LauncherStart, AvailableLooksOnPathOnly) {
    // Only puts an executable named codex on PATH; it is never started.
    fakeTerminal("codex");
    QTemporaryDir cwd;
    testenv::writeScript(cwd.path(), "claude", "exit 0");
    const QString old = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    // Besides the bin folder this PATH has "." and, after the last colon, an empty entry, which a
    // shell also takes for the current folder. Neither may lead to the claude lying there.
    testenv::ScopedEnv relative("PATH", (bin.path() + ":.:").toUtf8());
    const bool codex = launcher::Available("codex");
    const bool claude = launcher::Available("claude");
    // Goes back before the results are judged, so the process no longer stands in the temporary
    // folder when that is removed.
    QDir::setCurrent(old);
    EXPECT_TRUE(codex);
    EXPECT_FALSE(claude);
    EXPECT_FALSE(launcher::Available(""));
}

}  // namespace
