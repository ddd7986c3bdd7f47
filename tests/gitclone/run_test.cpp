#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>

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
test "$1" = clone && mkdir -p "$3"
if test -n "$FAKE_GIT_ECHO"; then
  for a in "$@"; do printf '<%s>\n' "$a"; done
  printf 'prompt=%s pwd=%s\n' "$GIT_TERMINAL_PROMPT" "$PWD"
fi
printf '%s' "$FAKE_GIT_OUTPUT"
test "$1" != "$FAKE_GIT_FAIL_ON")");
        setEnv("PATH", bin.toStdString() + ":/usr/bin:/bin");
        setEnv("FAKE_GIT_LOG", path("calls"));
    }
    void setEnv(const char* name, const std::string& value) {
        env_.push_back(
            std::make_unique<testenv::ScopedEnv>(name, QByteArray::fromStdString(value)));
    }
};

TEST_F(FakeGit, PassesEachArgumentWholeAndForbidsPrompts) {
    setEnv("FAKE_GIT_ECHO", "1");
    setEnv("GIT_TERMINAL_PROMPT", "1");
    const std::string dir = path("wc");
    QDir().mkpath(QString::fromStdString(dir));
    const auto out = runOutput(bg, dir, {"commit", "-m", "  zwei\nZeilen \"x\" $HOME *", ""});
    ASSERT_TRUE(out.ok()) << out.error().message();
    // Untrimmed on success.
    EXPECT_EQ(out.value(),
              "<commit>\n<-m>\n<  zwei\nZeilen \"x\" $HOME *>\n<>\nprompt=0 pwd=" + dir + "\n");
}

struct StepCase {
    const char* failOn;
    std::string output;
    std::function<base::Error(const std::string& wc)> call;
    std::string message;
    std::string calls;
};

TEST_F(FakeGit, FailedStepsCarryGitsTrimmedWordsWithoutUserInfo) {
    const Credentials creds{"anna", "pw"};
    const std::string url = "https://gitlab.example/p.git";
    const StepCase cases[] = {
        {"status", "", [](auto& wc) { return HasChanges(bg, wc).error(); },
         "git status fehlgeschlagen: ", "status\n"},
        {"diff", "\n  fatal: kaputt \n\n", [](auto& wc) { return HasConflicts(bg, wc).error(); },
         "git diff fehlgeschlagen: fatal: kaputt", "diff\n"},
        {"add", "fatal: add", [](auto& wc) { return Commit(bg, wc, "m"); },
         "git add fehlgeschlagen: fatal: add", "add\n"},
        {"commit", "nichts", [](auto& wc) { return Commit(bg, wc, "m"); },
         "git commit fehlgeschlagen: nichts", "add\ncommit\n"},
        {"clone", "fatal: 'https://anna:geheim@gitlab.example/p.git' not found",
         [&](auto& wc) {
             return Clone(bg, "https://anna:geheim@gitlab.example/p.git", wc + "/new", {});
         },
         "git clone fehlgeschlagen: fatal: 'https://gitlab.example/p.git' not found", "clone\n"},
        {"remote", "error: locked", [&](auto& wc) { return Clone(bg, url, wc + "/new", creds); },
         "Remote-URL konnte nach dem Klonen nicht bereinigt werden: error: locked",
         "clone\nremote\n"},
        {"push", "", [&](auto& wc) { return Push(bg, wc, url, creds); },
         "git push fehlgeschlagen: ", "push\n"},
        // The remote has branches, so the failed pull stands.
        {"pull", "abc1234\trefs/heads/main", [&](auto& wc) { return Pull(bg, wc, url, creds); },
         "git pull fehlgeschlagen: abc1234\trefs/heads/main", "pull\nls-remote\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failOn);
        const std::string wc = path(std::string("wc-") + c.failOn);
        QDir().mkpath(QString::fromStdString(wc));
        QFile::remove(QString::fromStdString(path("calls")));
        testenv::ScopedEnv failOn("FAKE_GIT_FAIL_ON", c.failOn);
        testenv::ScopedEnv output("FAKE_GIT_OUTPUT", QByteArray::fromStdString(c.output));
        const base::Error err = c.call(wc);
        ASSERT_TRUE(err);
        EXPECT_EQ(err.message(), c.message);
        EXPECT_EQ(readFile(path("calls")), c.calls);
    }
}

TEST_F(FakeGit, CredentialsStayOffTheCommandLines) {
    const Credentials creds{"anna", "s3cret"};
    const std::string url = "https://old:pw@gitlab.example/p.git";
    const std::string wc = path("new");
    ASSERT_FALSE(Clone(bg, url, wc, creds));
    ASSERT_FALSE(Pull(bg, wc, url, creds));
    ASSERT_FALSE(Push(bg, wc, url, creds));
    EXPECT_EQ(readFile(path("calls.args")),
              "clone https://gitlab.example/p.git " + wc +
                  "\n"
                  "remote set-url origin https://gitlab.example/p.git\n"
                  "pull --no-rebase https://gitlab.example/p.git\n"
                  "push https://gitlab.example/p.git\n");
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
        [&] { return Push(bg, wc, "https://gitlab.example/p.git", {}); },
        [&] { return HasChanges(bg, wc).error(); },
        [&] { return HasConflicts(bg, wc).error(); },
        [&] { return Commit(bg, wc, "m"); },
    };
    for (const auto& op : ops) {
        const base::Error err = op();
        EXPECT_EQ(err, ErrGitNotInstalled) << err.message();
    }
    EXPECT_EQ(ErrGitNotInstalled.message(), "Git ist nicht installiert");
}

}  // namespace
}  // namespace gitclone
