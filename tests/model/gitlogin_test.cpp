// Healing a refused git login and a read that broke off, with real git over HTTP.
#include <atomic>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "../gitclone/gitfixture.h"
#include "devservice/githttp.h"
#include "model/gitlogin.h"

namespace model {
namespace {

const gitclone::Credentials kOld{"mia", "alt-passwort"};
const gitclone::Credentials kNew{"mia", "neu-passwort"};

using gittest::bounded;

// The service changed the account's git password: the git server takes only the new one.
class Healing : public gittest::GitFixture {
  protected:
    void SetUp() override {
        GitFixture::SetUp();
        seededRepo("repos/demo.git", "hallo\n");
        devservice::mountGitHttp(server_, {path("repos"), kNew.Username, kNew.Password, {}});
        // The first `failing_` requests meet a service in maintenance.
        server_.set_pre_routing_handler(
            [this](const httplib::Request& req, httplib::Response& res) {
                ++requests_;
                if (req.method == "POST") ++posts_;
                if (failing_ > 0) {
                    --failing_;
                    res.status = 503;
                    res.set_content("Wartung", "text/plain");
                    return httplib::Server::HandlerResponse::Handled;
                }
                return httplib::Server::HandlerResponse::Unhandled;
            });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        ASSERT_TRUE(testenv::waitUntil([this] { return server_.is_running(); }));
        setRetryPause(std::chrono::milliseconds(50));
    }
    void TearDown() override {
        server_.stop();
        if (thread_.joinable()) thread_.join();
        setRetryPause(std::chrono::seconds(3));
    }
    std::string url() const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/git/demo.git";
    }
    // The account as the service now tells it, counted.
    GitLogin::ReadAccount account() {
        return [this](const base::Context&) -> base::Result<gitclone::Credentials> {
            ++accountReads_;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return kNew;
        };
    }
    base::Error clone(GitLogin& login, const std::string& name) {
        return runHealed(bounded(), login, Transfer::Read, [&](const auto& creds) {
            return gitclone::Clone(bounded(), url(), path(name), creds);
        });
    }
    static gitclone::Trouble troubleOf(const base::Error& err) {
        const auto* e = err.as<gitclone::GitError>();
        return e ? e->diagnosis.trouble : gitclone::Trouble::None;
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int> failing_{0};
    std::atomic<int> requests_{0};
    std::atomic<int> posts_{0};
    std::atomic<int> accountReads_{0};
};

TEST_F(Healing, AChangedPasswordIsReadOnceForRunsRefusedTogether) {
    GitLogin login(kOld, account());
    base::Error a, b;
    std::thread first([&] { a = clone(login, "a"); });
    std::thread second([&] { b = clone(login, "b"); });
    first.join();
    second.join();
    EXPECT_FALSE(a) << a.message();
    EXPECT_FALSE(b) << b.message();
    EXPECT_EQ(accountReads_, 1);
    EXPECT_EQ(login.current().Password, kNew.Password);

    // An upload refused for its login is repeated with the new one (a session that still
    // holds the old login reads the account once).
    commitFile(path("a"), "neu.txt", "x\n");
    GitLogin stale(kOld, account());
    const base::Error pushed = runHealed(bounded(), stale, Transfer::Upload, [&](const auto& c) {
        return gitclone::Push(bounded(), path("a"), url(), c);
    });
    EXPECT_FALSE(pushed) << pushed.message();
    EXPECT_EQ(accountReads_, 2);
    EXPECT_EQ(git({}, {"--git-dir", path("repos/demo.git"), "rev-parse", "main"}),
              git(path("a"), {"rev-parse", "HEAD"}));
}

TEST_F(Healing, AnUnchangedPasswordIsSaidAfterOneRead) {
    GitLogin login({kNew.Username, "falsch"},
                   [this](const base::Context&) -> base::Result<gitclone::Credentials> {
                       ++accountReads_;
                       return gitclone::Credentials{kNew.Username, "falsch"};
                   });
    const base::Error err = clone(login, "a");
    EXPECT_EQ(troubleOf(err), gitclone::Trouble::AccessDenied) << err.message();
    EXPECT_EQ(accountReads_, 1);
    EXPECT_FALSE(std::filesystem::exists(path("a")));
}

TEST_F(Healing, AReadIsTriedOnceMoreAfterA5xxAnUploadIsNot) {
    GitLogin login(kNew, account());
    failing_ = 1;
    base::Error err = clone(login, "a");
    EXPECT_FALSE(err) << err.message();

    // Twice in maintenance: the read is tried once more, not a third time.
    failing_ = 2;
    requests_ = 0;
    err = clone(login, "b");
    EXPECT_EQ(troubleOf(err), gitclone::Trouble::ServiceUnavailable) << err.message();
    EXPECT_EQ(requests_, 2);

    // An upload that met a 5xx is not repeated: it may have reached the service.
    commitFile(path("a"), "neu.txt", "x\n");
    failing_ = 1000;
    requests_ = 0;
    err = runHealed(bounded(), login, Transfer::Upload, [&](const auto& creds) {
        return gitclone::Push(bounded(), path("a"), url(), creds);
    });
    EXPECT_EQ(troubleOf(err), gitclone::Trouble::ServiceUnavailable) << err.message();
    EXPECT_EQ(requests_, 1);
    EXPECT_EQ(accountReads_, 0);
}

}  // namespace
}  // namespace model
