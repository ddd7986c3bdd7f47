// What goes online when the folder is shared with assistants that run git themselves: histories
// built with real git, then the steps of a synchronisation (the app's commit, pull, the check
// right before the upload, push), and what the service's repository holds afterwards.

#include <filesystem>
#include <fstream>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gitclone/refs.h"
#include "gitclone/status.h"
#include "gitclone/upload.h"
#include "gitfixture.h"

namespace gitclone {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

const base::Context bg = base::Context::background();
const std::string kKey = "OPENAI_API_KEY=sk-proj-abcdefghijklmnopqrstuvwxyz0123\n";

struct Case;

class GateBase : public gittest::Repos {
  public:
    // The histories of the table below use these.
    using GitFixture::commitFile;
    using GitFixture::git;
    using GitFixture::path;
    using GitFixture::writeFile;
    using Repos::url_;

  protected:
    void SetUp() override {
        Repos::SetUp();
        // As Git for Windows users have it.
        git({}, {"config", "--global", "core.autocrlf", "true"});
        commitFile(path("seed"), "name.txt", "Name\n");
        commitFile(path("seed"), "alt.txt", "alt\n");
        git(path("seed"), {"push", "-q", "origin", "main"});
        wc_ = cloned("wc");
    }

  public:
    // Someone else's commit online.
    void online(const std::string& file, const std::string& content) {
        git(path("seed"), {"pull", "-q", "--no-rebase", "origin", "main"});
        commitFile(path("seed"), file, content);
        git(path("seed"), {"push", "-q", "origin", "main"});
    }

    std::vector<std::string> remoteTree() {
        std::vector<std::string> names;
        const std::string out = git(
            {}, {"--git-dir", path("remote.git"), "ls-tree", "-r", "--name-only", "-z", "main"});
        for (std::size_t p = 0; p < out.size();) {
            const auto end = out.find('\0', p);
            names.push_back(out.substr(p, end - p));
            p = end + 1;
        }
        return names;
    }
    std::string remoteFile(const std::string& file) {
        return git({}, {"--git-dir", path("remote.git"), "show", "main:" + file});
    }

    struct Synced {
        std::vector<std::string> held;  // "path" or "path@line:key"
        bool pushed = false;
    };
    // The synchronisation's steps, as the app runs them.
    Synced synchronise(const std::optional<CommitRequest>& request,
                       std::vector<std::string> approved = {}) {
        Synced result;
        if (request) {
            auto commit = CommitPaths(bg, wc_, *request);
            EXPECT_TRUE(commit.ok()) << commit.error().message();
            for (const auto& p : request->approved) approved.push_back(ApprovalKey(*commit, p));
        }
        const base::Error pulled = Pull(bg, wc_, url_, {});
        EXPECT_FALSE(pulled) << pulled.message();
        auto check = CheckUpload(bg, wc_, approved);
        EXPECT_TRUE(check.ok()) << check.error().message();
        if (!check.ok()) return result;
        for (const auto& h : check->held) {
            result.held.push_back(
                h.key.empty() ? h.path : h.path + "@" + std::to_string(h.line) + ":" + h.key);
        }
        if (result.held.empty()) {
            const base::Error pushed = Push(bg, wc_, url_, {});
            EXPECT_FALSE(pushed) << pushed.message();
            result.pushed = !pushed;
        }
        return result;
    }

    std::string wc_;
};

class Gate : public GateBase, public ::testing::WithParamInterface<int> {};
using Steps = GateBase;

struct Case {
    const char* name;
    std::function<void(Gate&)> history;
    std::optional<CommitRequest> request;
    std::vector<std::string> held;
    std::function<void(Gate&)> online;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"an assistant's git rm and git mv, both lines ticked",
         [](Gate& t) {
             t.git(t.wc_, {"rm", "-q", "alt.txt"});
             t.git(t.wc_, {"mv", "name.txt", "neuer-name.txt"});
         },
         CommitRequest{"Aufräumen", {"alt.txt", "neuer-name.txt", "name.txt"}, {}, {}},
         {},
         [](Gate& t) { EXPECT_THAT(t.remoteTree(), ElementsAre("README", "neuer-name.txt")); }},
        {"a case-only rename",
         [](Gate& t) {
             t.git(t.wc_, {"mv", "name.txt", "Name.txt"});
         },
         CommitRequest{"Groß", {"Name.txt", "name.txt"}, {}, {}},
         {},
         [](Gate& t) {
             EXPECT_THAT(t.remoteTree(), ElementsAre("Name.txt", "README", "alt.txt"));
         }},
        {"an assistant's commit adds a key line to a tracked file",
         [](Gate& t) { t.commitFile(t.wc_, "name.txt", "Name\n" + kKey); },
         std::nullopt,
         {"name.txt@2:sk-proj-…"},
         [](Gate& t) { EXPECT_EQ(t.remoteFile("name.txt"), "Name\n"); }},
        {"a .env renamed by an assistant's commit still counts under its old name",
         [](Gate& t) {
             t.writeFile(t.wc_, ".env", "X=1\n");
             t.git(t.wc_, {"add", ".env"});
             t.git(t.wc_, {"commit", "-q", "-m", "env"});
             t.git(t.wc_, {"mv", ".env", "notes.txt"});
             t.git(t.wc_, {"commit", "-q", "-m", "notes"});
         },
         std::nullopt,
         {".env", "notes.txt"},
         [](Gate& t) {
             EXPECT_THAT(t.remoteTree(), ElementsAre("README", "alt.txt", "name.txt"));
         }},
        {"a commit made while the dialog was open",
         [](Gate& t) {
             t.writeFile(t.wc_, "index.html", "<p>neu</p>\n");
             t.commitFile(t.wc_, ".env.production", "X=1\n");
         },
         CommitRequest{"Seite", {"index.html"}, {}, {}},
         {".env.production"},
         [](Gate& t) {
             EXPECT_THAT(t.remoteTree(), ElementsAre("README", "alt.txt", "name.txt"));
         }},
        {"a ticked build folder holding a .env",
         [](Gate& t) {
             t.writeFile(t.wc_, "build/app.js", "x\n");
             t.writeFile(t.wc_, "build/.env", "X=1\n");
         },
         CommitRequest{"Build", {"build"}, {}, {}},
         {"build/.env"},
         [](Gate& t) {
             EXPECT_THAT(t.remoteTree(), ElementsAre("README", "alt.txt", "name.txt"));
         }},
        {"a secret the user ticked despite the hold goes without a second question",
         [](Gate& t) { t.writeFile(t.wc_, ".env", kKey); },
         CommitRequest{"Mit Schlüssel", {".env"}, {}, {}, {".env"}},
         {},
         [](Gate& t) { EXPECT_EQ(t.remoteFile(".env"), kKey); }},
        {"a key already online is not asked about again, nor its file's later edits",
         [](Gate& t) {
             t.online("config.txt", kKey);
             t.git(t.wc_, {"pull", "-q", "--no-rebase", t.url_, "main"});
             t.commitFile(t.wc_, "config.txt", kKey + "FARBE=blau\n");
         },
         std::nullopt,
         {},
         [](Gate& t) { EXPECT_EQ(t.remoteFile("config.txt"), kKey + "FARBE=blau\n"); }},
    };
    return all;
}

TEST_P(Gate, WhatGoesOnline) {
    const Case& c = cases()[static_cast<std::size_t>(GetParam())];
    SCOPED_TRACE(c.name);
    c.history(*this);
    const Synced got = synchronise(c.request);
    EXPECT_EQ(got.held, c.held);
    EXPECT_EQ(got.pushed, c.held.empty());
    c.online(*this);
}

INSTANTIATE_TEST_SUITE_P(Histories, Gate, ::testing::Range(0, static_cast<int>(cases().size())));

TEST_F(Steps, AMergeCommitHoldsOnlyWhatWasTickedOfWhatAnAssistantStaged) {
    online("name.txt", "online\n");
    commitFile(wc_, "name.txt", "hier\n");
    ASSERT_FALSE(Fetch(bg, wc_, url_, {}));
    EXPECT_TRUE(Merge(bg, wc_));  // a conflict in name.txt
    // The assistant resolves it and stages everything, a .env with a live key included, and
    // a file it changed further after staging.
    writeFile(wc_, "name.txt", "beides\n");
    writeFile(wc_, ".env", kKey);
    writeFile(wc_, "notiz.txt", "eins\n");
    git(wc_, {"add", "-A"});
    writeFile(wc_, "notiz.txt", "eins\nzwei\n");

    const auto commit = CommitPaths(bg, wc_, {"Zusammengeführt", {"name.txt"}, {}, {}});
    ASSERT_TRUE(commit.ok()) << commit.error().message();
    EXPECT_FALSE(MergeHeadExists(wc_));
    // The .env is out of the merge commit and still on disk; the file changed after staging
    // had to stay (taking it out would lose the staged version).
    EXPECT_EQ(git(wc_, {"ls-tree", "-r", "--name-only", "HEAD"}),
              "README\nalt.txt\nname.txt\nnotiz.txt\n");
    EXPECT_EQ(readFile(wc_ + "/.env"), kKey);
    EXPECT_EQ(git(wc_, {"status", "--porcelain", "--untracked-files=all"}),
              " M notiz.txt\n?? .env\n");
    auto check = CheckUpload(bg, wc_, {});
    ASSERT_TRUE(check.ok());
    EXPECT_THAT(check->held, IsEmpty());
    EXPECT_EQ(check->outgoing.size(), 2u);
}

TEST_F(Steps, TakingBackKeepsEveryChangeAndOnlyWhileHeadIsTheOneChecked) {
    commitFile(wc_, "index.html", "<p>eins</p>\n");
    commitFile(wc_, "README", "eins\nzwei\n" + kKey);
    auto check = CheckUpload(bg, wc_, {});
    ASSERT_TRUE(check.ok());
    ASSERT_EQ(check->held.size(), 1u);
    EXPECT_FALSE(check->held[0].added);
    EXPECT_EQ(check->held[0].line, 3);
    EXPECT_EQ(check->outgoing.size(), 2u);

    // Someone commits after the check: nothing is taken back.
    commitFile(wc_, "later.txt", "x\n");
    const base::Error moved = TakeBackCommits(bg, wc_, check->head);
    ASSERT_TRUE(moved);
    ASSERT_NE(moved.as<TakeBackRefused>(), nullptr);
    EXPECT_EQ(moved.as<TakeBackRefused>()->reason, TakeBackRefused::Reason::Moved);

    check = CheckUpload(bg, wc_, {});
    ASSERT_TRUE(check.ok());
    ASSERT_FALSE(TakeBackCommits(bg, wc_, check->head));
    EXPECT_EQ(RefCommit(wc_, "HEAD"), RefCommit(wc_, "refs/remotes/origin/main"));
    // Every change is still here, staged, to be committed again without the key.
    EXPECT_EQ(git(wc_, {"status", "--porcelain"}), "M  README\nA  index.html\nA  later.txt\n");
    EXPECT_EQ(readFile(wc_ + "/README"), "eins\nzwei\n" + kKey);
    EXPECT_THAT(CheckUpload(bg, wc_, {})->outgoing, IsEmpty());
}

TEST_F(Steps, AlwaysIgnoreCutOffBeforeItsLastStepIsFinishedByTheNextRead) {
    commitFile(wc_, ".env", "X=1\n");
    writeFile(wc_, "index.html", "hallo\n");
    const std::string parent = *RefCommit(wc_, "HEAD");
    ASSERT_TRUE(CommitPaths(bg, wc_, {"Ignorieren", {"index.html"}, {".env"}, {".env"}}).ok());
    // As if the process had ended right after the commit: the real index still holds the old
    // entries, and the marker is there.
    git(wc_, {"update-index", "--add", "--cacheinfo",
              "100644," + git(wc_, {"rev-parse", parent + ":.env"}).substr(0, 40) + ",.env"});
    git(wc_, {"update-index", "--force-remove", ".gitignore"});
    const std::string tree = git(wc_, {"rev-parse", "HEAD^{tree}"}).substr(0, 40);
    {
        std::ofstream marker(wc_ + "/.git/tidewillow-commit.pending", std::ios::binary);
        marker << parent << '\0' << tree << '\0' << "index.html" << '\0' << ".gitignore" << '\0'
               << ".env" << '\0';
    }
    ASSERT_NE(git(wc_, {"status", "--porcelain"}), "");

    ASSERT_FALSE(FinishInterruptedCommit(bg, wc_));
    // The .env is out of the index (and ignored now), .gitignore back in it.
    EXPECT_EQ(git(wc_, {"status", "--porcelain"}), "");
    EXPECT_FALSE(fs::exists(wc_ + "/.git/tidewillow-commit.pending"));
    // Once HEAD has moved on, a marker is only forgotten.
    commitFile(wc_, "weiter.txt", "x\n");
    {
        std::ofstream marker(wc_ + "/.git/tidewillow-commit.pending", std::ios::binary);
        marker << parent << '\0' << tree << '\0' << ".env" << '\0';
    }
    git(wc_, {"add", "-f", ".env"});
    ASSERT_FALSE(FinishInterruptedCommit(bg, wc_));
    EXPECT_EQ(git(wc_, {"status", "--porcelain"}), "A  .env\n");
}

TEST_F(Steps, ALockAnotherProgramHoldsStopsTheCommitAndStays) {
    // A terminal's git is writing the index: the app's commit fails with git's words and
    // touches neither that lock nor anything else.
    writeFile(wc_, "index.html", "hallo\n");
    git(wc_, {"rm", "-q", "README"});
    const std::string head = *RefCommit(wc_, "HEAD");
    const std::string before = git(wc_, {"status", "--porcelain"});
    std::ofstream(wc_ + "/.git/index.lock") << "";

    const auto commit = CommitPaths(bg, wc_, {"Seite", {"index.html", "README"}, {}, {}});
    ASSERT_FALSE(commit.ok());
    const auto* e = commit.error().as<GitError>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->failure, Failure::GitFailed);
    EXPECT_NE(e->detail.find("index.lock"), std::string::npos) << e->detail;
    EXPECT_TRUE(fs::exists(wc_ + "/.git/index.lock"));
    EXPECT_EQ(RefCommit(wc_, "HEAD"), head);
    fs::remove(wc_ + "/.git/index.lock");
    EXPECT_EQ(git(wc_, {"status", "--porcelain"}), before);
}

TEST_F(Steps, GitignoreIsCommittedOnlyWhenWrittenNowOrTicked) {
    writeFile(wc_, ".gitignore", "/.env\n");
    git(wc_, {"add", ".gitignore"});
    git(wc_, {"commit", "-q", "-m", "ignore"});
    writeFile(wc_, ".gitignore", "/.env\n# meine Notiz\n");
    commitFile(wc_, "id_rsa", "k\n");
    writeFile(wc_, "index.html", "hallo\n");
    // The ignore line is there already: nothing written, and the unticked .gitignore stays.
    ASSERT_TRUE(CommitPaths(bg, wc_, {"Seite", {"index.html"}, {".env"}, {}}).ok());
    EXPECT_EQ(git(wc_, {"show", "HEAD:.gitignore"}), "/.env\n");
    EXPECT_EQ(git(wc_, {"status", "--porcelain"}), " M .gitignore\n");
    // Written now: committed with the new line.
    ASSERT_TRUE(CommitPaths(bg, wc_, {"Schlüssel", {}, {"id_rsa"}, {"id_rsa"}}).ok());
    EXPECT_EQ(git(wc_, {"show", "HEAD:.gitignore"}), "/.env\n# meine Notiz\n/id_rsa\n");
}

}  // namespace
}  // namespace gitclone
