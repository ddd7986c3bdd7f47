/*
 * Runs base::run, base::startDetached and base::lookPath on small shell scripts written for the
 * test at hand. The fixture puts its own folder first on PATH, so a script can be started by its
 * bare name. The tests then look at the captured streams, the error and often the time taken.
 * Where a run must be cut short, its script sleeps far longer than the check allows, so waiting
 * for its end fails on the clock.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <thread>

#include "base/process.h"
#include "support/testenv.h"

using namespace std::chrono_literals;
using base::Context;

namespace {

// A temporary folder first on PATH, then the system folders.
class ProcessTest : public ::testing::Test {
  protected:
    QTemporaryDir bin;
    // Declared after bin, whose path it needs: members are built in this order and taken down in
    // reverse.
    testenv::ScopedEnv path{"PATH", (bin.path() + ":/usr/bin:/bin").toUtf8()};

    std::string script(const char* name, const char* body) {
        return testenv::writeScript(bin.path(), QString::fromUtf8(name), QString::fromUtf8(body))
            .toStdString();
    }
};

TEST_F(ProcessTest, KeepsStreamsApartAndPassesArgumentsAsIs) {
    // printf repeats its format for each argument and ends it with a bar, so the empty second
    // argument shows as two bars in a row.
    script("talk", "echo out1; echo err1 >&2; echo out2; printf '%s|' \"$@\"");
    auto r = base::run(Context::background(),
                       {"talk", {"a b", "", "\"q\" \\", "zwei\nzeilen"}, {}, {}, {}});
    EXPECT_FALSE(r.error) << r.error.message();
    EXPECT_EQ(r.standardOutput, "out1\nout2\na b||\"q\" \\|zwei\nzeilen|");
    EXPECT_EQ(r.standardError, "err1\n");
    // Merged: each stream's own order holds, and nothing is lost.
    EXPECT_EQ(r.output.size(), r.standardOutput.size() + r.standardError.size());
    EXPECT_NE(r.output.find("out1\n"), std::string::npos);
    EXPECT_LT(r.output.find("out1"), r.output.find("out2"));
}

TEST_F(ProcessTest, KeepsOnlyTheFirstAndLastPartOfAFloodOnEachStream) {
    // 1 MiB of two-byte characters on each stream between markers of odd length, so that both
    // borders fall inside a character.
    script("flood",
           "for s in 1 2; do { printf 'ANFANG!'; yes ü | tr -d '\\n' | head -c 1048576;"
           " printf 'ENDE!'; } >&$s; done");
    // Each stream gets 7 + 1048576 + 5 = 1048588 bytes; dropping the middle of that is not an
    // error.
    auto r = base::run(Context::background(), {"flood", {}, {}, {}, {}});
    ASSERT_FALSE(r.error) << r.error.message();
    for (const std::string* text : {&r.standardOutput, &r.standardError}) {
        EXPECT_LT(text->size(), 2 * base::kKeptOutputBytes + 200);
        EXPECT_EQ(text->rfind("ANFANG", 0), 0u);
        EXPECT_EQ(text->substr(text->size() - 5), "ENDE!");
        EXPECT_NE(text->find(" bytes left out "), std::string::npos);
        // Qt turns broken UTF-8 into replacement characters, so half an ü at a border would not
        // survive the trip there and back.
        EXPECT_TRUE(QString::fromStdString(*text).toStdString() == *text) << "cut in a character";
    }
    // The merged text has the same bound as one stream, not twice that.
    EXPECT_LT(r.output.size(), 2 * base::kKeptOutputBytes + 200);
}

TEST_F(ProcessTest, StandardErrorReachesTheCallbackWhileTheChildRuns) {
    QTemporaryDir work;
    const std::string go = QDir(work.path()).filePath("go").toStdString();
    // The child waits for a file that only the callback creates: it can only end if the first
    // piece was handed over while it ran.
    script("waits", ("printf 'eins\\r' >&2; while [ ! -e '" + go +
                     "' ]; do sleep 0.02; done; printf 'zwei\\n' >&2")
                        .c_str());
    std::string seen;
    const auto caller = std::this_thread::get_id();
    base::RunOptions options;
    // Called on the thread that called run, so seen needs no lock. Pieces are added up before the
    // comparison because one write may arrive in several.
    options.onStandardError = [&](std::string_view chunk) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        seen += chunk;
        // Matches before any line feed has come, so text ending in a carriage return must not be
        // held back. Opening for writing creates the file the child waits for.
        if (seen == "eins\r") QFile(QString::fromStdString(go)).open(QIODevice::WriteOnly);
    };
    // Without the deadline, a withheld piece would leave parent and child waiting for each other
    // for good.
    auto r = base::run(Context::withTimeout(Context::background(), 10s), {"waits", {}, {}, {}, {}},
                       options);
    ASSERT_FALSE(r.error) << r.error.message();
    EXPECT_EQ(seen, "eins\rzwei\n");
    EXPECT_EQ(r.standardError, seen);
}

TEST_F(ProcessTest, SilenceLimitKillsOnlyAChildThatStopsWriting) {
    base::RunOptions options;
    options.silenceLimit = 400ms;
    // Eight pauses of 0.1 s make about 0.8 s, twice the limit, so the run passes only if output on
    // standard error restarts the count.
    script("ticks", "for i in 1 2 3 4 5 6 7 8; do echo tick >&2; sleep 0.1; done");
    auto ticking = base::run(Context::background(), {"ticks", {}, {}, {}, {}}, options);
    EXPECT_FALSE(ticking.error) << ticking.error.message();

    script("quiet", "echo los; sleep 30");
    const auto start = Context::Clock::now();
    auto quiet = base::run(Context::background(), {"quiet", {}, {}, {}, {}}, options);
    EXPECT_LT(Context::Clock::now() - start, 10s);
    EXPECT_TRUE(quiet.error.is(base::ErrSilent)) << quiet.error.message();
    // Silence is an error of its own, so callers can tell it from a deadline or cancel of the
    // context.
    EXPECT_FALSE(base::isContextEnd(quiet.error));
    EXPECT_EQ(quiet.output, "los\n");
}

TEST_F(ProcessTest, NonZeroExitIsAnErrorWithOutput) {
    script("fail", "echo kaputt >&2; exit 3");
    auto r = base::run(Context::background(), {"fail", {}, {}, {}, {}});
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error.message().find('3'), std::string::npos);
    EXPECT_EQ(r.output, "kaputt\n");
}

TEST_F(ProcessTest, KilledAtDeadlineWithPartialOutputAndWholeTree) {
    QTemporaryDir work;
    const QString marker = QDir(work.path()).filePath("grandchild-alive");
    // The grandchild would write the marker after the deadline if it survived the kill.
    script("slow",
           ("echo begonnen; (sleep 1; touch '" + marker.toStdString() + "') & sleep 30").c_str());
    const auto start = Context::Clock::now();
    auto r =
        base::run(Context::withTimeout(Context::background(), 300ms), {"slow", {}, {}, {}, {}});
    EXPECT_LT(Context::Clock::now() - start, 5s);
    EXPECT_TRUE(r.error.is(base::ErrDeadlineExceeded));
    EXPECT_EQ(r.output, "begonnen\n");
    // The grandchild's touch is due about 1 s after the start; 300 ms for the run plus this wait
    // makes 1.8 s, so a survivor would have left its marker.
    QThread::msleep(1500);
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(ProcessTest, IdleLimitEndsAQuietRunButNotATalkingOne) {
    script("quiet", "echo begonnen; exec sleep 30");
    script("talking", "for i in 1 2 3 4 5 6; do echo $i; sleep 0.1; done; exit 4");
    base::RunOptions quietLimit;
    quietLimit.silenceLimit = 300ms;
    const auto stopped = base::run(Context::background(), {"quiet", {}, {}, {}, {}}, quietLimit);
    EXPECT_TRUE(stopped.error.is(base::ErrSilent)) << stopped.error.message();
    EXPECT_EQ(stopped.output, "begonnen\n");
    // A killed run has no exit status, while the script below that ends by itself reports its 4.
    EXPECT_FALSE(stopped.exitStatus);

    base::RunOptions talkingLimit;
    talkingLimit.silenceLimit = 2s;  // far above the pauses, even on a busy machine
    const auto ended = base::run(Context::background(), {"talking", {}, {}, {}, {}}, talkingLimit);
    EXPECT_EQ(ended.output, "1\n2\n3\n4\n5\n6\n");
    EXPECT_EQ(ended.exitStatus, 4);
}

TEST_F(ProcessTest, EnvironmentEntriesOverrideAndWorkDirApplies) {
    testenv::ScopedEnv inherited("TW_PROBE", "alt");
    QTemporaryDir work;
    testenv::ScopedEnv gone("TW_GONE", "geerbt");
    // ${TW_GONE-weg} prints weg only for an unset variable; an empty one would print nothing, so
    // removing and emptying are told apart.
    script("show", "echo \"$TW_PROBE $TW_OTHER ${TW_GONE-weg}\"; pwd");
    // TW_PROBE comes from the parent and twice from the list: the last entry, neu, wins. The final
    // brace names the variables to take out.
    auto r = base::run(Context::background(),
                       {"show",
                        {},
                        work.path().toStdString(),
                        {{"TW_PROBE", "eins"}, {"TW_OTHER", "x"}, {"TW_PROBE", "neu"}},
                        {},
                        {"TW_GONE"}});
    ASSERT_FALSE(r.error) << r.error.message();
    EXPECT_EQ(r.output, "neu x weg\n" + QDir(work.path()).canonicalPath().toStdString() + "\n");
}

TEST_F(ProcessTest, LookupUsesPathOnlyNeverTheCurrentFolder) {
    QTemporaryDir cwd;
    testenv::writeScript(cwd.path(), "onlyhere", "exit 0");
    const QString old = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    // By Unix convention both "." and the empty entry after the last colon mean the current
    // folder; the lookup must pass over them.
    testenv::ScopedEnv relativePath("PATH", (bin.path() + ":.:").toUtf8());
    EXPECT_FALSE(base::lookPath("onlyhere"));
    auto r = base::run(Context::background(), {"onlyhere", {}, {}, {}, {}});
    // Put back before the ASSERT, which leaves the function on failure and would strand the
    // process in a folder about to be removed.
    QDir::setCurrent(old);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error.message(), base::notFoundError("onlyhere").message());

    const std::string found = script("tool", "exit 0");
    EXPECT_EQ(base::lookPath("tool"), found);
    EXPECT_EQ(base::lookPath(found), found);  // an absolute path is taken as it is
}

TEST_F(ProcessTest, StartDetachedDoesNotWait) {
    QTemporaryDir work;
    const QString marker = QDir(work.path()).filePath("started");
    // The script runs for about 5.2 s, so coming back within 1 s shows that nobody waited, and the
    // marker shows that it really ran.
    script("bg", ("sleep 0.2; touch '" + marker.toStdString() + "'; sleep 5").c_str());
    const auto start = Context::Clock::now();
    EXPECT_FALSE(base::startDetached({"bg", {}, work.path().toStdString(), {}, {}}));
    EXPECT_LT(Context::Clock::now() - start, 1s);
    EXPECT_TRUE(testenv::waitUntil([&] { return QFile::exists(marker); }, 5000));
    EXPECT_TRUE(base::startDetached({"nirgends", {}, {}, {}, {}}));
}

}  // namespace
