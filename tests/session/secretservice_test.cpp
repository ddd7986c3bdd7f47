// The Secret Service backend against a real gnome-keyring: the entry other tools see, threads,
// and calls that must end even when the daemon does not answer or is not there.
#include <gtest/gtest.h>

#include <signal.h>
#include <optional>
#include <string>
#include <thread>

#include <gio/gio.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "base/appid.h"
#include "base/context.h"
#include "base/process.h"
#include "keyringtest.h"
#include "session/tokenstore.h"
#include "support/testenv.h"

using namespace std::chrono_literals;

namespace {

using SecretService = KeyringTest;

TEST_F(SecretService, TheEntryIsFoundByServiceAndUserName) {
    ASSERT_FALSE(session::SaveToken("für-andere-werkzeuge"));
    const base::RunOutput r = base::run(
        base::Context::withTimeout(base::Context::background(), 30s),
        {"secret-tool", {"lookup", "service", base::AppID, "username", "api-token"}, {}, {}, {}});
    EXPECT_FALSE(r.error) << r.error.message();
    EXPECT_EQ(r.output, "für-andere-werkzeuge");
}

TEST_F(SecretService, WorksOnWorkersAndInsideTheUiEventLoop) {
    base::Error saved;
    std::thread([&] { saved = session::SaveToken("vom-worker"); }).join();
    ASSERT_FALSE(saved) << saved.message();

    // A button handler: the UI thread is inside its event loop when it reads the store.
    std::optional<session::StoredToken> loaded;
    QTimer::singleShot(0, qApp, [&] { loaded = session::LoadToken(session::UiCallLimit); });
    TW_ASSERT_EVENTUALLY(loaded.has_value());
    EXPECT_FALSE(loaded->error) << loaded->error.message();
    EXPECT_EQ(loaded->token, "vom-worker");
}

// The process that owns the Secret Service name on the session bus.
pid_t secretServicePid() {
    GError* err = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
    if (!bus) {
        ADD_FAILURE() << err->message;
        g_error_free(err);
        return 0;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionUnixProcessID", g_variant_new("(s)", "org.freedesktop.secrets"),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &err);
    g_object_unref(bus);
    if (!reply) {
        ADD_FAILURE() << err->message;
        g_error_free(err);
        return 0;
    }
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    return static_cast<pid_t>(pid);
}

// Stops a process for the life of the object: it neither answers nor fails.
class Frozen {
  public:
    explicit Frozen(pid_t pid) : pid_(pid) { kill(pid_, SIGSTOP); }
    ~Frozen() { kill(pid_, SIGCONT); }
    Frozen(const Frozen&) = delete;
    Frozen& operator=(const Frozen&) = delete;

  private:
    pid_t pid_;
};

TEST_F(SecretService, AHungDaemonEndsEachCallAtItsLimit) {
    ASSERT_FALSE(session::SaveToken("vorher"));
    const pid_t daemon = secretServicePid();
    ASSERT_GT(daemon, 0);
    {
        Frozen frozen(daemon);
        const session::StoredToken loaded = session::LoadToken(300ms);
        EXPECT_FALSE(loaded.found);
        EXPECT_TRUE(loaded.error.is(base::ErrDeadlineExceeded)) << loaded.error.message();
        EXPECT_TRUE(session::SaveToken("neu", 300ms).is(base::ErrDeadlineExceeded));
        EXPECT_TRUE(session::ClearToken(300ms).is(base::ErrDeadlineExceeded));
    }
    // Once it answers again, the store works as before. (The abandoned calls may still take
    // effect late, so the content is not checked.)
    const session::StoredToken after = session::LoadToken();
    EXPECT_FALSE(after.error) << after.error.message();
}

// With no session bus, every call fails by itself at once instead of running into its limit.
// The probe is a process of its own, so that it and the keyring helpers it starts see that bus.
TEST(NoSecretService, EveryCallFailsByItself) {
    QTemporaryDir dir;
    const std::string nowhere = "unix:path=" + QDir(dir.path()).filePath("kein-bus").toStdString();
    const base::RunOutput r =
        base::run(base::Context::withTimeout(base::Context::background(), 90s),
                  {TW_NOSECRETSERVICE_PROBE, {}, {}, {{"DBUS_SESSION_BUS_ADDRESS", nowhere}}, {}});
    ASSERT_FALSE(r.error) << r.error.message() << "\n" << r.output;
    for (const char* call :
         {"LoadToken: Fehler (", "SaveToken: Fehler (", "ClearToken: Fehler ("}) {
        EXPECT_NE(r.output.find(call), std::string::npos) << call << "\n" << r.output;
    }
}

// A session bus on which nothing provides the Secret Service (no keyring installed): the user
// is told what to install, on every call.
TEST(NoSecretService, ABusWithoutKeyringNamesWhatToInstall) {
    QTemporaryDir dir;
    // A session bus that starts no services: the machine's keyring stays out of it.
    const QString config = QDir(dir.path()).filePath("bus.conf");
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=)" +
               dir.path().toUtf8() + R"(</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/>
  </policy>
</busconfig>
)");
    file.close();
    const base::RunOutput r =
        base::run(base::Context::withTimeout(base::Context::background(), 90s),
                  {"dbus-run-session",
                   {"--config-file=" + config.toStdString(), "--", TW_NOSECRETSERVICE_PROBE},
                   {},
                   // The probe only reads texts back. Under LeakSanitizer, GLib's allocations
                   // that libsecret leaves when no Secret Service answers would end it with a
                   // leak report (their stacks end inside GLib), which is not what it checks.
                   {{"LSAN_OPTIONS", "detect_leaks=0"}},
                   {}});
    ASSERT_FALSE(r.error) << r.error.message() << "\n" << r.output;
    const std::string advice =
        "  Text: Schlüsselbund: Kein Schlüsselbund-Dienst (Secret Service) erreichbar. "
        "Installiere gnome-keyring oder KWallet und melde dich danach neu am System an.\n";
    for (const char* call :
         {"LoadToken: Fehler (", "SaveToken: Fehler (", "ClearToken: Fehler ("}) {
        const auto at = r.output.find(call);
        ASSERT_NE(at, std::string::npos) << call << "\n" << r.output;
        const auto line = r.output.find('\n', at) + 1;
        EXPECT_EQ(r.output.substr(line, advice.size()), advice) << r.output;
    }
}

}  // namespace
