#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/context.h"
#include "installer/installer.h"
#include "support/testenv.h"

using namespace std::chrono_literals;
using base::Context;

namespace {

// A fake winget in a temporary folder that is the whole PATH; it records its arguments, one a
// line, and calls other programs by full path only.
class InstallerRun : public ::testing::Test {
  protected:
    QTemporaryDir bin;
    QString record = QDir(bin.path()).filePath("args.txt");
    testenv::ScopedEnv path{"PATH", bin.path().toUtf8()};

    void fakeWinget(const std::string& rest) {
        const std::string body = "printf '%s\\n' \"$@\" > '" + record.toStdString() + "'\n" + rest;
        testenv::writeScript(bin.path(), "winget", QString::fromStdString(body));
    }
    std::string recorded() {
        QFile f(record);
        if (!f.open(QIODevice::ReadOnly)) return "(winget not run)";
        return f.readAll().toStdString();
    }
};

TEST_F(InstallerRun, RunsWingetWithThePackageOfTheTool) {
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
        QFile::remove(record);
        const base::Error err = installer::Install(Context::background(), c.name);
        EXPECT_FALSE(err) << err.message();
        EXPECT_EQ(recorded(),
                  std::string("install\n--id\n") + c.id +
                      "\n-e\n--accept-package-agreements\n--accept-source-agreements\n");
    }
}

TEST_F(InstallerRun, FailureCarriesWingetsTrimmedOutput) {
    fakeWinget(
        "printf '  \\n  Suche nach Paket…\\n'; echo 'Kein Paket gefunden.' >&2; "
        "printf 'Code 0x8A150014  \\n\\n'; exit 20");
    const base::Error err = installer::Install(Context::background(), "PHP");
    ASSERT_TRUE(err);
    EXPECT_EQ(err.message(),
              "Installation fehlgeschlagen: Suche nach Paket…\nKein Paket gefunden.\n"
              "Code 0x8A150014");
}

TEST_F(InstallerRun, DeadlineKillsWingetAndKeepsThePartialOutput) {
    fakeWinget("echo 'Lade herunter'; exec /bin/sleep 60");
    const base::Error err =
        installer::Install(Context::withTimeout(Context::background(), 300ms), "Codex");
    ASSERT_TRUE(err);
    EXPECT_EQ(err.message(), "Installation fehlgeschlagen: Lade herunter");
}

TEST_F(InstallerRun, UnknownNameOrMissingWingetRunsNothing) {
    fakeWinget("exit 0");
    const struct {
        const char* name;
        const char* message;
    } unknown[] = {
        {"git", "kein bekanntes Installationspaket für \"git\""},
        {" Git", "kein bekanntes Installationspaket für \" Git\""},
        {"Py\"thon\n", "kein bekanntes Installationspaket für \"Py\\\"thon\\n\""},
    };
    for (const auto& c : unknown) {
        const base::Error err = installer::Install(Context::background(), c.name);
        ASSERT_TRUE(err);
        EXPECT_EQ(err.message(), c.message);
    }
    EXPECT_EQ(recorded(), "(winget not run)");

    QTemporaryDir empty;
    testenv::ScopedEnv noWinget("PATH", empty.path().toUtf8());
    const base::Error err = installer::Install(Context::background(), "Git");
    ASSERT_TRUE(err);
    EXPECT_EQ(err.message(),
              "winget ist nicht verfügbar. Bitte \"App-Installer\" aus dem Microsoft Store "
              "installieren.");
}

}  // namespace
