#include <filesystem>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "gitclone/internal.h"
#include "gitfixture.h"

namespace gitclone {
namespace {

const base::Context bg = base::Context::background();

// A stand-in git on PATH, for what real git cannot be made to do on purpose: fail silently,
// print a URL with credentials, fail at one chosen step. It logs each subcommand.
class FakeGit : public gittest::GitFixture {
  protected:
    void SetUp() override {
        GitFixture::SetUp();
        const QString bin = QString::fromStdString(path("bin"));
        QDir().mkpath(bin);
        testenv::writeScript(bin, "git", R"(echo "$1" >> "$FAKE_GIT_LOG"
echo "$*" >> "$FAKE_GIT_LOG.args"
if test -n "$FAKE_GIT_ECHO"; then
  for a in "$@"; do printf '<%s>\n' "$a"; done
  printf 'prompt=%s pwd=%s ceiling=%s dir=%s\n' "$GIT_TERMINAL_PROMPT" "$PWD" \
    "$GIT_CEILING_DIRECTORIES" "${GIT_DIR-none}"
fi
test "$1" = ls-remote && printf '%s' "$FAKE_GIT_STDOUT"
printf '%s' "$FAKE_GIT_OUTPUT" >&2
if test "$1" = "$FAKE_GIT_FAIL_ON"; then exit "${FAKE_GIT_STATUS:-1}"; fi)");
        setEnv("PATH", bin.toStdString() + ":/usr/bin:/bin");
        setEnv("FAKE_GIT_LOG", path("calls"));
    }
    void setEnv(const char* name, const std::string& value) {
        env_.push_back(
            std::make_unique<testenv::ScopedEnv>(name, QByteArray::fromStdString(value)));
    }
};

TEST_F(FakeGit, PassesEachArgumentWholeForbidsPromptsAndStaysInTheProject) {
    setEnv("FAKE_GIT_ECHO", "1");
    setEnv("GIT_TERMINAL_PROMPT", "1");
    setEnv("GIT_DIR", path("anderswo"));
    const std::string dir = path("wc");
    QDir().mkpath(QString::fromStdString(dir));
    const auto out =
        runGit(bg, {Step::Commit, dir, {"commit", "-m", "  zwei\nZeilen \"x\" $HOME *", ""}});
    ASSERT_TRUE(out.ok()) << out.error().message();
    // Untrimmed on success.
    EXPECT_EQ(out->out, "<commit>\n<-m>\n<  zwei\nZeilen \"x\" $HOME *>\n<>\nprompt=0 pwd=" + dir +
                            " ceiling=" + path("").substr(0, path("").size() - 1) + " dir=none\n");
}

struct StepCase {
    const char* failOn;
    std::string output;
    std::function<base::Error(const std::string& wc)> call;
    Step step;
    std::string detail;
    std::string calls;
};

TEST_F(FakeGit, FailedStepsCarryGitsTrimmedWordsWithoutUserInfo) {
    const Credentials creds{"anna", "pw"};
    const std::string url = "https://gitlab.example/p.git";
    const StepCase cases[] = {
        {"status", "", [](auto& wc) { return HasChanges(bg, wc).error(); }, Step::Status, "",
         "status\n"},
        {"ls-files", "\n  fatal: kaputt \n\n",
         [](auto& wc) { return HasConflicts(bg, wc).error(); }, Step::Conflicts, "fatal: kaputt",
         "ls-files\n"},
        {"add", "fatal: add", [](auto& wc) { return Commit(bg, wc, "m"); }, Step::Add, "fatal: add",
         "add\n"},
        {"commit", "nichts", [](auto& wc) { return Commit(bg, wc, "m"); }, Step::Commit, "nichts",
         "add\ncommit\n"},
        {"clone", "fatal: 'https://anna:geheim@gitlab.example/p.git' not found",
         [&](auto& wc) {
             return Clone(bg, "https://anna:geheim@gitlab.example/p.git", wc + "/new", {});
         },
         Step::Clone, "fatal: 'https://gitlab.example/p.git' not found", "clone\n"},
        {"remote", "error: locked", [&](auto& wc) { return Clone(bg, url, wc + "/new", creds); },
         Step::CleanRemote, "error: locked", "clone\nremote\n"},
        // Progress frames and counting lines are no part of git's words.
        {"push",
         "Enumerating objects: 3, done.\nWriting objects:  50% (1/2)\rWriting objects: 100% "
         "(2/2), 1 KiB | 1 MiB/s, done.\nTotal 2 (delta 0), reused 0 (delta 0)\n"
         "remote: Zähle Objekte: 100% (2/2), Fertig.\n ! [rejected]  main -> main (fetch first)\n",
         [&](auto& wc) { return Push(bg, wc, url, creds); }, Step::Push,
         "! [rejected]  main -> main (fetch first)", "rev-parse\npush\n"},
        // The remote has branches, so the failed fetch stands.
        {"fetch", "fatal: x", [&](auto& wc) { return Pull(bg, wc, url, creds); }, Step::Fetch,
         "fatal: x", "fetch\nls-remote\n"},
    };
    setEnv("FAKE_GIT_STDOUT", "abc1234\trefs/heads/main");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failOn);
        const std::string wc = path(std::string("wc-") + c.failOn);
        QDir().mkpath(QString::fromStdString(wc + "/.git"));
        QFile::remove(QString::fromStdString(path("calls")));
        testenv::ScopedEnv failOn("FAKE_GIT_FAIL_ON", c.failOn);
        testenv::ScopedEnv output("FAKE_GIT_OUTPUT", QByteArray::fromStdString(c.output));
        const base::Error err = c.call(wc);
        ASSERT_TRUE(err);
        const GitError* e = err.as<GitError>();
        ASSERT_TRUE(e) << err.message();
        EXPECT_EQ(e->step, c.step);
        EXPECT_EQ(e->failure, Failure::GitFailed);
        EXPECT_EQ(e->detail, c.detail);
        EXPECT_EQ(readFile(path("calls")), c.calls);
    }
}

TEST_F(FakeGit, RefusalOfAFolderOfAnotherOwnerInAnyLanguage) {
    setEnv("FAKE_GIT_FAIL_ON", "status");
    setEnv("FAKE_GIT_STATUS", "128");
    const std::string wc = path("wc");
    QDir().mkpath(QString::fromStdString(wc));
    for (const char* text :
         {"fatal: detected dubious ownership in repository at '/media/usb/p'\nTo add an exception "
          "for this directory, call:\n\n\tgit config --global --add safe.directory /media/usb/p",
          "fatal: zweifelhafter Besitz im Repository erkannt: '/media/usb/p'\nRufen Sie auf:\n\n"
          "\tgit config --global --add safe.directory /media/usb/p"}) {
        testenv::ScopedEnv output("FAKE_GIT_OUTPUT", text);
        const base::Error err = HasChanges(bg, wc).error();
        ASSERT_TRUE(err.as<GitError>());
        EXPECT_EQ(err.as<GitError>()->failure, Failure::DubiousOwnership) << text;
    }
}

TEST(ProgressDisplay, FiguresAndPhasesFromAnyLanguage) {
    std::vector<Progress> seen;
    ProgressReader reader([&](const Progress& p) { seen.push_back(p); });
    // Pieces cut anywhere; the phase names are German, the figures are what counts.
    const std::string text =
        "Klone nach 'p' ...\nremote: Zähle Objekte:  50% (1/2)   \rremote: Zähle Objekte: 100% "
        "(2/2), Fertig.\nEmpfange Objekte:   0% (0/300)\rEmpfange Objekte:  33% (100/300)\r"
        "Empfange Objekte:  33% (101/300)\rremote: Total 3 (delta 0)\nEmpfange Objekte: 100% "
        "(300/300), 1 MiB | 2 MiB/s, Fertig.\nLöse Unterschiede auf: 100% (5/5), Fertig.\n";
    for (size_t i = 0; i < text.size(); i += 7) reader.feed(std::string_view(text).substr(i, 7));
    const std::vector<std::pair<int, int>> expected = {{50, 0}, {100, 0}, {0, 1},
                                                       {33, 1}, {100, 1}, {100, 2}};
    std::vector<std::pair<int, int>> got;
    for (const auto& p : seen) got.emplace_back(p.percent, p.phase);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(withoutProgress(text), "Klone nach 'p' ...\n");
}

TEST_F(FakeGit, CredentialsStayOffTheCommandLines) {
    const Credentials creds{"anna", "s3cret"};
    const std::string url = "https://old:pw@gitlab.example/p.git";
    const std::string wc = path("new");
    ASSERT_FALSE(Clone(bg, url, wc, creds));
    QDir().mkpath(QString::fromStdString(wc + "/.git"));
    ASSERT_FALSE(Pull(bg, wc, url, creds));
    ASSERT_FALSE(Push(bg, wc, url, creds));
    const std::string calls = readFile(path("calls.args"));
    EXPECT_THAT(calls,
                ::testing::HasSubstr("clone --progress https://gitlab.example/p.git " + wc + "\n"));
    EXPECT_THAT(calls,
                ::testing::HasSubstr("remote set-url origin https://gitlab.example/p.git\n"));
    EXPECT_THAT(calls, ::testing::HasSubstr("fetch --progress https://gitlab.example/p.git HEAD"));
    EXPECT_THAT(calls, ::testing::HasSubstr("push --progress https://gitlab.example/p.git\n"));
    EXPECT_EQ(calls.find("s3cret"), std::string::npos);
    EXPECT_EQ(calls.find("old"), std::string::npos);
}

TEST_F(FakeGit, AQuestionThatFailsIsAnErrorNeverANo) {
    // Exit status 1 is git's "no" for "rev-parse -q --verify"; another status (128: a broken
    // repository) must not pass for it, or a push would go out without its commit.
    const std::string wc = path("wc");
    QDir().mkpath(QString::fromStdString(wc + "/.git"));
    const struct {
        const char* status;
        bool failed;
    } cases[] = {{"1", false}, {"128", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        setEnv("FAKE_GIT_FAIL_ON", "rev-parse");
        setEnv("FAKE_GIT_STATUS", c.status);
        QFile::remove(QString::fromStdString(path("calls")));
        EXPECT_EQ(bool(Push(bg, wc, "https://gitlab.example/p.git", {})), c.failed);
        EXPECT_EQ(readFile(path("calls")).find("push") != std::string::npos, !c.failed);
        EXPECT_EQ(bool(MergeInProgress(bg, wc).error()), c.failed);
    }
}

TEST_F(FakeGit, EveryOperationNeedsGitOnPath) {
    setEnv("PATH", path("empty-bin"));
    const std::string wc = path("wc");
    QDir().mkpath(QString::fromStdString(wc));
    EXPECT_FALSE(Available());
    const std::function<base::Error()> ops[] = {
        // Before the target or the URL is looked at.
        [&] { return Clone(bg, "https://gitlab.example/p.git", wc, {}); },
        [&] {
            return Clone(bg, "-bad@x", path("new"), {"a", "b"});
        },
        [&] {
            return Pull(bg, wc, "-bad@x", {"a", "b"});
        },
        [&] {
            return Fetch(bg, wc, "-bad@x", {"a", "b"});
        },
        [&] { return Merge(bg, wc); },
        [&] { return Push(bg, wc, "https://gitlab.example/p.git", {}); },
        [&] { return HasChanges(bg, wc).error(); },
        [&] { return HasConflicts(bg, wc).error(); },
        [&] { return Commit(bg, wc, "m"); },
        [&] { return HasIdentity(bg, wc).error(); },
        [&] { return SetGlobalIdentity(bg, "a", "b"); },
        [&] { return ReadState(bg, wc).error(); },
        [&] { return ConflictedFiles(bg, wc).error(); },
        [&] { return KeepMine(bg, wc, "x"); },
        [&] { return TakeTheirs(bg, wc, "x"); },
        [&] { return MarkResolved(bg, wc, "x"); },
        [&] { return AbortMerge(bg, wc); },
        [&] { return MergeInProgress(bg, wc).error(); },
        [&] { return CommitMerge(bg, wc); },
    };
    for (const auto& op : ops) {
        const base::Error err = op();
        EXPECT_TRUE(err.is(ErrGitNotInstalled)) << err.message();
        ASSERT_TRUE(err.as<GitError>());
        EXPECT_EQ(err.as<GitError>()->failure, Failure::NotInstalled);
    }
    EXPECT_FALSE(std::filesystem::exists(path("new")));
}

}  // namespace
}  // namespace gitclone
