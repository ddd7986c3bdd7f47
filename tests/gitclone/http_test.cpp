/*
 * Runs clone, commit, pull and push against a git HTTP server on loopback and checks that the
 * password works without showing up in stored files or on command lines. SetUp seeds one of two
 * bare repositories, starts the server on its own thread and only then turns on git's trace, which
 * the first test searches afterwards. TearDown stops the server before it joins the thread.
 */
#include <filesystem>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <QByteArray>

#include "devservice/githttp.h"
#include "gitclone/gitclone.h"
#include "gitfixture.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace gitclone {
namespace {

// The letters in the middle survive any encoding, so finding them finds a leak in any form.
const std::string kSecretCore = "Xq7Geheim";
// The special characters break any layer that decodes, splits or expands the password: URL
// decoding would turn "%41" into "A", and a shell would replace $HOME. The login then fails,
// because the server compares against the same constant.
const Credentials kCreds{"anna.b@example", "p:w@/%41 ü'\"" + kSecretCore + "$HOME"};

// Real git over smart HTTP on loopback, behind Basic auth, with every git process's command
// line recorded (GIT_TRACE2_EVENT logs each child's argv, the credential helper's included).
class GitHttp : public gittest::GitFixture {
  protected:
    void SetUp() override {
        GitFixture::SetUp();
        const std::string root = path("repos");
        bareRepo("repos/demo.git");
        bareRepo("repos/leer.git");
        git({}, {"clone", "--quiet", fileURL("repos/demo.git"), path("seed")});
        commitFile(path("seed"), "README", "hallo\n");
        git(path("seed"), {"push", "--quiet", "origin", "main"});

        devservice::mountGitHttp(server_, {root, kCreds.Username, kCreds.Password, {}});
        // Binding here rather than on the thread makes the port known before any test builds a
        // URL.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        ASSERT_TRUE(testenv::waitUntil([this] { return server_.is_running(); }));
        // Set last, so the git runs of the setup above stay out of the trace.
        env_.push_back(std::make_unique<testenv::ScopedEnv>(
            "GIT_TRACE2_EVENT", QByteArray::fromStdString(path("trace.json"))));
    }
    void TearDown() override {
        // stop() makes listen_after_bind() return, without which join() would wait forever. A
        // thread still joinable when the fixture is destroyed would terminate the program.
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    // userInfo goes in unchanged before the host, so it has to bring its own "@", as in
    // "alt:alt@".
    std::string url(const std::string& repo, const std::string& userInfo = "") const {
        return "http://" + userInfo + "127.0.0.1:" + std::to_string(port_) + "/git/" + repo +
               ".git";
    }

    // The forms the password could take when it leaks.
    static std::vector<std::string> secretForms() {
        // The second form is what a Basic auth header carries. Base64 hides the core's letters, so
        // it needs a search of its own.
        return {kSecretCore, QByteArray::fromStdString(kCreds.Username + ":" + kCreds.Password)
                                 .toBase64()
                                 .toStdString()};
    }

    void expectNoSecretUnder(const std::string& dir) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
            if (!entry.is_regular_file()) continue;
            const std::string content = readFile(entry.path().string());
            for (const auto& secret : secretForms()) {
                EXPECT_EQ(content.find(secret), std::string::npos)
                    << "password in " << entry.path();
            }
        }
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

// A hang (a password prompt) fails the test instead of blocking it.
using gittest::bounded;

TEST_F(GitHttp, CloneCommitPullPushWithCredentialsThatNoCommandLineShows) {
    const std::string a = path("a");
    const std::string b = path("b");
    // Old user-info in the project URL is replaced and not kept in "origin".
    base::Error err = Clone(bounded(), url("demo", "alt:alt@"), a, kCreds);
    ASSERT_FALSE(err) << err.message();
    EXPECT_EQ(git(a, {"remote", "get-url", "origin"}), url("demo") + "\n");
    // b is cloned before a pushes, so neu.txt can reach it only through the later Pull.
    ASSERT_FALSE(Clone(bounded(), url("demo"), b, kCreds));

    writeFile(a, "neu.txt", "von a");
    ASSERT_FALSE(Commit(bounded(), a, "Neu"));
    ASSERT_FALSE(Pull(bounded(), a, url("demo"), kCreds));
    err = Push(bounded(), a, url("demo"), kCreds);
    ASSERT_FALSE(err) << err.message();
    err = Pull(bounded(), b, url("demo"), kCreds);
    ASSERT_FALSE(err) << err.message();
    EXPECT_EQ(readFile(b + "/neu.txt"), "von a");

    expectNoSecretUnder(a + "/.git");
    expectNoSecretUnder(b + "/.git");
    const std::string trace = readFile(path("trace.json"));
    // The trace did record the helper's run, so its silence about the password means something.
    EXPECT_THAT(trace, HasSubstr("TIDEWILLOW_GIT_PASSWORD"));
    EXPECT_THAT(trace, HasSubstr("remote-http"));
    for (const auto& secret : secretForms()) {
        EXPECT_EQ(trace.find(secret), std::string::npos) << "password on a git command line";
    }
}

TEST_F(GitHttp, FirstSynchronisationIntoAnEmptyRepository) {
    const std::string wc = path("wc");
    ASSERT_FALSE(Clone(bounded(), url("leer"), wc, kCreds));
    writeFile(wc, "start.txt", "x");
    ASSERT_FALSE(Commit(bounded(), wc, "Start"));
    // The remote has no commit yet, and Pull must accept that as success; the Push after it
    // creates "main".
    base::Error err = Pull(bounded(), wc, url("leer"), kCreds);
    ASSERT_FALSE(err) << err.message();
    err = Push(bounded(), wc, url("leer"), kCreds);
    ASSERT_FALSE(err) << err.message();
    EXPECT_EQ(git({}, {"--git-dir", path("repos/leer.git"), "ls-tree", "--name-only", "main"}),
              "start.txt\n");
}

TEST_F(GitHttp, MissingOrWrongCredentialsFailWithoutAPrompt) {
    // An inherited permission to prompt does not reach git.
    testenv::ScopedEnv prompt("GIT_TERMINAL_PROMPT", "1");
    const std::string wc = path("wc");
    // This clone uses the right password, so the failures below come from the credentials alone.
    // The commit after it gives Push something to send.
    ASSERT_FALSE(Clone(bounded(), url("demo"), wc, kCreds));
    writeFile(wc, "x.txt", "x");
    ASSERT_FALSE(Commit(bounded(), wc, "x"));

    for (const Credentials& creds : {Credentials{}, Credentials{kCreds.Username, "falsch"}}) {
        SCOPED_TRACE(creds.Password);
        // All three calls run before the first check. Pull is expected to report Step::Fetch,
        // because the refusal comes at its first contact with the server.
        const std::pair<Step, base::Error> results[] = {
            {Step::Clone, Clone(bounded(), url("demo"), path("neu"), creds)},
            {Step::Fetch, Pull(bounded(), wc, url("demo"), creds)},
            {Step::Push, Push(bounded(), wc, url("demo"), creds)},
        };
        for (const auto& [step, err] : results) {
            ASSERT_TRUE(err);
            const GitError* e = err.as<GitError>();
            ASSERT_TRUE(e) << err.message();
            EXPECT_EQ(e->step, step);
            EXPECT_EQ(e->failure, Failure::GitFailed);
            EXPECT_THAT(e->detail, Not(HasSubstr("falsch")));
        }
        // Both rounds clone into "neu", so a folder left by the first would make the second fail
        // for a different reason.
        EXPECT_FALSE(std::filesystem::exists(path("neu")));
    }
}

}  // namespace
}  // namespace gitclone
