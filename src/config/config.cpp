/*
 * Reads and writes the two user settings in a QSettings store passed in by the caller, and works
 * out and creates the root folder. OpenPreferences makes that store. RootDir falls back to
 * DefaultRootDir, which in turn builds on HomeDir. Both setters sync at once, so a new value does
 * not wait for the event loop to be written.
 */
#include "config/config.h"

#include <filesystem>
#include <system_error>

#include <QDir>

#include "base/appid.h"
#include "base/errortext.h"

namespace config {

namespace {
// Saved values are found by these keys; after a rename the old value would read as absent.
const QString kRootDirKey = QStringLiteral("root_dir");
const QString kTerminalKey = QStringLiteral("terminal_program");
}  // namespace

std::optional<QString> HomeDir() {
#ifdef Q_OS_WIN
    const QString home = qEnvironmentVariable("USERPROFILE");
#else
    const QString home = qEnvironmentVariable("HOME");
#endif
    if (home.isEmpty()) return std::nullopt;
    return home;
}

QString DefaultRootDir() {
    const QString base = HomeDir().value_or(QStringLiteral("."));
    return QDir::toNativeSeparators(QDir::cleanPath(base + QStringLiteral("/tidewillow")));
}

QString RootDir(const QSettings& prefs) {
    const QString fallback = DefaultRootDir();
    const QVariant v = prefs.value(kRootDirKey);
    if (!v.isValid()) return fallback;
    return v.toString();
}

void SetRootDir(QSettings& prefs, const QString& path) {
    prefs.setValue(kRootDirKey, path);
    prefs.sync();
}

base::Error EnsureRootDir(const QString& path) {
    std::error_code ec;
    const std::filesystem::path p(path.toStdU16String());
    std::filesystem::create_directories(p, ec);
    // No error from create_directories is not taken as proof of a folder: a regular file at the
    // path has to end as not_a_directory.
    if (!ec && !std::filesystem::is_directory(p, ec)) {
        ec = std::make_error_code(std::errc::not_a_directory);
    }
    if (ec) return base::Error::make(path.toStdString() + ": " + base::errorText(ec));
    return {};
}

QString TerminalProgram(const QSettings& prefs) {
    return prefs.value(kTerminalKey).toString();
}

void SetTerminalProgram(QSettings& prefs, const QString& program) {
    prefs.setValue(kTerminalKey, program);
    prefs.sync();
}

// A parent deletes the store with itself; with a null parent the caller has to delete it.
QSettings* OpenPreferences(QObject* parent) {
    return new QSettings(QSettings::NativeFormat, QSettings::UserScope,
                         QString::fromLatin1(base::AppID), QStringLiteral("preferences"), parent);
}

}  // namespace config
