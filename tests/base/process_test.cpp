#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "base/process.h"
#include "support/testenv.h"

using namespace std::chrono_literals;
using base::Context;

namespace {

// A temporary folder first on PATH, then the system folders.
class ProcessTest : public ::testing::Test {
protected:
    QTemporaryDir bin;
    testenv::ScopedEnv path{"PATH", (bin.path() + ":/usr/bin:/bin").toUtf8()};

    std::string script(const char* name, const char* body) {
        return testenv::writeScript(bin.path(), QString::fromUtf8(name), QString::fromUtf8(body))
            .toStdString();
    }
};

TEST_F(ProcessTest, MergesOutputInOrderAndPassesArgumentsAsIs) {
    script("talk", "echo out1; echo err1 >&2; echo out2; printf '%s|' \"$@\"");
    auto r = base::run(Context::background(),
                       {"talk", {"a b", "", "\"q\" \\", "zwei\nzeilen"}, {}, {}, {}});
    EXPECT_FALSE(r.error) << r.error.message();
    EXPECT_EQ(r.output, "out1\nerr1\nout2\na b||\"q\" \\|zwei\nzeilen|");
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
    script("slow", ("echo begonnen; (sleep 1; touch '" + marker.toStdString() + "') & sleep 30").c_str());
    const auto start = Context::Clock::now();
    auto r = base::run(Context::withTimeout(Context::background(), 300ms), {"slow", {}, {}, {}, {}});
    EXPECT_LT(Context::Clock::now() - start, 5s);
    EXPECT_TRUE(r.error.is(base::ErrDeadlineExceeded));
    EXPECT_EQ(r.output, "begonnen\n");
    QThread::msleep(1500);
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(ProcessTest, IdleLimitEndsAQuietRunButNotATalkingOne) {
    script("quiet", "echo begonnen; exec sleep 30");
    script("talking", "for i in 1 2 3 4 5 6; do echo $i; sleep 0.1; done; exit 4");
    base::Command quiet{"quiet", {}, {}, {}, {}};
    quiet.idleLimit = 300ms;
    const auto stopped = base::run(Context::background(), quiet);
    EXPECT_TRUE(stopped.error.is(base::ErrNoOutput)) << stopped.error.message();
    EXPECT_EQ(stopped.output, "begonnen\n");
    EXPECT_FALSE(stopped.exitStatus);

    base::Command talking{"talking", {}, {}, {}, {}};
    talking.idleLimit = 2s;  // far above the pauses, even on a busy machine
    const auto ended = base::run(Context::background(), talking);
    EXPECT_EQ(ended.output, "1\n2\n3\n4\n5\n6\n");
    EXPECT_EQ(ended.exitStatus, 4);
}

TEST_F(ProcessTest, EnvironmentEntriesOverrideAndWorkDirApplies) {
    testenv::ScopedEnv inherited("TW_PROBE", "alt");
    QTemporaryDir work;
    script("show", "echo \"$TW_PROBE $TW_OTHER\"; pwd");
    auto r = base::run(Context::background(),
                       {"show", {}, work.path().toStdString(),
                        {{"TW_PROBE", "eins"}, {"TW_OTHER", "x"}, {"TW_PROBE", "neu"}}, {}});
    ASSERT_FALSE(r.error) << r.error.message();
    EXPECT_EQ(r.output, "neu x\n" + QDir(work.path()).canonicalPath().toStdString() + "\n");
}

TEST_F(ProcessTest, LookupUsesPathOnlyNeverTheCurrentFolder) {
    QTemporaryDir cwd;
    testenv::writeScript(cwd.path(), "onlyhere", "exit 0");
    const QString old = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    testenv::ScopedEnv relativePath("PATH", (bin.path() + ":.:").toUtf8());
    EXPECT_FALSE(base::lookPath("onlyhere"));
    auto r = base::run(Context::background(), {"onlyhere", {}, {}, {}, {}});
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
    script("bg", ("sleep 0.2; touch '" + marker.toStdString() + "'; sleep 5").c_str());
    const auto start = Context::Clock::now();
    EXPECT_FALSE(base::startDetached({"bg", {}, work.path().toStdString(), {}, {}}));
    EXPECT_LT(Context::Clock::now() - start, 1s);
    EXPECT_TRUE(testenv::waitUntil([&] { return QFile::exists(marker); }, 5000));
    EXPECT_TRUE(base::startDetached({"nirgends", {}, {}, {}, {}}));
}

}  // namespace
