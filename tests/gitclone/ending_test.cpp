// How git runs end: a cancel never cuts a run that writes, a run ended at its deadline leaves no
// lock, and the lock files a hard-ended run made are removed (and only those).
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "base/process.h"
#include "gitclone/internal.h"
#include "gitclone/status.h"
#include "gitfixture.h"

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

TEST_F(Ending, OnlyLocksWrittenSinceTheRunStartAreRemoved) {
    const std::string wc = cloned("wc");
    const auto old = fs::file_time_type::clock::now() - 1h;
    for (const char* f : {"index.lock", "refs/heads/main.lock"}) {
        writeFile(wc, std::string(".git/") + f, "");
        fs::last_write_time(wc + "/.git/" + f, old);
    }
    const auto start = fs::file_time_type::clock::now() - 1s;
    for (const char* f :
         {"HEAD.lock", "refs/remotes/origin/main.lock", "objects/x.lock", "config"}) {
        writeFile(wc, std::string(".git/") + f, "");
    }
    writeFile(wc, "eigene.lock", "");  // the user's file, not git's
    removeLocksSince(wc, start);
    for (const char* f : {".git/index.lock", ".git/refs/heads/main.lock", ".git/objects/x.lock",
                          ".git/config", "eigene.lock"}) {
        EXPECT_TRUE(fs::exists(wc + "/" + f)) << f;
    }
    for (const char* f : {".git/HEAD.lock", ".git/refs/remotes/origin/main.lock"}) {
        EXPECT_FALSE(fs::exists(wc + "/" + f)) << f;
    }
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
