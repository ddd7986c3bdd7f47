/*
 * Gives the tests around git over HTTP a controlled environment, a way to run git, a server
 * running in a thread and small repositories to serve. git() reads the process environment, so a
 * GitEnv must be alive while commits are made through makeBareRepo() or by a test.
 */
#include "gitfixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <sstream>

namespace devtest {

// The variables hold until this object is destroyed. With the terminal prompt off, rejected
// credentials make git fail instead of waiting for input.
GitEnv::GitEnv() {
    const std::pair<const char*, const char*> vars[] = {
        {"GIT_CONFIG_NOSYSTEM", "1"},   {"GIT_CONFIG_GLOBAL", "/dev/null"},
        {"GIT_AUTHOR_NAME", "Test"},    {"GIT_AUTHOR_EMAIL", "test@example.invalid"},
        {"GIT_COMMITTER_NAME", "Test"}, {"GIT_COMMITTER_EMAIL", "test@example.invalid"},
        {"GIT_TERMINAL_PROMPT", "0"},   {"GIT_ASKPASS", ""},
    };
    for (const auto& [name, value] : vars)
        vars_.push_back(std::make_unique<testenv::ScopedEnv>(name, value));
}

base::RunOutput git(const std::vector<std::string>& args, const std::string& workDir) {
    const auto ctx =
        base::Context::withTimeout(base::Context::background(), std::chrono::seconds(60));
    return base::run(ctx, base::Command{"git", args, workDir, {}, {}});
}

ServerThread::ServerThread(httplib::Server& server) : server_(server) {
    // Binding happens here, before the thread starts, so port() is valid once the constructor
    // returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() does nothing before the server runs, so wait for that.
    EXPECT_TRUE(testenv::waitUntil([this] { return server_.is_running(); }));
}

ServerThread::~ServerThread() {
    server_.stop();
    // Joining is possible because stop() makes listen_after_bind() return; destroying a joinable
    // thread would end the process.
    thread_.join();
}

void makeBareRepo(const std::string& root, const std::string& name) {
    const std::string work = root + "/" + name + ".work";
    const std::string bare = root + "/" + name + ".git";
    // The branch name is fixed because subjects() reads "main".
    ASSERT_FALSE(git({"init", "-q", "-b", "main", work}).error);
    QFile readme(QString::fromStdString(work + "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
    readme.write("# " + QByteArray::fromStdString(name) + "\n");
    readme.close();
    ASSERT_FALSE(git({"add", "-A"}, work).error);
    ASSERT_FALSE(git({"commit", "-q", "-m", "Erster Stand"}, work).error);
    // The commit is made in a work tree and then cloned bare, since git by default refuses pushes
    // to a checked-out branch.
    ASSERT_FALSE(git({"clone", "-q", "--bare", work, bare}).error);
    QDir(QString::fromStdString(work)).removeRecursively();
}

std::vector<std::string> subjects(const std::string& repoDir) {
    const auto out = git({"log", "--format=%s", "main"}, repoDir);
    EXPECT_FALSE(out.error) << out.output;
    std::vector<std::string> lines;
    std::istringstream in(out.output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace devtest
