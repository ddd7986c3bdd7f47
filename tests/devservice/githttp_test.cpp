/*
 * Serves a bare repository through mountGitHttp and drives it with the real git client, adding a
 * plain HTTP request where the raw answer matters. The fixture creates the repository, mounts the
 * handler and then starts the server thread; tests build their addresses with url() and keep their
 * clones under path(). The handler's log lines collect in log, which the destructor searches for
 * the password once the server has stopped.
 */
#include "devservice/githttp.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <mutex>

#include "gitfixture.h"

namespace {

using devtest::git;

const std::string kUser = "gituser";
// Contains characters that mean something in a URL, and a colon, which also separates user and
// password in Basic auth. The server must therefore split at the first colon only.
const std::string kPassword = "pa:ss@w/rd%42";

// A git server with one bare repository "demo.git" behind Basic auth.
class GitHttpTest : public ::testing::Test {
  protected:
    // The members are already constructed when this body runs, so the callback may use log and
    // logMutex. The handler is mounted before the thread starts, so no request can arrive without
    // it.
    GitHttpTest() {
        root = tmp.path().toStdString() + "/repos";
        QDir().mkpath(QString::fromStdString(root));
        devtest::makeBareRepo(root, "demo");
        devservice::mountGitHttp(server, {root, kUser, kPassword, [this](const std::string& line) {
                                              std::lock_guard lock(logMutex);
                                              log += line + "\n";
                                          }});
        serverThread = std::make_unique<devtest::ServerThread>(server);
    }
    ~GitHttpTest() override {
        // Stops and joins the server thread first. After that nothing appends to log, so it can be
        // read without the lock.
        serverThread.reset();
        // Whatever happened, the log holds no credential.
        EXPECT_EQ(log.find(kPassword), std::string::npos) << log;
        // The form in which the credentials travel in the Authorization header; a logged header
        // would not contain the plain password.
        const auto basic =
            QByteArray::fromStdString(kUser + ":" + kPassword).toBase64().toStdString();
        EXPECT_EQ(log.find(basic), std::string::npos) << log;
    }

    // Without a user the address has no credentials part at all. Otherwise both are
    // percent-encoded: the password becomes pa%3Ass%40w%2Frd%2542. Unencoded, its "/" would end
    // the host part and "%42" would be read as "B".
    std::string url(const std::string& user, const std::string& password,
                    const std::string& repo = "demo") {
        auto esc = [](const std::string& s) {
            return QUrl::toPercentEncoding(QString::fromStdString(s)).toStdString();
        };
        const std::string auth = user.empty() ? "" : esc(user) + ":" + esc(password) + "@";
        return "http://" + auth + "127.0.0.1:" + std::to_string(serverThread->port()) + "/git/" +
               repo + ".git";
    }
    std::string path(const std::string& name) const {
        return tmp.path().toStdString() + "/" + name;
    }

    devtest::GitEnv gitEnv;
    QTemporaryDir tmp;
    std::string root;
    httplib::Server server;
    std::unique_ptr<devtest::ServerThread> serverThread;
    std::mutex logMutex;
    std::string log;
};

TEST_F(GitHttpTest, CloneAndPushWithTheRightCredentials) {
    const std::string work = path("work");
    auto out = git({"clone", url(kUser, kPassword), work});
    ASSERT_FALSE(out.error) << out.output;
    EXPECT_TRUE(QFile::exists(QString::fromStdString(work + "/README.md")));

    QFile file(QString::fromStdString(work + "/notes.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Hallo\n");
    file.close();
    ASSERT_FALSE(git({"add", "-A"}, work).error);
    ASSERT_FALSE(git({"commit", "-q", "-m", "Notizen ergänzt"}, work).error);
    out = git({"push", url(kUser, kPassword), "main"}, work);
    ASSERT_FALSE(out.error) << out.output;

    // Compares the full list, so the pushed commit must sit on top of the original one with
    // nothing else on main.
    EXPECT_EQ(devtest::subjects(root + "/demo.git"),
              (std::vector<std::string>{"Notizen ergänzt", "Erster Stand"}));
    EXPECT_NE(log.find("Push nach demo.git (200)"), std::string::npos) << log;

    // And the pushed commit comes back to a second clone through pull.
    const std::string second = path("second");
    ASSERT_FALSE(git({"clone", "-q", url(kUser, kPassword), second}).error);
    EXPECT_EQ(devtest::subjects(second).front(), "Notizen ergänzt");
}

TEST_F(GitHttpTest, RefusesMissingOrWrongCredentials) {
    const struct {
        const char* name;
        std::string user, password;
    } cases[] = {
        {"none", "", ""},
        {"wrong password", kUser, "wrong"},
        {"wrong user", "someone", kPassword},
        {"password prefix", kUser, kPassword.substr(0, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = path("clone");
        const auto out = git({"clone", url(c.user, c.password), target});
        EXPECT_TRUE(out.error);
        // The cases share one target folder, so each refused clone must leave none behind for the
        // next.
        EXPECT_FALSE(QDir(QString::fromStdString(target)).exists()) << out.output;
    }
    EXPECT_NE(log.find("abgewiesen: falsche Zugangsdaten (401)"), std::string::npos) << log;

    httplib::Client client("127.0.0.1", serverThread->port());
    // Sent without credentials. The 401 has to name the Basic scheme, because git waits for this
    // challenge before it sends any.
    const auto res = client.Get("/git/demo.git/info/refs?service=git-upload-pack");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401);
    // rfind with position 0 tests for a prefix; the realm's text is left open.
    EXPECT_EQ(res->get_header_value("WWW-Authenticate").rfind("Basic realm=", 0), 0u);
}

TEST_F(GitHttpTest, UnknownRepositoryIsNotFound) {
    // The credentials are right, so the failure comes from the repository's name.
    const auto out = git({"clone", url(kUser, kPassword, "missing"), path("missing")});
    EXPECT_TRUE(out.error);
    EXPECT_NE(out.output.find("not found"), std::string::npos) << out.output;
}

// A fetch that wants many refs makes git send a gzip-compressed request body.
TEST_F(GitHttpTest, FetchWithCompressedRequestBody) {
    // Builds one commit without a parent for each of 60 branches. The messages differ, so the
    // commits get different ids and the clone has to ask for each one.
    std::string stream;
    for (int i = 0; i < 60; ++i) {
        const std::string text = "branch " + std::to_string(i) + "\n";
        stream += "commit refs/heads/topic-" + std::to_string(i) + "\n";
        stream += "committer Test <test@example.invalid> 1700000000 +0000\n";
        // The count must equal the bytes of text including its newline: "branch 0" gives 9,
        // "branch 10" gives 10.
        stream += "data " + std::to_string(text.size()) + "\n" + text + "\n";
    }
    QFile input(QString::fromStdString(path("import.txt")));
    ASSERT_TRUE(input.open(QIODevice::WriteOnly));
    input.write(stream.data(), static_cast<qint64>(stream.size()));
    input.close();
    // fast-import reads its stream from stdin, which base::run leaves empty; go through sh.
    const auto ctx =
        base::Context::withTimeout(base::Context::background(), std::chrono::seconds(60));
    // The "sh" after the script becomes $0 and the path $1, so the shell doesn't interpret
    // characters in the path.
    const auto imported =
        base::run(ctx, {"sh",
                        {"-c", "git fast-import --quiet < \"$1\"", "sh", path("import.txt")},
                        root + "/demo.git",
                        {},
                        {}});
    ASSERT_FALSE(imported.error) << imported.output;

    // git writes its HTTP headers to this file and leaves out the bodies. Both variables are
    // restored when the test ends.
    testenv::ScopedEnv trace("GIT_TRACE_CURL", QByteArray::fromStdString(path("curl.trace")));
    testenv::ScopedEnv traceNoData("GIT_TRACE_CURL_NO_DATA", "1");
    const auto out =
        git({"clone", "-q", "--no-single-branch", url(kUser, kPassword), path("many")});
    ASSERT_FALSE(out.error) << out.output;
    EXPECT_TRUE(git({"rev-parse", "--verify", "origin/topic-59"}, path("many")).output.size() > 0);

    QFile traceFile(QString::fromStdString(path("curl.trace")));
    ASSERT_TRUE(traceFile.open(QIODevice::ReadOnly));
    // Proves that the clone took the compressed route; with fewer refs it could succeed without
    // testing it.
    EXPECT_TRUE(traceFile.readAll().contains("Content-Encoding: gzip"))
        << "git sent no compressed body";
}

}  // namespace
