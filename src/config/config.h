// config: the user's settings (the root folder, the terminal) and where the app keeps its files.
// Named for the configuration it reads and writes.
#pragma once

#include <optional>

#include <QSettings>
#include <QString>

#include "base/error.h"

// The program's two settings, kept in the application's preferences store.
namespace config {

// The user's home folder ("USERPROFILE" on Windows, "HOME" elsewhere), or nothing when unset.
std::optional<QString> HomeDir();

// The home folder joined with "tidewillow"; the relative "tidewillow" without a home folder.
QString DefaultRootDir();
// The stored "root_dir", or DefaultRootDir() when the key is absent (an empty value stays empty).
QString RootDir(const QSettings& prefs);
void SetRootDir(QSettings& prefs, const QString& path);
// Creates the folder with all missing parents; an existing folder is success.
base::Error EnsureRootDir(const QString& path);

// The stored "terminal_program" exactly as typed; empty means the system default.
QString TerminalProgram(const QSettings& prefs);
void SetTerminalProgram(QSettings& prefs, const QString& program);

// The application's preferences store, bound to the application identifier.
QSettings* OpenPreferences(QObject* parent);

}  // namespace config
