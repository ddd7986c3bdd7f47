// Every kind of git failure a user meets on real networks: the class read from git's output,
// the German line above the failed step's text, git's own words kept below it, nothing lost.
#include <filesystem>
#include <functional>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include <QFile>

#include "../gitclone/cannedserver.h"
#include "../gitclone/gitfixture.h"
#include "devservice/githttp.h"
#include "gitclone/gitclone.h"
#include "gitclone/internal.h"
#include "ui/gittext.h"

namespace {

using gitclone::Step;
using gitclone::Trouble;
using gittest::CannedServer;

// The login SetUp hands to the git service. The wrong-password rows keep this user name and change
// only the password, so nothing but the password can be the cause.
const gitclone::Credentials kLogin{"mia", "geheim"};

using gittest::bounded;

// Serves a seeded bare repository over HTTP on loopback and keeps a working copy, "wc", that is
// one commit ahead of it. cloneFrom and pushTo are for attempts that must fail: besides returning
// the error, they check that the attempt left nothing changed. A successful clone or push would
// fail those checks.
class TroubleTable : public gittest::GitFixture {
  protected:
    void SetUp() override {
        GitFixture::SetUp();
        seededRepo("repos/demo.git", "hallo\n");
        devservice::mountGitHttp(server_, {path("repos"), kLogin.Username, kLogin.Password, {}});
        // Binding comes before the thread starts, so the port is known here and gitURL() can use
        // it, while the kernel picks a free one.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // listen_after_bind() blocks until stop() is called, hence a thread of its own. The wait
        // below keeps the test from talking to a server that is not accepting yet.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        ASSERT_TRUE(testenv::waitUntil([this] { return server_.is_running(); }));
        // A working copy with a commit that is not online yet.
        ASSERT_FALSE(gitclone::Clone(bounded(), fileURL("repos/demo.git"), path("wc"), {}));
        // Committed after the clone, so the bare repository lacks it. Every pushTo therefore has
        // something to upload, and a push that slipped through would move main.
        commitFile(path("wc"), "neu.txt", "mein Werk\n");
        localCommit_ = head(path("wc"));
    }
    void TearDown() override {
        // stop() makes listen_after_bind() return, so it must come before join(), which would
        // otherwise wait forever. The joinable() check covers a SetUp that ended before the thread
        // was started.
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    std::string gitURL() const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/git/demo.git";
    }
    std::string head(const std::string& dir) { return git(dir, {"rev-parse", "HEAD"}); }
    // Reads the bare repository straight from disk, not through the server, so the answer does not
    // depend on the login or the failing server under test.
    std::string onlineMain() {
        return git({}, {"--git-dir", path("repos/demo.git"), "rev-parse", "main"});
    }
    base::Error cloneFrom(const std::string& url, const gitclone::Credentials& login = {}) {
        // Each call gets a new name, "neu1", "neu2" and so on. The target has not been used by an
        // earlier call, so finding it afterwards means this clone left it behind.
        const std::string target = path("neu" + std::to_string(++clones_));
        base::Error err = gitclone::Clone(bounded(), url, target, login);
        // Nothing half-cloned stays behind.
        EXPECT_FALSE(std::filesystem::exists(target));
        return err;
    }
    base::Error pushTo(const std::string& url, const gitclone::Credentials& login = {}) {
        // Taken before the push, because the check compares main with itself over time and not
        // with a fixed commit.
        const std::string before = onlineMain();
        base::Error err = gitclone::Push(bounded(), path("wc"), url, login);
        // The commit stays here, and nothing reached the project online.
        EXPECT_EQ(head(path("wc")), localCommit_);
        EXPECT_EQ(onlineMain(), before);
        return err;
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::string localCommit_;
    int clones_ = 0;
};

// One failure and what must be read from it. Building a row runs nothing; the git command starts
// when check() calls `fail`. The lambdas capture the test's servers by reference, so a row must be
// checked while those are still alive.
struct Row {
    const char* what;
    std::function<base::Error()> fail;
    Trouble trouble;
    QString german;     // how the German line begins
    std::string words;  // a piece of git's own words, kept below
};

// Runs one row and compares the class, git's kept output, the log message and the text shown to
// the user. An ASSERT here returns from this function only, so a loop over rows goes on with the
// next one and reports every failing row.
void check(const Row& row) {
    SCOPED_TRACE(row.what);
    const base::Error err = row.fail();
    // Null when the error is not a GitError. The ASSERT below must stay ahead of the lines that
    // dereference it.
    const auto* e = err.as<gitclone::GitError>();
    ASSERT_TRUE(e) << err.message();
    EXPECT_EQ(e->failure, gitclone::Failure::GitFailed);
    EXPECT_EQ(e->diagnosis.trouble, row.trouble) << e->detail;
    EXPECT_NE(e->detail.find(row.words), std::string::npos) << e->detail;
    // The support log names the class too.
    EXPECT_NE(err.message().find(gitclone::troubleName(row.trouble)), std::string::npos);

    // The German line first, then the failed step's text exactly as without it.
    const QString plain = ui::gitErrorText(gitclone::gitError(e->step, e->failure, e->detail));
    // `plain` is built from the same step, failure and detail but without a diagnosis. The shown
    // text must be the German line, a line break, then exactly `plain`, which proves that the
    // diagnosis only adds and never replaces.
    const QString shown = ui::gitErrorText(err);
    EXPECT_TRUE(shown.startsWith(row.german)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QLatin1Char('\n') + plain)) << shown.toStdString();
    // section(…, 0, 0) is the first line alone. Git's "fatal" may appear further down, where its
    // own words are kept, but not in the line meant for the user.
    EXPECT_FALSE(shown.section(QLatin1Char('\n'), 0, 0).contains(QLatin1String("fatal")));
    // Said only where a commit of the user's waits here.
    EXPECT_EQ(shown.contains(QStringLiteral("Dein Commit ist hier gespeichert")),
              e->step == Step::Push)
        << shown.toStdString();
}

TEST_F(TroubleTable, RealGitAgainstFailingServers) {
    // The servers are locals of the test, so they outlive the rows that point to them. Clone and
    // upload both use this one, since the class must not depend on the step.
    CannedServer maintenance(
        CannedServer::answer("503 Service Unavailable", "Wartung bis 14 Uhr\n"));
    // Pages are indented; git reads the indented lines as a broken list of refs.
    CannedServer signInPage(CannedServer::answer(
        "200 OK", "<html>\n\t<body>Bitte im Hotel-WLAN anmelden</body>\n</html>\n", "text/html"));
    // Or sends every request there.
    CannedServer redirecting(CannedServer::answer(
        "302 Found", "", "text/plain",
        QByteArray::fromStdString("Location: " + signInPage.url("login") + "\r\n")));
    // Not used by the table; it becomes git's proxy only after the rows have run, because the
    // setting would send their HTTP requests there too.
    CannedServer proxy(CannedServer::answer("407 Proxy Authentication Required", "", "text/plain",
                                            "Proxy-Authenticate: Basic realm=\"Firma\"\r\n"));
    CannedServer dropping({});
    CannedServer inspecting({}, /*tls=*/true);
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(gittest::refusedPort()) + "/git/demo.git";

    // A pre-receive hook of the service refuses every upload and says why.
    const std::string hook = path("repos/demo.git/hooks/pre-receive");
    // Git runs pre-receive before it updates any ref, and a non-zero exit rejects the whole push.
    // What the hook writes to stderr reaches the client with "remote: " in front, which is the
    // text the last row looks for.
    writeFile(path("repos/demo.git/hooks"), "pre-receive",
              "#!/bin/sh\necho 'Datei zu gross: video.mp4 (120 MB, erlaubt 100 MB)' >&2\nexit 1\n");
    // Git skips a hook that is not executable, and the push would then succeed.
    std::filesystem::permissions(hook, std::filesystem::perms::owner_all);

    const Row rows[] = {
        {"refused port", [&] { return cloneFrom(refused); }, Trouble::Offline,
         "Keine Verbindung zum Server", "Couldn't connect to server"},
        {"name not resolved", [&] { return cloneFrom("http://tidewillow-nichtda.invalid/p.git"); },
         Trouble::Offline, "Keine Verbindung zum Server", "resolve host"},
        {"503 at clone", [&] { return cloneFrom(maintenance.url("git/demo.git")); },
         Trouble::ServiceUnavailable, "Der Dienst ist gerade nicht erreichbar", "503"},
        {"503 at upload", [&] { return pushTo(maintenance.url("git/demo.git")); },
         Trouble::ServiceUnavailable, "Der Dienst ist gerade nicht erreichbar", "503"},
        {"sign-in page", [&] { return cloneFrom(signInPage.url("git/demo.git")); },
         Trouble::SignInPage, "Statt Git hat eine Webseite geantwortet", "info/refs"},
        {"redirect to a sign-in page", [&] { return cloneFrom(redirecting.url("git/demo.git")); },
         Trouble::SignInPage, "Statt Git hat eine Webseite geantwortet", "redirect"},
        {"dropped connection", [&] { return cloneFrom(dropping.url("git/demo.git")); },
         Trouble::ConnectionLost, "Die Verbindung ist während der Übertragung abgebrochen",
         "Empty reply from server"},
        {"self-signed certificate", [&] { return cloneFrom(inspecting.url("git/demo.git")); },
         Trouble::Certificate, "Die Verbindung steht, aber dem Zertifikat", "certificate"},
        {"wrong password",
         [&] {
             // The hook is installed here as well, but the login is refused first, so this row
             // must give AccessDenied and not UploadRefused.
             return pushTo(gitURL(), {kLogin.Username, "alt"});
         },
         Trouble::AccessDenied, "Der Dienst hat den Zugriff verweigert", "Authentication failed"},
        {"upload refused by a hook", [&] { return pushTo(gitURL(), kLogin); },
         Trouble::UploadRefused, "Der Dienst hat das Hochladen abgelehnt",
         "remote: Datei zu gross: video.mp4"},
    };
    for (const Row& row : rows) check(row);
    // Shows that the connection really reached the server and was lost there, rather than being
    // refused. Only a lower bound, since git may try more than once.
    EXPECT_GE(dropping.requests(), 1);

    // A proxy of the network that wants a login: git goes through it for every address.
    testenv::ScopedEnv viaProxy(
        "http_proxy", QByteArray::fromStdString(proxy.url("").substr(0, proxy.url("").size() - 1)));
    // Names under .invalid never resolve. Git leaves the lookup to the proxy, so a 407 here means
    // the request went through it; a direct attempt would end as Offline.
    check({"proxy login", [&] { return cloneFrom("http://git.example.invalid/demo.git"); },
           Trouble::ProxyLogin, "Ein Proxy-Server deines Netzwerks", "407"});
    EXPECT_GE(proxy.requests(), 1);
}

// The proxy the system names takes the app's transfers, unless git is told of one of its own.
TEST_F(TroubleTable, TheSystemProxyTakesTransfersUnlessGitHasItsOwn) {
    CannedServer proxy(CannedServer::answer("407 Proxy Authentication Required", "", "text/plain",
                                            "Proxy-Authenticate: Basic realm=\"Firma\"\r\n"));
    const std::string address = proxy.url("").substr(0, proxy.url("").size() - 1);
    // The reader is global to the process. It captures the address by value and so does not depend
    // on this function's locals.
    gitclone::setSystemNetworkReader([address] {
        return gitnetwork::SystemSettings{false, address};
    });
    // Puts the empty reader back however the test ends, including an early return from the ASSERT
    // below. Otherwise later tests would be sent to a proxy that is gone.
    struct Reset {
        ~Reset() { gitclone::setSystemNetworkReader({}); }
    } reset;
    check({"system proxy", [&] { return cloneFrom("http://git.example.invalid/demo.git"); },
           Trouble::ProxyLogin, "Ein Proxy-Server deines Netzwerks", "407"});
    // Kept as a number because git may ask the proxy several times for one clone.
    const int viaSystem = proxy.requests();
    EXPECT_GE(viaSystem, 1);

    // The user's own proxy (here one that refuses) wins.
    git({}, {"config", "--global", "http.proxy",
             "http://127.0.0.1:" + std::to_string(gittest::refusedPort())});
    const base::Error err = cloneFrom("http://git.example.invalid/demo.git");
    const auto* e = err.as<gitclone::GitError>();
    ASSERT_TRUE(e) << err.message();
    EXPECT_EQ(e->diagnosis.trouble, Trouble::Offline) << e->detail;
    // An unchanged count shows that the system proxy was not asked at all: had the first clone
    // made 2 requests, there must still be 2.
    EXPECT_EQ(proxy.requests(), viaSystem);
}

// The same failures as in the table above, with git's messages translated. The expected words,
// such as "Schwerwiegend", also prove that git really spoke German; with English output the rows
// would fail.
TEST_F(TroubleTable, GitSpeakingGermanIsReadAlike) {
    // No German locale here; git's own catalog speaks German under C.UTF-8 with LANGUAGE.
    if (!QFile::exists(QStringLiteral("/usr/share/locale/de/LC_MESSAGES/git.mo"))) {
        GTEST_SKIP() << "git has no German messages on this machine";
    }
    // gettext ignores LANGUAGE in the plain "C" locale, so both variables are needed.
    testenv::ScopedEnv all("LC_ALL", "C.UTF-8");
    testenv::ScopedEnv language("LANGUAGE", "de");
    CannedServer signInPage(
        CannedServer::answer("200 OK", "<html>\n\t<body>Anmelden</body>\n</html>\n", "text/html"));
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(gittest::refusedPort()) + "/git/demo.git";
    const Row rows[] = {
        {"sign-in page, German", [&] { return cloneFrom(signInPage.url("git/demo.git")); },
         Trouble::SignInPage, "Statt Git hat eine Webseite", "Schwerwiegend"},
        {"refused port, German", [&] { return cloneFrom(refused); }, Trouble::Offline,
         "Keine Verbindung zum Server", "Schwerwiegend"},
        {"wrong password, German",
         [&] {
             return pushTo(gitURL(), {kLogin.Username, "alt"});
         },
         Trouble::AccessDenied, "Der Dienst hat den Zugriff verweigert",
         "Authentifizierung fehlgeschlagen"},
    };
    for (const Row& row : rows) check(row);
}

// Only real Git for Windows produces these; the texts are git's own messages as it prints them.
TEST(TroubleTableWindows, MessagesOfGitForWindows) {
    using gitclone::gitError;
    // No git runs here: each lambda diagnoses a fixed text and wraps it with gitError, so check()
    // sees the same kind of error as from a real run.
    const Row rows[] = {
        {"file held open (Git for Windows)",
         [] {
             // The detail holds two lines, but only the first goes to Diagnose. The file name in
             // the German line has to come from the quoted path in it.
             return gitError(
                 Step::Merge, gitclone::Failure::GitFailed,
                 "error: unable to unlink old 'Daten/Tabelle.xlsx': Permission denied\n"
                 "error: Your local changes to the following files would be overwritten",
                 {}, {},
                 gitclone::Diagnose(
                     Step::Merge,
                     "error: unable to unlink old 'Daten/Tabelle.xlsx': Permission denied\n", 1));
         },
         Trouble::FileInUse, "Die Datei „Daten/Tabelle.xlsx“ ist in einem anderen Programm",
         "Tabelle.xlsx"},
        {"name Windows cannot store (Git for Windows)",
         [] {
             // The last line says "Clone succeeded", yet the class must follow from the "invalid
             // path" line, whose quoted name appears in the German text.
             const std::string out =
                 "Cloning into 'C:/Users/mia/tidewillow/wetter-app'...\n"
                 "error: invalid path 'daten/aux.txt'\nfatal: unable to checkout working tree\n"
                 "warning: Clone succeeded, but checkout failed.";
             return gitError(Step::Clone, gitclone::Failure::GitFailed, out, {}, {},
                             gitclone::Diagnose(Step::Clone, out, 128));
         },
         Trouble::InvalidFileName, "Das Projekt enthält eine Datei „daten/aux.txt“",
         "invalid path"},
        {"certificate store (Git for Windows, schannel)",
         [] {
             const std::string out =
                 "fatal: unable to access 'https://git.example/p.git/': schannel: next "
                 "InitializeSecurityContext failed: SEC_E_UNTRUSTED_ROOT (0x80090325)";
             return gitError(Step::Fetch, gitclone::Failure::GitFailed, out, {}, {},
                             gitclone::Diagnose(Step::Fetch, out, 128));
         },
         Trouble::Certificate, "Die Verbindung steht", "SEC_E_UNTRUSTED_ROOT"},
        {"revocation check behind a TLS-inspecting proxy (schannel)",
         [] {
             // Shares the schannel opening with the row above and even contains the word
             // "certificate", but must be told apart from Trouble::Certificate.
             const std::string out =
                 "fatal: unable to access 'https://git.example/p.git/': schannel: next "
                 "InitializeSecurityContext failed: Unknown error (0x80092012) - The revocation "
                 "function was unable to check revocation for the certificate.";
             return gitError(Step::Clone, gitclone::Failure::GitFailed, out, {}, {},
                             gitclone::Diagnose(Step::Clone, out, 128));
         },
         Trouble::RevocationCheck,
         "Windows konnte nicht prüfen, ob das Zertifikat des Servers widerrufen wurde",
         "0x80092012"},
        {"revocation server offline (schannel)",
         [] {
             // Has neither the explaining sentence nor the code of the previous row (0x80092013
             // instead of 0x80092012), and must still give the same class.
             const std::string out =
                 "fatal: unable to access 'https://git.example/p.git/': schannel: next "
                 "InitializeSecurityContext failed: CRYPT_E_REVOCATION_OFFLINE (0x80092013)";
             return gitError(Step::Fetch, gitclone::Failure::GitFailed, out, {}, {},
                             gitclone::Diagnose(Step::Fetch, out, 128));
         },
         Trouble::RevocationCheck, "Windows konnte nicht prüfen", "CRYPT_E_REVOCATION_OFFLINE"},
        {"disk full",
         [] {
             // The closing "fatal" line names only index-pack; the reason stands in the line
             // before it.
             const std::string out =
                 "error: unable to write file .git/objects/pack/tmp_pack_x: No space left on "
                 "device\nfatal: index-pack failed";
             return gitError(Step::Fetch, gitclone::Failure::GitFailed, out, {}, {},
                             gitclone::Diagnose(Step::Fetch, out, 128));
         },
         Trouble::DiskFull, "Auf dem Laufwerk ist kein Platz mehr frei", "No space left"},
    };
    for (const Row& row : rows) check(row);
}

}  // namespace
