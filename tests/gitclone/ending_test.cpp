// How git runs end: a cancel never cuts a run that writes, a run ended at its deadline leaves no
// lock, and the lock files of the kinds a hard-ended run writes are removed (and only those).
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "base/process.h"
#include "gitclone/internal.h"
#include "gitclone/status.h"
#include "gitfixture.h"
#include "support/testenv.h"

namespace gitclone {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Ending : public gittest::Repos {
  protected:
    // A working copy whose clean filter takes `seconds` per file, with one new file to add.
    std::string slowCopy(const char* seconds) {
        const std::string wc = cloned("wc");
        git(wc, {"config", "filter.slow.clean", std::string("sleep ") + seconds + "; cat"});
        commitFile(wc, ".gitattributes", "neu.txt filter=slow\n");
        writeFile(wc, "neu.txt", "neu\n");
        return wc;
    }
    static base::Context cancelAfter(std::chrono::milliseconds d) {
        const auto ctx = base::Context::withCancel(base::Context::background());
        std::thread([ctx, d] {
            std::this_thread::sleep_for(d);
            ctx.cancel();
        }).detach();
        return ctx;
    }
    bool locked(const std::string& wc) { return fs::exists(wc + "/.git/index.lock"); }
    std::string head(const std::string& wc) { return git(wc, {"rev-parse", "HEAD"}); }
};

TEST_F(Ending, CancelDuringAddLetsAddFinishAndStopsBeforeCommit) {
    const std::string wc = slowCopy("1");
    const std::string before = head(wc);
    const auto started = std::chrono::steady_clock::now();
    const base::Error err = Commit(cancelAfter(300ms), wc, "m");
    ASSERT_TRUE(err);
    EXPECT_EQ(err.as<GitError>()->failure, Failure::Canceled) << err.message();
    EXPECT_GE(std::chrono::steady_clock::now() - started, 900ms);  // add ran to its end
    EXPECT_FALSE(locked(wc));
    EXPECT_EQ(head(wc), before);
    EXPECT_EQ(git(wc, {"diff", "--cached", "--name-only"}), "neu.txt\n");
    // The next commit works.
    EXPECT_FALSE(Commit(base::Context::background(), wc, "m"));
    EXPECT_NE(head(wc), before);
}

TEST_F(Ending, DeadlineDuringAddEndsGitSoThatItRemovesItsLock) {
    const std::string wc = slowCopy("30");
    const auto ctx = base::Context::withTimeout(base::Context::background(), 500ms);
    const base::Error err = Commit(ctx, wc, "m");
    ASSERT_TRUE(err);
    EXPECT_EQ(err.as<GitError>()->failure, Failure::Deadline) << err.message();
    EXPECT_FALSE(locked(wc));
    git(wc, {"config", "filter.slow.clean", "cat"});
    EXPECT_FALSE(Commit(base::Context::background(), wc, "m"));
}

TEST_F(Ending, QueriesEndAtOnceAndTakeNoLock) {
    const std::string wc = slowCopy("0");
    git(wc, {"add", "neu.txt"});
    git(wc, {"config", "filter.slow.clean", "sleep 30; cat"});
    // The status below hashes the file again.
    fs::last_write_time(wc + "/neu.txt", fs::file_time_type::clock::now() + 1h);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(ReadStatus(cancelAfter(300ms), wc).ok());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_FALSE(locked(wc));
}

// After a run ended hard, only the locks of the kinds its command writes, made since it started,
// are removed; none while another git works in the folder (a terminal's "git add" holding
// index.lock).
TEST_F(Ending, OnlyTheLocksOfTheEndedCommandAreRemoved) {
    const std::string wc = cloned("wc");
    const auto old = fs::file_time_type::clock::now() - 1h;
    const std::vector<std::string> all = {"index.lock", "HEAD.lock",
                                          "refs/remotes/origin/main.lock", "config.lock",
                                          "objects/x.lock"};
    const auto leave = [&] {
        for (const auto& f : all) writeFile(wc, ".git/" + f, "");
        writeFile(wc, ".git/refs/heads/main.lock", "");
        fs::last_write_time(wc + "/.git/refs/heads/main.lock", old);
        writeFile(wc, "eigene.lock", "");  // the user's file, not git's
    };
    const auto left = [&] {
        std::vector<std::string> out;
        for (const auto& f : all) {
            if (fs::exists(wc + "/.git/" + f)) out.push_back(f);
        }
        EXPECT_TRUE(fs::exists(wc + "/.git/refs/heads/main.lock"));  // older than the run
        EXPECT_TRUE(fs::exists(wc + "/eigene.lock"));
        return out;
    };
    const auto start = fs::file_time_type::clock::now() - 1s;
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> left;
    } cases[] = {
        {{"fetch", "--progress", "u"}, {"index.lock", "config.lock", "objects/x.lock"}},
        {{"--literal-pathspecs", "add", "--", "x"},
         {"HEAD.lock", "refs/remotes/origin/main.lock", "config.lock", "objects/x.lock"}},
        {{"merge", "--no-edit", "abc"}, {"config.lock", "objects/x.lock"}},
        {{"branch", "--set-upstream-to=origin/x", "x"}, {"index.lock", "objects/x.lock"}},
        {{"some-future-command"}, all},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        leave();
        removeLocksOf(wc, c.args, start);
        EXPECT_EQ(left(), c.left);
    }

    // A terminal's git works in the folder: its lock and everything else stay.
    for (const auto& f : all) fs::remove(wc + "/.git/" + f);
    git(wc, {"config", "filter.slow.clean", "sleep 2; cat"});
    writeFile(wc, ".gitattributes", "*.txt filter=slow\n");
    writeFile(wc, "terminal.txt", "x\n");
    base::Error terminalErr;
    std::thread terminal([&] {
        terminalErr = base::run(base::Context::background(),
                                base::Command{"git", {"add", "terminal.txt"}, wc, {}, {}})
                          .error;
    });
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!locked(wc) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(locked(wc));
    EXPECT_TRUE(otherGitRunsIn(wc));
    writeFile(wc, ".git/HEAD.lock", "");
    removeLocksOf(wc, {"merge", "--no-edit", "abc"}, start);
    EXPECT_TRUE(locked(wc));
    EXPECT_TRUE(fs::exists(wc + "/.git/HEAD.lock"));
    terminal.join();
    EXPECT_FALSE(terminalErr) << terminalErr.message();
    EXPECT_EQ(git(wc, {"diff", "--cached", "--name-only"}), "terminal.txt\n");
    EXPECT_FALSE(otherGitRunsIn(wc));
}

// The user cancels a fetch while a terminal's "git add" holds index.lock: the lock is the
// terminal's, and it stays until that git is done with it.
TEST_F(Ending, ACancelledFetchLeavesATerminalsLockAlone) {
    const std::string wc = slowCopy("2");
    commitFile(path("seed"), "mehr.txt", "mehr\n");
    git(path("seed"), {"push", "--quiet", "origin", "main"});
    // Every pack the remote serves waits first, silently.
    const QString hook = testenv::writeScript(QString::fromStdString(path("home")), "slow-pack",
                                              "sleep 5\nexec \"$@\"");
    git({}, {"config", "--global", "uploadpack.packObjectsHook", hook.toStdString()});
    const auto ctx = base::Context::withCancel(base::Context::background());
    base::Error fetched;
    std::thread app([&] { fetched = Fetch(ctx, wc, url_, {}); });
    std::this_thread::sleep_for(300ms);
    base::Error terminalErr;
    std::thread terminal([&] {
        terminalErr = base::run(base::Context::background(),
                                base::Command{"git", {"add", "neu.txt"}, wc, {}, {}})
                          .error;
    });
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!locked(wc) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    ctx.cancel();
    app.join();
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched.as<GitError>()->failure, Failure::Canceled) << fetched.message();
    EXPECT_TRUE(locked(wc));
    terminal.join();
    EXPECT_FALSE(terminalErr) << terminalErr.message();
    EXPECT_EQ(git(wc, {"diff", "--cached", "--name-only"}), "neu.txt\n");
}

TEST(WritesRepository, ByCommand) {
    const struct {
        std::vector<std::string> args;
        bool writes;
    } cases[] = {
        {{"status", "--porcelain=v2"}, false},
        {{"-c", "user.useConfigOnly=true", "var", "GIT_AUTHOR_IDENT"}, false},
        {{"--literal-pathspecs", "ls-files", "-u"}, false},
        {{"merge-file", "-p", "a", "b", "c"}, false},
        {{"merge-file", "a", "b", "c"}, true},
        {{"config", "--get", "remote.origin.url"}, false},
        {{"config", "--global", "user.name", "x"}, true},
        {{"--literal-pathspecs", "add", "--", "x"}, true},
        {{"update-ref", "refs/remotes/origin/main", "abc"}, true},
        {{"some-future-command"}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(writesRepository(c.args), c.writes) << c.args[0];
}

}  // namespace
}  // namespace gitclone
