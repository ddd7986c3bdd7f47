#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/process.h"
#include "gitclone/gitclone.h"
#include "gitclone/markers.h"
#include "gitclone/refs.h"
#include "gitfixture.h"

namespace gitclone {
namespace {

const base::Context bg = base::Context::background();
namespace fs = std::filesystem;

class Conflicts : public gittest::Repos {
  protected:
    // Working copy "b" after a pull that collides with what "a" pushed: a changes (or deletes)
    // `file` to `theirs`, b to `mine`. An empty text means the side deleted the file.
    std::string conflicted(const std::string& file, const std::string& mine,
                           const std::string& theirs, const std::string& name = "r") {
        // Each call gets a remote of its own, seeded like the fixture's.
        remote_ = name + ".git";
        bareRepo(remote_);
        url_ = fileURL(remote_);
        git({}, {"clone", "--quiet", url_, path(name + "-seed")});
        commitFile(path(name + "-seed"), "README", "eins\nzwei\n");
        git(path(name + "-seed"), {"push", "--quiet", "origin", "main"});
        const std::string a = cloned(name + "-a");
        const std::string b = cloned(name + "-b");
        edit(a, file, theirs);
        EXPECT_FALSE(Commit(bg, a, "a"));
        EXPECT_FALSE(Push(bg, a, url_, {}));
        edit(b, file, mine);
        EXPECT_FALSE(Commit(bg, b, "b"));
        EXPECT_TRUE(Pull(bg, b, url_, {}));
        EXPECT_TRUE(MergeInProgress(bg, b).value());
        return b;
    }
    static void edit(const std::string& wc, const std::string& file, const std::string& text) {
        if (text.empty()) {
            fs::remove(wc + "/" + file);
        } else {
            writeFile(wc, file, text);
        }
    }
    // Finishes the merge and pushes; returns the file as the remote has it ("" when gone).
    std::string finishAndPush(const std::string& wc, const std::string& file) {
        EXPECT_FALSE(HasConflicts(bg, wc).value());
        const base::Error committed = CommitMerge(bg, wc);
        EXPECT_FALSE(committed) << committed.message();
        EXPECT_FALSE(MergeInProgress(bg, wc).value());
        const base::Error pushed = Push(bg, wc, url_, {});
        EXPECT_FALSE(pushed) << pushed.message();
        const auto listed =
            git({}, {"--git-dir", path(remote_), "ls-tree", "--name-only", "main", file});
        if (listed.empty()) return "";
        return git({}, {"--git-dir", path(remote_), "show", "main:" + file});
    }
    std::string remote_;
};

TEST_F(Conflicts, EachKindIsNamedAndResolvedByEitherSide) {
    struct Case {
        const char* label;
        std::string file, mine, theirs;
        ConflictKind kind;
        bool keepMine;
        std::string pushed;
    };
    const Case cases[] = {
        {"mine", "README", "eins\nvon b\n", "eins\nvon a\n", ConflictKind::BothModified, true,
         "eins\nvon b\n"},
        {"theirs", "README", "eins\nvon b\n", "eins\nvon a\n", ConflictKind::BothModified, false,
         "eins\nvon a\n"},
        {"deleted online, kept", "README", "eins\ngeändert\n", "", ConflictKind::DeletedByThem,
         true, "eins\ngeändert\n"},
        {"deleted online, taken", "README", "eins\ngeändert\n", "", ConflictKind::DeletedByThem,
         false, ""},
        {"deleted here, kept", "README", "", "eins\ngeändert\n", ConflictKind::DeletedByUs, true,
         ""},
        {"both added", "neu [1].txt", "b\n", "a\n", ConflictKind::BothAdded, false, "a\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string wc = conflicted(c.file, c.mine, c.theirs, "r" + std::to_string(n++));
        const auto files = ConflictedFiles(bg, wc);
        ASSERT_TRUE(files.ok()) << files.error().message();
        ASSERT_EQ(files->size(), 1u);
        EXPECT_EQ(files->front().path, c.file);
        EXPECT_EQ(files->front().kind, c.kind);
        EXPECT_TRUE(ReadState(bg, wc)->conflict);

        const base::Error err = c.keepMine ? KeepMine(bg, wc, c.file) : TakeTheirs(bg, wc, c.file);
        ASSERT_FALSE(err) << err.message();
        EXPECT_EQ(finishAndPush(wc, c.file), c.pushed);
        EXPECT_FALSE(ReadState(bg, wc)->conflict);
    }
}

TEST_F(Conflicts, FixedByHandAndMarkedResolved) {
    const std::string wc = conflicted("README", "eins\nvon b\n", "eins\nvon a\n");
    writeFile(wc, "README", "eins\nvon a und b\n");
    ASSERT_FALSE(MarkResolved(bg, wc, "README"));
    EXPECT_EQ(finishAndPush(wc, "README"), "eins\nvon a und b\n");
}

TEST_F(Conflicts, AbortGoesBackAndKeepsTheOwnCommit) {
    const std::string wc = conflicted("README", "eins\nvon b\n", "eins\nvon a\n");
    ASSERT_FALSE(AbortMerge(bg, wc));
    EXPECT_FALSE(MergeInProgress(bg, wc).value());
    EXPECT_FALSE(HasConflicts(bg, wc).value());
    EXPECT_FALSE(HasChanges(bg, wc).value());
    EXPECT_EQ(git(wc, {"log", "-1", "--format=%s"}), "b\n");
    EXPECT_EQ(readFile(wc + "/README"), "eins\nvon b\n");
}

class Standing : public gittest::Repos {};

TEST_F(Standing, CountsLocalIncomingAndOutgoing) {
    const std::string a = cloned("a");
    const std::string b = cloned("b");
    const auto state = [&] {
        const auto s = ReadState(bg, b);
        EXPECT_TRUE(s.ok()) << s.error().message();
        return std::vector<int>{s->localChanges, s->incoming, s->outgoing, s->onlineKnown,
                                s->conflict};
    };
    EXPECT_EQ(state(), (std::vector<int>{0, 0, 0, 1, 0})) << "clean";

    writeFile(b, "lokal.txt", "x");
    writeFile(b, "README", "geändert\n");
    EXPECT_EQ(state(), (std::vector<int>{2, 0, 0, 1, 0})) << "local edits";
    ASSERT_FALSE(Commit(bg, b, "lokal"));
    EXPECT_EQ(state(), (std::vector<int>{0, 0, 1, 1, 0})) << "local ahead";

    commitFile(a, "online.txt", "y");
    ASSERT_FALSE(Push(bg, a, url_, {}));
    EXPECT_EQ(state(), (std::vector<int>{0, 0, 1, 1, 0})) << "not fetched yet";
    ASSERT_FALSE(Fetch(bg, b, url_, {}));
    EXPECT_EQ(state(), (std::vector<int>{0, 1, 1, 1, 0})) << "both";

    ASSERT_FALSE(Merge(bg, b));
    ASSERT_FALSE(Push(bg, b, url_, {}));
    EXPECT_EQ(state(), (std::vector<int>{0, 0, 0, 1, 0})) << "push moved the tracking ref";
}

}  // namespace
}  // namespace gitclone

namespace gitclone {
namespace {

TEST_F(Conflicts, AHandEditedConflictFileIsTold) {
    const std::string wc = conflicted("README", "eins\nvon b\n", "eins\nvon a\n");
    auto edited = EditedSinceConflict(bg, wc, "README");
    ASSERT_TRUE(edited.ok()) << edited.error().message();
    EXPECT_FALSE(*edited);
    writeFile(wc, "README", "eins\nvon a und b\n");
    edited = EditedSinceConflict(bg, wc, "README");
    ASSERT_TRUE(edited.ok()) << edited.error().message();
    EXPECT_TRUE(*edited);
    EXPECT_TRUE(HoldsConflictMarkers(wc + "/.git/../README") == false);
    // No temporary stage files are left in the working copy.
    EXPECT_EQ(git(wc, {"status", "--porcelain", "--untracked-files=all"}), "UU README\n");
}

}  // namespace
}  // namespace gitclone

namespace gitclone {
namespace {

// Each operation as git leaves it in .git when it stops: someone else's operations are named and
// are no merge conflict; a merge begun in a terminal stays one for the conflict assistant.
TEST_F(Standing, OperationsBegunElsewhereAreNamedAndAreNoConflict) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> run;  // the last one stops at its conflict
        Underway underway;
        bool conflict;
    };
    const std::vector<Case> cases = {
        {"rebase", {{"pull", "--rebase", "-q"}}, Underway::Rebase, false},
        {"cherry-pick",
         {{"fetch", "-q"}, {"cherry-pick", "origin/main"}},
         Underway::CherryPick,
         false},
        {"revert", {{"revert", "HEAD~1"}}, Underway::Revert, false},
        {"am", {{"am", "-q", path("a.patch")}}, Underway::Am, false},
        {"bisect", {{"bisect", "start"}}, Underway::Bisect, false},
        {"merge", {{"pull", "--no-rebase", "-q"}}, Underway::None, true},
    };
    // Every copy has a commit of its own before the one online that collides with it.
    std::vector<std::string> copies;
    for (const Case& c : cases) {
        copies.push_back(cloned(std::string("wc-") + c.name));
        commitFile(copies.back(), "README", "von hier\n");
    }
    const std::string a = cloned("a");
    commitFile(a, "README", "von a\n");
    ASSERT_FALSE(Push(bg, a, url_, {}));
    writeFile(path(""), "a.patch", git(a, {"format-patch", "-1", "--stdout"}));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string& wc = copies[i];
        SCOPED_TRACE(c.name);
        for (const auto& args : c.run) {
            base::run(bg, base::Command{"git", args, wc, {}, {}});
        }
        EXPECT_EQ(UnderwayIn(wc), c.underway);
        const auto state = ReadState(bg, wc);
        ASSERT_TRUE(state.ok()) << state.error().message();
        EXPECT_EQ(state->underway, c.underway);
        EXPECT_EQ(state->conflict, c.conflict);
    }
}

}  // namespace
}  // namespace gitclone
