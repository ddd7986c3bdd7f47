// The app's side of tidewillow-keyring: secrets of any byte through the real helper, and what
// the store makes of a helper that is missing, hangs, dies or cannot load libsecret (small
// stand-in scripts put in its place).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/context.h"
#include "keyringtest.h"
#include "session/credstore.h"
#include "session/credstore_secretservice.h"
#include "session/keyringhelper.h"

using namespace std::chrono_literals;

namespace {

using KeyringHelper = KeyringTest;

TEST_F(KeyringHelper, EveryByteValueAndTheLargestSecretRoundTrip) {
    std::string everyByte;
    for (int b = 0; b < 256; ++b) everyByte.push_back(static_cast<char>(b));
    std::string largest;
    while (largest.size() < session::MaxSecretBytes) largest += everyByte;
    largest.resize(session::MaxSecretBytes);
    session::SecretServiceStore store(5s);
    for (const std::string& secret : {everyByte, largest}) {
        ASSERT_FALSE(store.set("tidewillow-test", "api-token", secret));
        const base::Result<std::string> got = store.get("tidewillow-test", "api-token");
        ASSERT_TRUE(got) << got.error().message();
        EXPECT_EQ(*got, secret);
    }
    EXPECT_FALSE(store.remove("tidewillow-test", "api-token"));
}

std::string readFile(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Puts a stand-in in the helper's place for the life of the object.
class StandIn {
  public:
    StandIn() : previous_(session::keyringHelperPath()) {}
    ~StandIn() { session::setKeyringHelperPath(previous_); }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    // A shell script: it first notes its process id in `pid`, then runs `body`.
    void script(const std::string& body) {
        const QString path = dir_.filePath("tidewillow-keyring");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("#!/bin/sh\necho $$ > '" + file_("pid") + "'\n" + body + "\n").c_str());
        file.close();
        ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        session::setKeyringHelperPath(path.toStdString());
    }
    std::string file_(const char* name) const { return dir_.filePath(name).toStdString(); }
    pid_t pid() const {
        return static_cast<pid_t>(std::stol("0" + readFile(dir_.filePath("pid"))));
    }

  private:
    QTemporaryDir dir_;
    std::string previous_;
};

TEST(KeyringHelperFaults, AMissingHelperIsNamed) {
    StandIn standIn;
    session::setKeyringHelperPath("/nirgends/tidewillow-keyring");
    const auto got = session::SecretServiceStore(1s).get("tidewillow-test", "api-token");
    ASSERT_FALSE(got);
    const auto* failure = got.error().payload<session::StoreFailure>();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->kind, session::StoreFailure::Kind::Keyring);
    EXPECT_EQ(failure->detail, "/nirgends/tidewillow-keyring: No such file or directory");
}

TEST(KeyringHelperFaults, AHelperThatFailsEndsTheCallAndIsReaped) {
    using K = session::StoreFailure::Kind;
    struct Case {
        const char* name;
        const char* body;
        std::size_t userBytes;
        K kind;
        const char* detail;
    };
    const Case cases[] = {
        {"hangs", "exec sleep 60", 9, K::KeyringTimeout, ""},
        {"dies", "echo kaputt >&2; kill -9 $$", 9, K::Keyring,
         "tidewillow-keyring ended without an answer (signal 9): kaputt"},
        {"answers nonsense", "cat >/dev/null; printf 'Hallo'; exit 0", 9, K::Keyring,
         "tidewillow-keyring ended without an answer (exit status 0)"},
        // The request fills the socket's buffer and the helper is gone before it is all sent:
        // the app must see a failed write, not SIGPIPE.
        {"ends without reading", "exit 3", 4 << 20, K::Keyring,
         "tidewillow-keyring ended without an answer (exit status 3)"},
        {"cannot load libsecret",
         "echo \"$0: error while loading shared libraries: libsecret-1.so.0: cannot open shared "
         "object file: No such file or directory\" >&2; exit 127",
         9, K::KeyringMissing, "libsecret-1.so.0"},
    };
    const auto limit = 200ms;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandIn standIn;
        standIn.script(c.body);
        // Without the test program's SIG_IGN, as in the app.
        const auto previous = std::signal(SIGPIPE, SIG_DFL);
        const auto start = std::chrono::steady_clock::now();
        const auto got = session::SecretServiceStore(limit).get("tidewillow-test",
                                                                std::string(c.userBytes, 'u'));
        const auto took = std::chrono::steady_clock::now() - start;
        std::signal(SIGPIPE, previous);
        ASSERT_FALSE(got);
        const auto* failure = got.error().payload<session::StoreFailure>();
        ASSERT_NE(failure, nullptr) << got.error().message();
        EXPECT_EQ(failure->kind, c.kind) << got.error().message();
        EXPECT_EQ(failure->detail, c.detail);
        if (c.kind == K::KeyringTimeout) {
            EXPECT_TRUE(got.error().is(base::ErrDeadlineExceeded));
            EXPECT_GE(took, limit + session::KeyringHelperGrace);
        }
        EXPECT_LT(took, limit + session::KeyringHelperGrace + 2s);
        // Reaped: not even a zombie is left to signal.
        const pid_t pid = standIn.pid();
        ASSERT_GT(pid, 0);
        EXPECT_EQ(::kill(pid, 0), -1);
        EXPECT_EQ(errno, ESRCH);
    }
}

// Names and secrets go over the helper's standard input, never its command line (which every
// process can read), and none of the app's other descriptors reach it.
TEST(KeyringHelperFaults, TheSecretGoesOnStandardInputOnlyAndNoDescriptorLeaks) {
    // No O_CLOEXEC, as any library may leave one; high, clear of the shell's own descriptors.
    const int opened = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(opened, 0);
    const int appFile = ::fcntl(opened, F_DUPFD, 100);
    ::close(opened);
    ASSERT_GE(appFile, 100);
    StandIn standIn;
    const std::string fd = std::to_string(appFile);
    standIn.script("cat /proc/$$/cmdline > '" + standIn.file_("cmdline") + "'\n" + "cat > '" +
                   standIn.file_("stdin") + "'\n" + "if [ -e /proc/$$/fd/" + fd +
                   " ]; then echo offen > '" + standIn.file_("leaked") + "'; fi\nexit 1");
    const std::string secret = "geheim-\x01-token";
    (void)session::SecretServiceStore(2s).set("tidewillow-test", "api-token", secret);
    ::close(appFile);

    const std::string cmdline = readFile(QString::fromStdString(standIn.file_("cmdline")));
    EXPECT_NE(cmdline.find("tidewillow-keyring"), std::string::npos) << cmdline;
    for (const char* text : {"geheim", "api-token", "tidewillow-test"}) {
        EXPECT_EQ(cmdline.find(text), std::string::npos) << text;
    }
    const std::string input = readFile(QString::fromStdString(standIn.file_("stdin")));
    EXPECT_NE(input.find(secret), std::string::npos);
    EXPECT_NE(input.find("api-token"), std::string::npos);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(standIn.file_("leaked"))));
}

}  // namespace
