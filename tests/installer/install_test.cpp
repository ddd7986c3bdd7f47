/*
 * Runs installer::Install against a fake winget, a shell script in a temporary folder that is the
 * whole PATH, and compares the arguments it received, the outcome and the cleaned output. The
 * parts that need no process are tested directly: the package table, the mapping of exit codes to
 * outcomes and the cleaning of raw console output. A test writes its script with fakeWinget before
 * it calls Install and reads the arguments back with recorded.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/context.h"
#include "installer/installer.h"
#include "support/testenv.h"
#include "systemcheck/tooltable.h"

using namespace std::chrono_literals;
using base::Context;
using installer::Outcome;

namespace {

// A fake winget in a temporary folder that is the whole PATH; it records its arguments, one a
// line, and calls other programs by full path only.
class InstallerRun : public ::testing::Test {
  protected:
    // Must stay the first member: record and path are initialised from bin.path(), and members are
    // built in the order of their declaration.
    QTemporaryDir bin;
    QString record = QDir(bin.path()).filePath("args.txt");
    testenv::ScopedEnv path{"PATH", bin.path().toUtf8()};

    // The shell repeats printf's format for each argument, which puts every argument on a line of
    // its own. The file is overwritten on each run, so it holds the latest call only. `rest` runs
    // afterwards and decides the output and the exit code.
    void fakeWinget(const std::string& rest) {
        const std::string body = "printf '%s\\n' \"$@\" > '" + record.toStdString() + "'\n" + rest;
        testenv::writeScript(bin.path(), "winget", QString::fromStdString(body));
    }
    // The marker text tells a winget that never ran from one that ran without arguments.
    std::string recorded() {
        QFile f(record);
        if (!f.open(QIODevice::ReadOnly)) return "(winget not run)";
        return f.readAll().toStdString();
    }
};

// The package table is the tool table's names and winget ids, row for row.
TEST(InstallerPackages, AreTheToolTablesView) {
    const auto& table = systemcheck::ToolTable();
    // Ends the test on unequal sizes, since the loop indexes both tables with the same i.
    ASSERT_EQ(installer::packages.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(installer::packages[i].Name, table[i].Name);
        EXPECT_EQ(installer::packages[i].WinGetID, table[i].WinGetID);
    }
}

TEST_F(InstallerRun, RunsWingetNonInteractivelyFromItsSourceWithThePackageOfTheTool) {
    fakeWinget("echo installiert");
    const struct {
        const char* name;
        const char* id;
    } cases[] = {{"Node.js", "OpenJS.NodeJS"},
                 {"npm", "OpenJS.NodeJS"},
                 {"Git", "Git.Git"},
                 {"Claude", "Anthropic.ClaudeCode"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a run that never reached winget would be judged by the record of the case
        // before: Node.js and npm expect the same id, so npm would pass on the old file.
        QFile::remove(record);
        const auto result = installer::Install(Context::background(), c.name);
        EXPECT_EQ(result.outcome, Outcome::Installed);
        EXPECT_EQ(result.output, "installiert");
        // The order of the arguments counts too. The id goes with -e, winget's exact match, and
        // the source is named so that no other one is asked.
        EXPECT_EQ(recorded(), std::string("install\n--id\n") + c.id +
                                  "\n-e\n--source\nwinget\n--accept-package-agreements\n"
                                  "--accept-source-agreements\n--disable-interactivity\n");
    }
}

TEST_F(InstallerRun, FailureCarriesWingetsCleanedOutput) {
    // The line on stderr stands between two on stdout and must keep that place, so both streams
    // have to be captured as one. The blank lines at both ends and the spaces around the text are
    // cleaned away.
    fakeWinget(
        "printf '  \\n  Suche nach Paket…\\n'; echo 'Kein Paket gefunden.' >&2; "
        "printf 'Code 0x8A150014  \\n\\n'; exit 20");
    const auto result = installer::Install(Context::background(), "PHP");
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.output, "Suche nach Paket…\nKein Paket gefunden.\nCode 0x8A150014");
}

TEST_F(InstallerRun, DeadlineKillsWingetAndKeepsThePartialOutput) {
    // With exec the sleep takes the place of the shell, so ending the started process ends it too.
    // As a child of the shell it could live on and hold the output open for 60 s. It needs its
    // full path because PATH has only the fake winget.
    fakeWinget("echo 'Lade herunter'; exec /bin/sleep 60");
    const auto result =
        installer::Install(Context::withTimeout(Context::background(), 300ms), "Codex");
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_EQ(result.output, "Lade herunter");
}

TEST_F(InstallerRun, UnknownNameOrMissingWingetRunsNothing) {
    fakeWinget("exit 0");
    // Names are compared exactly: lower case, a leading space or a quote with a line break makes
    // them unknown, and winget is not started for them.
    for (const char* name : {"git", " Git", "Py\"thon\n"}) {
        EXPECT_EQ(installer::Install(Context::background(), name).outcome, Outcome::UnknownTool);
    }
    EXPECT_EQ(recorded(), "(winget not run)");

    QTemporaryDir empty;
    // Hides the fixture's PATH for the rest of the test. "Git" is a known name, so it is the
    // search for winget that fails.
    testenv::ScopedEnv noWinget("PATH", empty.path().toUtf8());
    EXPECT_EQ(installer::Install(Context::background(), "Git").outcome, Outcome::WinGetMissing);
}

TEST(InstallerOutcome, WingetsExitCodesAsOutcomes) {
    // The status is a long long because these codes do not fit a signed 32-bit number: 0x8A15010D
    // is 2316632333, and the same bits read as an int are -1978334963. Both forms must give the
    // same outcome.
    const struct {
        long long status;
        Outcome outcome;
    } cases[] = {
        {0, Outcome::Installed},
        {0x8A15002B, Outcome::AlreadyInstalled},
        {0x8A150061, Outcome::AlreadyInstalled},
        {0x8A15010D, Outcome::AlreadyInstalled},
        // cmd's "exit /b" gives the same code as a negative number.
        {static_cast<int>(0x8A15010D), Outcome::AlreadyInstalled},
        {0x8A150109, Outcome::RestartRequired},
        {0x8A15010C, Outcome::Cancelled},
        {0x8A150102, Outcome::Busy},
        {0x8A150101, Outcome::InUse},
        {0x8A150103, Outcome::InUse},
        {0x8A150002, Outcome::Failed},
        {1, Outcome::Failed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(installer::outcomeOf(c.status), c.outcome) << std::hex << c.status;
    }
}

TEST(InstallerOutput, ProgressFramesAreDroppedAndLongOutputShortened) {
    // A bar in mid-progress: four full blocks, then four shaded ones.
    const std::string bar = "\u2588\u2588\u2588\u2588\u2592\u2592\u2592\u2592";
    // A carriage return starts a line over, so of "Lade 10 %\rLade 99 %\rFertig" only "Fertig"
    // stays, and a line of nothing but spinner or bar disappears. Shortening keeps the first line
    // and the last five: of eight lines "zwei" and "drei" give way to "…", while six lines stay
    // whole.
    const struct {
        const char* label;
        std::string raw;
        std::string clean;
    } cases[] = {
        {"Spinner and bar",
         "\r   - \r   \\ \r   | \r   / \rGefunden Git [Git.Git] Version 2.45\r\n"
         "\r  " +
             bar + "  1.00 MB / 60.0 MB\r  " + bar + bar +
             "  60.0 MB / 60.0 MB\r\n"
             "Erfolgreich installiert\r\n",
         "Gefunden Git [Git.Git] Version 2.45\nErfolgreich installiert"},
        {"Overwritten line keeps its last frame", "Lade 10 %\rLade 99 %\rFertig   \n", "Fertig"},
        {"Escape sequences", "\x1b[2K\x1b[0GInstaller-Hash verifiziert\n\x1b[?25h",
         "Installer-Hash verifiziert"},
        {"Only progress", "\r - \r \\ \r" + bar + "\r\n", ""},
        {"First line and the last five", "eins\nzwei\ndrei\nvier\nfünf\nsechs\nsieben\nacht\n",
         "eins\n…\nvier\nfünf\nsechs\nsieben\nacht"},
        {"Nothing left out", "eins\nzwei\ndrei\nvier\nfünf\nsechs\n",
         "eins\nzwei\ndrei\nvier\nfünf\nsechs"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(installer::cleanOutput(c.raw), c.clean) << c.label;
    }
}

}  // namespace
