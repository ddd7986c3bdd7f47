#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>

#include "gitclone/internal.h"
#include "gitfixture.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace gitclone {
namespace {

TEST(NormalizeURL, PrefixesOnlyWithoutSchemeAndAt) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "https://"},
        {"gitlab.example/g/p.git", "https://gitlab.example/g/p.git"},
        {" gitlab.example/p ", "https:// gitlab.example/p "},
        {"https://gitlab.example/g/p.git", "https://gitlab.example/g/p.git"},
        {"git@gitlab.example:g/p.git", "git@gitlab.example:g/p.git"},
        {"gitlab.example/a@b", "gitlab.example/a@b"},
        {"file:///srv/p.git", "file:///srv/p.git"},
    };
    for (const auto& [raw, want] : cases) EXPECT_EQ(NormalizeURL(raw), want) << raw;
}

TEST(StripUserInfo, RemovesUserInfoFromEveryURLInText) {
    const std::pair<std::string, std::string> cases[] = {
        {"fatal: 'https://anna:geheim@host/p.git/' not found",
         "fatal: 'https://host/p.git/' not found"},
        {"https://a@b:c@@host:8443?x", "https://host:8443?x"},
        {"from http://u@h/a and ssh://git@h2/b", "from http://h/a and ssh://h2/b"},
        {"git@host:g/p.git stays, so does mail@example.org",
         "git@host:g/p.git stays, so does mail@example.org"},
        {"https://host/path@v1", "https://host/path@v1"},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(stripUserInfo(text), want) << text;
}

struct AuthCase {
    std::string raw;
    Credentials creds;
    // Empty when the URL is refused.
    std::string url;
    // The remote the credential helper is bound to; empty when credentials are not handed over.
    std::string helperFor;
};

bool hasValue(const EnvList& env, const std::string& value) {
    for (const auto& entry : env) {
        if (entry.second == value) return true;
    }
    return false;
}

TEST(AuthenticatedURL, KeepsCredentialsOffTheURL) {
    const AuthCase cases[] = {
        {"gitlab.example/p.git", {"", ""}, "https://gitlab.example/p.git", ""},
        // No password: the user name is not used and git's own configuration applies.
        {"gitlab.example/p.git", {"anna", ""}, "https://gitlab.example/p.git", ""},
        {"git@gitlab.example:g/p.git", {"anna", ""}, "git@gitlab.example:g/p.git", ""},
        {"https://old:pw@gitlab.example/p.git",
         {"anna", ""},
         "https://old:pw@gitlab.example/p.git",
         ""},
        // With a password the old user-info goes and the pair reaches git through the helper.
        {"https://old:pw@gitlab.example/g/p.git",
         {"anna", "s3cret"},
         "https://gitlab.example/g/p.git",
         "https://gitlab.example"},
        {"gitlab.example:8443/p.git",
         {"anna", "s3cret"},
         "https://gitlab.example:8443/p.git",
         "https://gitlab.example:8443"},
        {"http://[::1]:8080/p.git?x#y",
         {"", "s3cret"},
         "http://[::1]:8080/p.git?x#y",
         "http://[::1]:8080"},
        // With a password only https, or plain http that stays on this machine.
        {"http://127.0.0.1:8765/git/p.git",
         {"anna", "s3cret"},
         "http://127.0.0.1:8765/git/p.git",
         "http://127.0.0.1:8765"},
        {"http://127.8.9.10/p.git",
         {"anna", "s3cret"},
         "http://127.8.9.10/p.git",
         "http://127.8.9.10"},
        {"HTTP://LocalHost/p.git",
         {"anna", "s3cret"},
         "HTTP://LocalHost/p.git",
         "HTTP://LocalHost"},
        // Without a password any form goes to git as it is.
        {"http://gitlab.example/p.git", {"anna", ""}, "http://gitlab.example/p.git", ""},
        {"file:///srv/p.git", {"", ""}, "file:///srv/p.git", ""},
        {"ssh://git@gitlab.example/p.git", {"", ""}, "ssh://git@gitlab.example/p.git", ""},
        // Refused: not a URL once a password is given, or an option for git.
        {"git@gitlab.example:g/p.git", {"anna", "s3cret"}, "", ""},
        {"anna@gitlab.example/p.git", {"anna", "s3cret"}, "", ""},
        {"https://gitlab.example/a b.git", {"anna", "s3cret"}, "", ""},
        {"-u@gitlab.example:p.git", {"", ""}, "", ""},
        {"-x://gitlab.example/p.git", {"anna", "s3cret"}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw + " / " + c.creds.Password);
        const auto got = authenticatedURL(Step::Fetch, c.raw, c.creds);
        if (c.url.empty()) {
            ASSERT_FALSE(got.ok());
            const GitError* e = got.error().as<GitError>();
            ASSERT_TRUE(e);
            EXPECT_EQ(e->step, Step::Fetch);
            EXPECT_EQ(e->failure, Failure::InvalidURL);
            EXPECT_NE(e->urlProblem, URLProblem::None);
            continue;
        }
        ASSERT_TRUE(got.ok()) << got.error().message();
        EXPECT_EQ(got->url, c.url);
        if (c.helperFor.empty()) {
            EXPECT_TRUE(got->env.empty());
            continue;
        }
        EXPECT_TRUE(hasValue(got->env, "credential." + c.helperFor + ".helper"))
            << "helper key for " << c.helperFor;
        for (const auto& [name, value] : got->env) {
            if (name != "TIDEWILLOW_GIT_PASSWORD") {
                EXPECT_THAT(value, Not(HasSubstr("s3cret"))) << name;
            }
        }
    }
}

TEST(AuthenticatedURL, APasswordNeverTravelsUnprotected) {
    // Refused before any git run; the URL is named without its user-info.
    for (const std::string raw :
         {"http://old:geheim@gitlab.example/p.git", "http://128.0.0.1/p.git",
          "http://127.0.0.1.evil.example/p.git", "http://localhost.evil.example/p.git",
          "http://[::2]/p.git", "git://gitlab.example/p.git", "ssh://gitlab.example/p.git",
          "ftp://gitlab.example/p.git"}) {
        SCOPED_TRACE(raw);
        const auto got = authenticatedURL(Step::Clone, raw, {"anna", "pw"});
        ASSERT_FALSE(got.ok());
        const GitError* e = got.error().as<GitError>();
        ASSERT_TRUE(e);
        EXPECT_EQ(e->urlProblem, URLProblem::CredentialsUnprotected);
        EXPECT_EQ(e->detail, stripUserInfo(raw));
        EXPECT_THAT(got.error().message(), Not(HasSubstr("geheim")));
    }
}

TEST(AuthenticatedURL, ParserErrorShowsNoUserInfo) {
    const auto got =
        authenticatedURL(Step::Clone, "https://old:geheim@gitlab.example/a b", {"anna", "pw"});
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().as<GitError>()->urlProblem, URLProblem::Unparseable);
    EXPECT_THAT(got.error().message(), Not(HasSubstr("geheim")));
}

// The helper as git itself runs it: `git credential fill|approve|reject` with the entries of
// authenticatedURL, next to a helper of the user's own that records every call.
class CredentialHelper : public gittest::GitFixture {
  protected:
    void SetUp() override {
        GitFixture::SetUp();
        const QString script =
            testenv::writeScript(QString::fromStdString(path("home")), "user-helper",
                                 "echo \"$1\" >> \"$HOME/user-helper.log\"");
        git({}, {"config", "--global", "credential.helper", script.toStdString()});
    }

    struct Answer {
        int exitCode = -1;
        std::string output;
    };

    Answer credential(const std::string& action, const std::string& url, const EnvList& env) {
        QProcess p;
        QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
        for (const auto& [n, v] : env)
            pe.insert(QString::fromStdString(n), QString::fromStdString(v));
        pe.insert("GIT_TERMINAL_PROMPT", "0");
        p.setProcessEnvironment(pe);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start("git", {"credential", QString::fromStdString(action)});
        std::string input = "url=" + url + "\n";
        if (action != "fill") input += "username=anna\npassword=x\n";
        p.write(QByteArray::fromStdString(input + "\n"));
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(30000));
        return {p.exitCode(), p.readAllStandardOutput().toStdString()};
    }

    std::string userHelperLog() { return readFile(path("home") + "/user-helper.log"); }
};

TEST_F(CredentialHelper, AnswersOnlyForItsRemoteAndBypassesTheUsersHelpers) {
    const Credentials creds{"an:na@x", "p:w@/%41 ü'\"$HOME\\"};
    const auto remote = authenticatedURL(Step::Push, "https://git.example:8443/g/p.git", creds);
    ASSERT_TRUE(remote.ok());

    const Answer same = credential("fill", "https://git.example:8443/other/path.git", remote->env);
    EXPECT_EQ(same.exitCode, 0);
    EXPECT_THAT(same.output, HasSubstr("username=" + creds.Username + "\n"));
    EXPECT_THAT(same.output, HasSubstr("password=" + creds.Password + "\n"));

    for (const char* other : {"https://elsewhere.example/g/p.git",
                              "http://git.example:8443/g/p.git", "https://git.example/g/p.git"}) {
        const Answer a = credential("fill", other, remote->env);
        EXPECT_NE(a.exitCode, 0) << other;
        EXPECT_THAT(a.output, Not(HasSubstr(creds.Password))) << other;
    }
    // Success and failure reports go nowhere: no store in the user's helper, no error from ours.
    EXPECT_EQ(credential("approve", "https://git.example:8443/g/p.git", remote->env).exitCode, 0);
    EXPECT_EQ(credential("reject", "https://git.example:8443/g/p.git", remote->env).exitCode, 0);
    EXPECT_EQ(userHelperLog(), "");

    // Without a password git's own configuration applies: the user's helper is asked.
    const auto plain = authenticatedURL(Step::Push, "https://git.example/g/p.git", {"anna", ""});
    ASSERT_TRUE(plain.ok());
    credential("fill", plain->url, plain->env);
    EXPECT_THAT(userHelperLog(), HasSubstr("get"));
}

}  // namespace
}  // namespace gitclone
