// The service changed the account's git password after sign-in: one synchronisation heals it
// with one more read of the account, and the user never sees the refusal.
#include <atomic>
#include <memory>
#include <thread>

#include <httplib.h>

#include <QFile>
#include <QLayout>

#include "base/process.h"
#include "devservice/githttp.h"
#include "session/tokenstore.h"
#include "ui/tabs.h"
#include "uitest.h"

namespace {

class GitHealTest : public uitest::ScreenTest {
  protected:
    void SetUp() override {
        uitest::ScreenTest::SetUp();
        if (!needKeyring()) GTEST_SKIP() << "needs scripts/with-test-keyring";
        useTestHome();
        QDir().mkpath(path("repos"));
        git({"init", "--bare", "-q", path("repos/demo.git")});
        git({"clone", "-q", path("repos/demo.git"), path("root/demo")});
        writeFile(path("root/demo/README.md"), "Hallo\n");
        git({"add", "-A"}, path("root/demo"));
        git({"commit", "-q", "-m", "Anfang"}, path("root/demo"));
        git({"push", "-q", "origin", "HEAD:main"}, path("root/demo"));
        git({"commit", "-q", "--allow-empty", "-m", "noch nicht online"}, path("root/demo"));

        // Only the new password opens the repositories now.
        devservice::mountGitHttp(git_, {path("repos").toStdString(), "mia", "neu", {}});
        const int port = git_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { git_.listen_after_bind(); });
        ASSERT_TRUE(testenv::waitUntil([this] { return git_.is_running(); }));
        url_ = "http://127.0.0.1:" + std::to_string(port) + "/git/demo.git";
        git({"remote", "set-url", "origin", QString::fromStdString(url_)}, path("root/demo"));

        prefs->setValue("root_dir", path("root"));
        ASSERT_FALSE(session::SaveToken("tok"));
        // The service tells the old password until the test changes it.
        server.on("GET", "/api/v1/account", [changed = changed_](const testsupport::Request&) {
            return testsupport::Response{
                200, std::string(R"({"account":{"handle":"mia","gitlab_username":"mia",)") +
                         R"("gitlab_password":")" + (*changed ? "neu" : "alt") + R"("}})"};
        });
        server.on("GET", "/api/v1/projects",
                  testsupport::Response{200, R"({"projects":[{"id":1,"name":"Demo","slug":"demo",)"
                                             R"("git_url":")" +
                                                 url_ + R"("}]})"});
    }
    void TearDown() override {
        uitest::ScreenTest::TearDown();
        git_.stop();
        if (thread_.joinable()) thread_.join();
    }

    httplib::Server git_;
    std::thread thread_;
    std::string url_;
    std::shared_ptr<std::atomic<bool>> changed_ = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(GitHealTest, AChangedPasswordHealsInsideOneSynchronisation) {
    QWidget* tab = showProjectsTab();
    TW_ASSERT_EVENTUALLY(projects->rowCount() == 1 && !projects->refreshing(projects->at(0)->key));
    // Changed online after the list was loaded.
    *changed_ = true;
    const size_t reads = server.count("GET", "/api/v1/account");

    uitest::button(tab, "Synchronisieren")->click();
    QLabel* status = uitest::label(tab, "projectStatus");
    TW_ASSERT_EVENTUALLY(projects->at(0)->running() == model::Operation::None &&
                         projects->at(0)->outcome != model::Outcome::None);
    EXPECT_EQ(status->text(), QStringLiteral("Synchronisiert."));
    EXPECT_EQ(server.count("GET", "/api/v1/account"), reads + 1);
    EXPECT_EQ(git({"--git-dir", path("repos/demo.git"), "rev-parse", "main"}),
              git({"rev-parse", "HEAD"}, path("root/demo")));
}

}  // namespace
