#include <chrono>
#include <filesystem>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>

#include "gitclone/gitclone.h"
#include "gitfixture.h"

using ::testing::HasSubstr;

namespace gitclone {
namespace {

// Carries no deadline, so a hanging git would block these tests; only the deadline test derives a
// limited context from it.
const base::Context bg = base::Context::background();

// The payload of an error of this package; a failure when there is none.
GitError payload(const base::Error& err) {
    // ADD_FAILURE works in a function that returns a value, where ASSERT_TRUE would not compile.
    // The placeholder lets the caller go on without following a null pointer.
    const GitError* e = err.as<GitError>();
    if (!e) {
        ADD_FAILURE() << "no GitError in: " << err.message();
        return {Step::Clone, Failure::GitFailed, "<none>"};
    }
    return *e;
}

using gittest::Repos;

TEST_F(Repos, CloneCommitPushAndPull) {
    const std::string wc = cloned("a");
    EXPECT_EQ(git(wc, {"remote", "get-url", "origin"}), url_ + "\n");
    EXPECT_EQ(readFile(wc + "/README"), "eins\nzwei\n");
    EXPECT_FALSE(HasChanges(bg, wc).value());

    // Only an untracked file, and a deletion: both count and both are committed.
    writeFile(wc, "neu/datei.txt", "x");
    EXPECT_TRUE(HasChanges(bg, wc).value());
    std::filesystem::remove(wc + "/README");
    const std::string message = "  Erste Zeile mit Einrückung\n\nZweite Zeile \"zitiert\" $HOME";
    ASSERT_FALSE(Commit(bg, wc, message));
    // The stored message ends in one newline and git log adds another, hence two. Indentation,
    // quotes and $HOME must come back unchanged.
    EXPECT_EQ(git(wc, {"log", "-1", "--format=%B"}), message + "\n\n");
    EXPECT_FALSE(HasChanges(bg, wc).value());

    ASSERT_FALSE(Push(bg, wc, url_, {}));
    // ls-tree does not descend into folders, so neu/datei.txt appears as "neu". README is missing
    // because its deletion was committed too.
    EXPECT_EQ(remoteFiles(), "neu\n");
    // The fixture's "seed" copy still stands at the first commit and serves as the second user
    // here.
    ASSERT_FALSE(Pull(bg, path("seed"), url_, {}));
    EXPECT_EQ(readFile(path("seed") + "/neu/datei.txt"), "x");
    EXPECT_FALSE(std::filesystem::exists(path("seed") + "/README"));
}

TEST_F(Repos, DivergedHistoriesAreMergedAndPushed) {
    const std::string a = cloned("a");
    const std::string b = cloned("b");
    // Both copies start from the same commit and each adds a different file, so the histories
    // diverge but merge without a conflict.
    commitFile(a, "a.txt", "a");
    ASSERT_FALSE(Push(bg, a, url_, {}));
    writeFile(b, "b.txt", "b");
    ASSERT_FALSE(Commit(bg, b, "b"));

    const base::Error pulled = Pull(bg, b, url_, {});
    ASSERT_FALSE(pulled) << pulled.message();
    EXPECT_FALSE(HasConflicts(bg, b).value());
    // Accepted by the remote because the merge made by Pull contains a's commit; without that
    // Pull, the push would be rejected as not a fast-forward.
    ASSERT_FALSE(Push(bg, b, url_, {}));
    EXPECT_EQ(remoteFiles(), "README\na.txt\nb.txt\n");
}

TEST_F(Repos, SameLinesChangedOnBothSidesIsAConflict) {
    const std::string a = cloned("a");
    const std::string b = cloned("b");
    // Both sides replace line two, "zwei", with different text, which git cannot merge by itself.
    commitFile(a, "README", "eins\nvon a\n");
    ASSERT_FALSE(Push(bg, a, url_, {}));
    EXPECT_FALSE(HasConflicts(bg, b).value());
    writeFile(b, "README", "eins\nvon b\n");
    ASSERT_FALSE(Commit(bg, b, "b"));

    const base::Error pulled = Pull(bg, b, url_, {});
    ASSERT_TRUE(pulled);
    // Step::Merge shows that the fetch had worked. The conflict then stays in the working copy,
    // where HasConflicts finds it.
    EXPECT_EQ(payload(pulled).step, Step::Merge);
    EXPECT_EQ(payload(pulled).failure, Failure::GitFailed);
    EXPECT_THAT(payload(pulled).detail, HasSubstr("README"));
    EXPECT_TRUE(HasConflicts(bg, b).value());
}

TEST_F(Repos, FirstSynchronisationIntoAnEmptyRepository) {
    bareRepo("empty.git");
    const std::string url = fileURL("empty.git");
    const std::string wc = path("wc");
    ASSERT_FALSE(Clone(bg, url, wc, {}));
    writeFile(wc, "start.txt", "hallo");
    ASSERT_FALSE(Commit(bg, wc, "Start"));

    const base::Error pulled = Pull(bg, wc, url, {});
    ASSERT_FALSE(pulled) << pulled.message();
    ASSERT_FALSE(Push(bg, wc, url, {}));
    EXPECT_EQ(remoteFiles("empty.git"), "start.txt\n");
}

TEST_F(Repos, ExistingTargetIsRefusedBeforeGitRuns) {
    QDir().mkpath(QString::fromStdString(path("ordner")));
    writeFile(path("ordner"), "behalten.txt", "x");
    writeFile(path(""), "datei", "y");
    // One target is a folder with content, the other a regular file. Both must be refused with the
    // path as detail and keep their content.
    for (const std::string& target : {path("ordner"), path("datei")}) {
        const base::Error err = Clone(bg, url_, target, {});
        ASSERT_TRUE(err);
        EXPECT_EQ(payload(err).failure, Failure::TargetExists);
        EXPECT_EQ(payload(err).detail, target);
    }
    EXPECT_EQ(readFile(path("ordner/behalten.txt")), "x");
    EXPECT_FALSE(std::filesystem::exists(path("ordner/.git")));
    EXPECT_EQ(readFile(path("datei")), "y");
}

TEST_F(Repos, FailuresNameTheStepAndCarryGitsWords) {
    // A plain folder: reading fails with git's words; nothing that writes runs at all.
    const std::string plain = path("kein-repo");
    QDir().mkpath(QString::fromStdString(plain));
    writeFile(plain, "x.txt", "x");
    struct Case {
        Step step;
        Failure failure;
        // Wrapped in a function so that each call runs inside the loop, next to its own checks.
        std::function<base::Error()> call;
    };
    // On a plain folder the two queries fail in git itself, while the writing operations are
    // refused with NotTopLevel under their first step: Add for Commit, Fetch for Pull.
    const Case cases[] = {
        {Step::Status, Failure::GitFailed, [&] { return HasChanges(bg, plain).error(); }},
        {Step::Conflicts, Failure::GitFailed, [&] { return HasConflicts(bg, plain).error(); }},
        {Step::Add, Failure::NotTopLevel, [&] { return Commit(bg, plain, "m"); }},
        {Step::Fetch, Failure::NotTopLevel, [&] { return Pull(bg, plain, url_, {}); }},
        {Step::Push, Failure::NotTopLevel, [&] { return Push(bg, plain, url_, {}); }},
        {Step::Clone, Failure::GitFailed,
         [&] { return Clone(bg, fileURL("fehlt.git"), path("neu"), {}); }},
    };
    for (const auto& c : cases) {
        const base::Error err = c.call();
        ASSERT_TRUE(err);
        const GitError e = payload(err);
        EXPECT_EQ(e.step, c.step) << err.message();
        EXPECT_EQ(e.failure, c.failure) << err.message();
        if (c.failure == Failure::GitFailed) {
            EXPECT_FALSE(e.detail.empty()) << err.message();
        }
    }
    // A failed clone leaves no target folder behind, and none of the refused calls turned the
    // plain folder into a repository.
    EXPECT_FALSE(std::filesystem::exists(path("neu")));
    EXPECT_FALSE(std::filesystem::exists(plain + "/.git"));
}

TEST_F(Repos, RunIsKilledAtTheDeadline) {
    const std::string wc = cloned("a");
    // git runs this hook during "commit", after the add is done, so the deadline strikes in
    // Step::Commit and not in Step::Add.
    testenv::writeScript(QString::fromStdString(wc + "/.git/hooks"), "pre-commit",
                         "echo Prüfung läuft\nsleep 60");
    writeFile(wc, "x.txt", "x");

    const auto started = std::chrono::steady_clock::now();
    // The half second starts here and covers the whole Commit call, its add included.
    const auto ctx = base::Context::withTimeout(bg, std::chrono::milliseconds(500));
    const base::Error err = Commit(ctx, wc, "m");
    ASSERT_TRUE(err);
    // Far below the hook's minute: the run was killed, not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_EQ(payload(err).step, Step::Commit);
    EXPECT_EQ(payload(err).failure, Failure::Deadline);
    // The same error answers both as a GitError and as the general deadline error, so callers can
    // test for either.
    EXPECT_TRUE(err.is(base::ErrDeadlineExceeded));
}

}  // namespace
}  // namespace gitclone
