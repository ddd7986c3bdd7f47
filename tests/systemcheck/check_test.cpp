/*
 * Runs the tool check against small shell scripts instead of real tools. The fixture makes a
 * temporary folder the whole PATH, each test writes the scripts it needs there, and the results
 * are compared field by field. Covered are how output and exit code become version or error, the
 * time limit, the search along PATH and the order of results.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "support/testenv.h"
#include "systemcheck/systemcheck.h"
#include "ui/errortext.h"

using namespace std::chrono_literals;
using systemcheck::Result;
using systemcheck::Tool;

namespace {

// Fake tools live in a temporary folder that is the whole PATH; they call other programs by
// full path only.
class SystemCheckQuery : public ::testing::Test {
  protected:
    // Must be declared before path, which reads its folder name. Destruction runs in reverse, so
    // PATH is restored before the folder is deleted.
    QTemporaryDir bin;
    testenv::ScopedEnv path{"PATH", bin.path().toUtf8()};

    void fake(const char* name, const char* body) {
        testenv::writeScript(bin.path(), QString::fromUtf8(name), QString::fromUtf8(body));
    }
};

TEST_F(SystemCheckQuery, OutcomeOfTheVersionQuery) {
    struct Case {
        const char* what;
        const char* body;
        const char* version;
        const char* error;
    };
    // Exit code 0 makes the first output line the version, and exit code 1 makes it the error.
    // Found is true in all cases, even for a silent failure where both texts are empty.
    const Case cases[] = {
        {"version on stdout", "printf '  tool %s 1.2.3  \\nzweite Zeile\\n' \"$*\"",
         "tool --version 1.2.3", ""},
        {"message on stderr, exit 1", "echo 'keine Lizenz gefunden' >&2; exit 1", "",
         "keine Lizenz gefunden"},
        {"exit 1 silently", "exit 1", "", ""},
        {"output starts with a blank line", "printf '\\nv1.0\\n'", "", ""},
        {"CRLF", "printf 'v2.0\\r\\nmehr\\r\\n'", "v2.0", ""},
        {"stderr and stdout in order", "echo Warnung >&2; echo v3", "Warnung", ""},
        {"bytes unconverted", "printf '\\303\\244rger \\377\\n'", "\xC3\xA4rger \xFF", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Overwrites the script of the previous round, as writeScript truncates the file.
        fake("tool", c.body);
        const Result r = systemcheck::checkOne({"Werkzeug", {"tool"}, {"--version"}});
        EXPECT_EQ(r.Tool.Name, "Werkzeug");
        EXPECT_TRUE(r.Found);
        EXPECT_EQ(r.Version, c.version);
        EXPECT_EQ(r.Error, c.error);
    }
}

TEST_F(SystemCheckQuery, QueryThatNeverEndsIsKilledAtTheLimit) {
    // exec replaces the shell with sleep, so killing the process ends the sleep itself and leaves
    // no child behind. The line printed before the limit must not be taken for a version.
    fake("hang", "echo begonnen; exec /bin/sleep 60");
    const Result r = systemcheck::checkOne({"Hang", {"hang"}, {"--version"}}, 300ms);
    EXPECT_TRUE(r.Found);
    EXPECT_EQ(r.Version, "");
    EXPECT_EQ(r.NoAnswerAfter, 300ms);
    EXPECT_EQ(ui::noAnswerText(r.NoAnswerAfter), "keine Antwort nach 300 ms");
    EXPECT_EQ(ui::noAnswerText(systemcheck::kVersionQueryLimit), "keine Antwort nach 10 s");
}

TEST_F(SystemCheckQuery, FirstNameFoundDecidesEvenWhenItFails) {
    fake("failing", "echo kaputt; exit 2");
    fake("good", "echo v1");
    // "absent" is skipped because no such file exists. "failing" then settles the result, and "v1"
    // from "good" must not appear.
    const Result r = systemcheck::checkOne({"X", {"absent", "failing", "good"}, {"--version"}});
    EXPECT_TRUE(r.Found);
    EXPECT_EQ(r.Error, "kaputt");
    EXPECT_EQ(r.Version, "");
    // The path found is kept: a terminal starts the tool by it.
    EXPECT_EQ(r.Path, QDir(bin.path()).filePath("failing").toStdString());
}

TEST_F(SystemCheckQuery, NotOnPathIsNotFoundEvenInTheCurrentFolder) {
    QTemporaryDir cwd;
    testenv::writeScript(cwd.path(), "onlyhere", "echo v1");
    const QString old = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    // Both the "." and the empty entry after the last colon stand for the current folder on Unix,
    // and neither may lead to the script there.
    testenv::ScopedEnv relative("PATH", (bin.path() + ":.:").toUtf8());
    const Result here = systemcheck::checkOne({"Hier", {"onlyhere"}, {"--version"}});
    const Result absent = systemcheck::checkOne({"Fehlt", {"absent"}, {"--version"}});
    // Restored before the checks and before cwd is deleted, so later tests do not start in a
    // missing folder.
    QDir::setCurrent(old);
    for (const Result& r : {here, absent}) {
        EXPECT_FALSE(r.Found) << r.Tool.Name;
        EXPECT_EQ(r.Version, "");
        EXPECT_EQ(r.Error, "");
    }
}

TEST_F(SystemCheckQuery, CheckReturnsEveryToolInTableOrder) {
    // Earlier rows answer later, so finishing order and table order differ; PHP is missing.
    const std::vector<Tool>& tools = systemcheck::Tools;
    for (std::size_t i = 0; i < tools.size(); ++i) {
        if (tools[i].Name == "PHP") continue;
        // With seven tools the first row waits 350 ms and the last 50 ms.
        const std::size_t delayMs = 50 * (tools.size() - i);
        // Adding 1000 and cutting the first digit keeps leading zeros: 50 becomes "1050", then
        // "050", so the script sleeps 0.050 seconds and not 0.50. The echo prints the script's own
        // name without its folder, then its arguments, which shows later which program was started
        // and how.
        const std::string body = "/bin/sleep " + std::to_string(delayMs / 1000) + "." +
                                 std::to_string(1000 + delayMs % 1000).substr(1) +
                                 "; echo \"${0##*/} $*\"";
        fake(tools[i].Commands.front().c_str(), body.c_str());
    }

    const std::vector<Result> results = systemcheck::Check();
    ASSERT_EQ(results.size(), tools.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(tools[i].Name);
        EXPECT_EQ(results[i].Tool.Name, tools[i].Name);
        if (tools[i].Name == "PHP") {
            EXPECT_FALSE(results[i].Found);
            EXPECT_EQ(results[i].Version, "");
        } else {
            EXPECT_TRUE(results[i].Found);
            EXPECT_EQ(results[i].Version, tools[i].Commands.front() + " --version");
        }
    }
}

}  // namespace
