#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "apierror/error.h"
#include "applog/applog.h"

namespace {

// Each secret form the program meets, in the shape it arrives in: none of them may survive.
TEST(Redact, NoSecretSurvives) {
    struct Case {
        std::string line;
        std::string secret;
    };
    const std::vector<Case> cases = {
        {"GET /api/v1/account Authorization: Bearer tw_abcdefghijkl1234", "tw_abcdefghijkl1234"},
        {"header authorization=Basic dXNlcjpwYXNzd29yZA==", "dXNlcjpwYXNzd29yZA=="},
        {R"({"Authorization": "Bearer xyz123456789"})", "xyz123456789"},
        {"token bearer opaque.jwt.value-123 sent", "opaque.jwt.value-123"},
        {"fatal: unable to access 'https://mia:s3cr3t-pw@git.example/x.git/'", "s3cr3t-pw"},
        {"clone http://mia:pw%40x@127.0.0.1:8765/git/a.git", "pw%40x"},
        {"remote https://ghp_onlytoken@host/r.git", "ghp_onlytoken"},
        {R"({"access_token":"opaque-9f8e7d","token_type":"bearer"})", "opaque-9f8e7d"},
        {"api_token=zz99yy88 and more", "zz99yy88"},
        {R"({"gitlab_password": "Kennwort!42"})", "Kennwort!42"},
        {"password: hunter2", "hunter2"},
        {R"({"password": "zwei Worte"})", "Worte"},
        {"form device_code=dc-5f5f5f5f&grant_type=x", "dc-5f5f5f5f"},
        {R"({"device_code":"DC123abc","user_code":"WDJB-MJHT"})", "DC123abc"},
        {R"({"device_code":"DC123abc","user_code":"WDJB-MJHT"})", "WDJB-MJHT"},
        {"open http://127.0.0.1:8765/device?code=WDJB-MJHT", "WDJB-MJHT"},
        {"shown code QRST-2345 to the user", "QRST-2345"},
        {"stored tw_0123456789abcdef in the keyring", "tw_0123456789abcdef"},
        {"client_secret=abc.def.ghi", "abc.def.ghi"},
        {"remote answered for glpat-AbC123xyz_-987654321", "glpat-AbC123xyz_-987654321"},
        {R"({"password": "an \"escaped\" rest-after-quote"})", "rest-after-quote"},
        {"fatal: 'https://mia:pa@ss-tail@git.example/x.git'", "ss-tail"},
    };
    for (const Case& c : cases) {
        const std::string out = applog::redact(c.line);
        EXPECT_EQ(out.find(c.secret), std::string::npos) << c.line << "\n -> " << out;
        EXPECT_NE(out.find("[redacted]"), std::string::npos) << c.line << "\n -> " << out;
    }
    // What support needs stays readable.
    EXPECT_EQ(applog::redact("job sync wetter-app: merge conflict"),
              "job sync wetter-app: merge conflict");
    EXPECT_EQ(applog::redact("git: git version 2.39.5 at /usr/bin/git"),
              "git: git version 2.39.5 at /usr/bin/git");
    EXPECT_EQ(applog::redact("fetch https://git.example/mia/wetter.git"),
              "fetch https://git.example/mia/wetter.git");
}

TEST(Describe, ServiceErrorsCarryStatusAndCode) {
    apierror::Error api;
    api.StatusCode = 503;
    api.Code = "maintenance";
    const auto err = base::Error::withPayload(std::string("Dienst nicht verfügbar"), api);
    EXPECT_EQ(applog::describe(err), "Dienst nicht verfügbar (status 503, code maintenance)");
    EXPECT_EQ(applog::describe(base::Error::make("x")), "x");
}

// Lines written before the start are kept; the files rotate at their limit, three at most,
// and the tail reads across them in order. Every written line is redacted.
TEST(Log, RotatesAndReadsBackInOrder) {
    QTemporaryDir dir;
    applog::info("before start password=early");
    applog::start(dir.path());
    // Long lines, so that four files' worth stays within what the writer queues.
    const std::string filler(7000, 'x');
    const int lines = static_cast<int>(applog::kFileLimit * 4 / 7000);
    for (int i = 0; i < lines; ++i) applog::info("line " + std::to_string(i) + " " + filler);
    applog::error("last Authorization: Bearer tw_secretsecret99");
    applog::stop();

    const auto names = applog::fileNames();
    ASSERT_EQ(names.size(), 3u);
    for (const QString& name : names) {
        QFile f(QDir(dir.path()).filePath(name));
        ASSERT_TRUE(f.exists()) << name.toStdString();
        EXPECT_LE(f.size(), static_cast<qint64>(applog::kFileLimit + applog::kLineLimit));
    }
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath("tidewillow.3.log")));

    const auto tail = applog::tail(dir.path(), 3);
    ASSERT_EQ(tail.size(), 3u);
    EXPECT_NE(tail[0].find("line " + std::to_string(lines - 2) + " "), std::string::npos);
    EXPECT_NE(tail[1].find("line " + std::to_string(lines - 1) + " "), std::string::npos);
    EXPECT_NE(tail[2].find("ERROR last Authorization: [redacted]"), std::string::npos) << tail[2];
    EXPECT_EQ(tail[2].find("tw_secret"), std::string::npos);
}

// The folder need not exist yet (a first start): the writer makes it.
TEST(Log, EarlyLinesAreWrittenOnStart) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data/logs"));
    applog::info("early password=hunter2");
    applog::start(folder);
    applog::stop();
    const auto tail = applog::tail(folder, 10);
    ASSERT_EQ(tail.size(), 1u);
    EXPECT_NE(tail[0].find("INFO  early password=[redacted]"), std::string::npos) << tail[0];
}

}  // namespace
