#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>

#include "base/process.h"
#include "gitclone/internal.h"
#include "gitfixture.h"

using ::testing::HasSubstr;
using namespace std::chrono_literals;

namespace gitclone {
namespace {

const base::Context bg = base::Context::background();
namespace fs = std::filesystem;

const GitError* payload(const base::Error& err) {
    const GitError* e = err.as<GitError>();
    EXPECT_TRUE(e) << "no GitError in: " << err.message();
    return e;
}

// Removes a variable for the life of the object.
class Unset {
  public:
    explicit Unset(const char* name) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
        qunsetenv(name);
    }
    ~Unset() {
        if (old_) qputenv(name_, *old_);
    }

  private:
    const char* name_;
    std::optional<QByteArray> old_;
};

class Sync : public gittest::Repos {
  protected:
    // Makes every pack the remote serves wait `seconds` first, silently: git's own hook for
    // running pack-objects, honoured from the user's global config.
    void slowRemote(int seconds) {
        const QString hook = testenv::writeScript(QString::fromStdString(path("home")), "slow-pack",
                                                  QString("sleep %1\nexec \"$@\"").arg(seconds));
        git({}, {"config", "--global", "uploadpack.packObjectsHook", hook.toStdString()});
    }
    void manyFiles(int n) {
        for (int i = 0; i < n; ++i)
            writeFile(path("seed"), "f" + std::to_string(i),
                      std::string(3000, char('a' + i % 26)) + std::to_string(i));
        git(path("seed"), {"add", "-A"});
        git(path("seed"), {"commit", "--quiet", "-m", "viele"});
        git(path("seed"), {"push", "--quiet", "origin", "main"});
    }
};

// Runs op on a thread, cancels once `ready` holds (or after 5 s), and returns op's error.
base::Error cancelWhen(const std::function<base::Error(const base::Context&)>& op,
                       const std::function<bool()>& ready) {
    const auto ctx = base::Context::withCancel(bg);
    base::Error result;
    std::thread worker([&] { result = op(ctx); });
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!ready() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(300ms);  // well inside git's run
    const auto cancelled = std::chrono::steady_clock::now();
    ctx.cancel();
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 5s) << "not killed at once";
    return result;
}

TEST_F(Sync, CancelledCloneRemovesOnlyTheFolderItMade) {
    slowRemote(30);
    const std::string root = path("wurzel");
    QDir().mkpath(QString::fromStdString(root));
    writeFile(root, "anderes/behalten.txt", "x");
    const std::string target = root + "/projekt";
    const base::Error err =
        cancelWhen([&](const base::Context& ctx) { return Clone(ctx, url_, target, {}); },
                   [&] { return fs::exists(target + "/.git"); });
    ASSERT_TRUE(err);
    EXPECT_EQ(payload(err)->failure, Failure::Canceled);
    EXPECT_EQ(payload(err)->step, Step::Clone);
    EXPECT_TRUE(err.is(base::ErrCanceled));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(readFile(root + "/anderes/behalten.txt"), "x");
}

TEST_F(Sync, CancelledFetchLeavesNoLockAndNoMerge) {
    const std::string wc = cloned("a");
    const std::string before = git(wc, {"rev-parse", "HEAD"});
    commitFile(path("seed"), "neu.txt", "neu");
    git(path("seed"), {"push", "--quiet", "origin", "main"});
    slowRemote(30);
    const base::Error err = cancelWhen(
        [&](const base::Context& ctx) { return Pull(ctx, wc, url_, {}); }, [] { return true; });
    ASSERT_TRUE(err);
    EXPECT_EQ(payload(err)->step, Step::Fetch);
    EXPECT_EQ(payload(err)->failure, Failure::Canceled);
    EXPECT_FALSE(fs::exists(wc + "/.git/index.lock"));
    EXPECT_FALSE(fs::exists(wc + "/.git/MERGE_HEAD"));
    EXPECT_EQ(git(wc, {"rev-parse", "HEAD"}), before);
    EXPECT_FALSE(HasChanges(bg, wc).value());
}

TEST_F(Sync, CloneReportsProgressOnItsOwnThread) {
    manyFiles(300);
    std::vector<Progress> seen;
    const auto caller = std::this_thread::get_id();
    const base::Error err = Clone(bg, url_, path("a"), {}, [&](const Progress& p) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        seen.push_back(p);
    });
    ASSERT_FALSE(err) << err.message();
    ASSERT_FALSE(seen.empty());
    int lastPhase = 0;
    for (const auto& p : seen) {
        EXPECT_GE(p.percent, 0);
        EXPECT_LE(p.percent, 100);
        EXPECT_GE(p.phase, 0);
        lastPhase = std::max(lastPhase, p.phase);
    }
    EXPECT_GE(lastPhase, 1) << "the phases were not told apart";
    EXPECT_EQ(seen.back().percent, 100);
}

TEST_F(Sync, SilentTransferIsStoppedAsStalled) {
    setTransferSilenceLimit(700ms);
    slowRemote(30);
    const auto started = std::chrono::steady_clock::now();
    const base::Error err = Clone(bg, url_, path("a"), {});
    setTransferSilenceLimit(kTransferSilenceLimit);
    ASSERT_TRUE(err);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    EXPECT_EQ(payload(err)->failure, Failure::Stalled);
    EXPECT_TRUE(err.is(base::ErrSilent));
    EXPECT_FALSE(fs::exists(path("a")));
}

TEST_F(Sync, LineEndingSettingsAreNeitherConflictsNorLost) {
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::string>> config;
        std::string attributes;
        bool addFails;
    };
    const Case cases[] = {
        {"autocrlf", {{"core.autocrlf", "true"}}, "", false},
        {"eol attribute", {}, "*.txt text eol=crlf\n", false},
        {"safecrlf", {{"core.autocrlf", "true"}, {"core.safecrlf", "true"}}, "", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string wc = cloned("wc" + std::to_string(n++));
        if (!c.attributes.empty()) {
            commitFile(wc, ".gitattributes", c.attributes);
            commitFile(wc, "notiz.txt", "eins\nzwei\n");
        }
        for (const auto& [key, value] : c.config) git({}, {"config", "--global", key, value});
        // An assistant's edit with LF line ends.
        writeFile(wc, "notiz.txt", "eins\nzwei\ndrei\n");
        writeFile(wc, "README", "eins\nzwei\ngeändert\n");

        EXPECT_FALSE(HasConflicts(bg, wc).value());
        EXPECT_TRUE(HasChanges(bg, wc).value());
        const base::Error err = Commit(bg, wc, "Änderung");
        if (c.addFails) {
            ASSERT_TRUE(err);
            EXPECT_EQ(payload(err)->step, Step::Add);
            EXPECT_THAT(payload(err)->detail, HasSubstr("CRLF"));
            // The user's setting stays as it was.
            EXPECT_EQ(git({}, {"config", "--global", "core.safecrlf"}), "true\n");
        } else {
            EXPECT_FALSE(err) << err.message();
            EXPECT_FALSE(HasChanges(bg, wc).value());
        }
        for (const auto& entry : c.config) git({}, {"config", "--global", "--unset", entry.first});
    }
}

TEST_F(Sync, IdentityFromConfigOrEnvironment) {
    const std::string wc = cloned("a");
    Unset vars[] = {Unset("GIT_AUTHOR_NAME"), Unset("GIT_AUTHOR_EMAIL"),
                    Unset("GIT_COMMITTER_NAME"), Unset("GIT_COMMITTER_EMAIL"), Unset("EMAIL")};
    EXPECT_FALSE(HasIdentity(bg, wc).value());
    EXPECT_FALSE(HasIdentity(bg, {}).value());
    writeFile(wc, "x.txt", "x");
    const base::Error refused = Commit(bg, wc, "m");
    ASSERT_TRUE(refused);
    EXPECT_EQ(payload(refused)->step, Step::Commit);

    {
        testenv::ScopedEnv an("GIT_AUTHOR_NAME", "A"), ae("GIT_AUTHOR_EMAIL", "a@example.invalid"),
            cn("GIT_COMMITTER_NAME", "C"), ce("GIT_COMMITTER_EMAIL", "c@example.invalid");
        EXPECT_TRUE(HasIdentity(bg, wc).value());
    }
    ASSERT_FALSE(SetGlobalIdentity(bg, "Mia Müller", "mia@example.invalid"));
    EXPECT_TRUE(HasIdentity(bg, wc).value());
    EXPECT_EQ(git({}, {"config", "--global", "user.name"}), "Mia Müller\n");
    const base::Error committed = Commit(bg, wc, "m");
    EXPECT_FALSE(committed) << committed.message();
    EXPECT_EQ(git(wc, {"log", "-1", "--format=%an <%ae>"}), "Mia Müller <mia@example.invalid>\n");
}

TEST_F(Sync, GitStaysInsideTheProjectFolder) {
    // A folder without its own .git inside another working copy: nothing reaches the outer one.
    const std::string outer = path("seed");
    const std::string inner = outer + "/projekt";
    writeFile(inner, "datei.txt", "x");
    const std::string outerHead = git(outer, {"rev-parse", "HEAD"});
    const base::Error err = Commit(bg, inner, "m");
    ASSERT_TRUE(err);
    EXPECT_EQ(payload(err)->failure, Failure::NotTopLevel);
    EXPECT_EQ(payload(Pull(bg, inner, url_, {}))->failure, Failure::NotTopLevel);
    EXPECT_EQ(payload(HasChanges(bg, inner).error())->failure, Failure::GitFailed);
    EXPECT_EQ(git(outer, {"rev-parse", "HEAD"}), outerHead);
    EXPECT_EQ(git(outer, {"diff", "--cached", "--name-only"}), "");

    // Inherited variables that point git elsewhere do not redirect the project's git.
    const std::string wc = cloned("a");
    testenv::ScopedEnv dir("GIT_DIR", QByteArray::fromStdString(outer + "/.git"));
    testenv::ScopedEnv tree("GIT_WORK_TREE", QByteArray::fromStdString(outer));
    testenv::ScopedEnv index("GIT_INDEX_FILE", QByteArray::fromStdString(path("fremd.index")));
    writeFile(wc, "eigen.txt", "eigen");
    ASSERT_FALSE(Commit(bg, wc, "eigen"));
    EXPECT_FALSE(fs::exists(path("fremd.index")));
    Unset a("GIT_DIR"), b("GIT_WORK_TREE"), c("GIT_INDEX_FILE");
    EXPECT_EQ(git(outer, {"rev-parse", "HEAD"}), outerHead);
    EXPECT_EQ(git(wc, {"log", "-1", "--format=%s"}), "eigen\n");
}

TEST_F(Sync, FolderOfAnotherOwnerIsDubious) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the folder to another user";
    Unset sudo("SUDO_UID");
    const std::string wc = cloned("a");
    ASSERT_EQ(::chown(wc.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown((wc + "/.git").c_str(), 65534, 65534), 0);
    for (const base::Error& err : {HasChanges(bg, wc).error(), Commit(bg, wc, "m")}) {
        ASSERT_TRUE(err);
        EXPECT_EQ(payload(err)->failure, Failure::DubiousOwnership) << err.message();
    }
    // Never marked safe by the app.
    EXPECT_EQ(readFile(path("home/.gitconfig")).find("safe"), std::string::npos);
}

}  // namespace
}  // namespace gitclone
