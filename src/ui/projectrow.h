#pragma once

#include <string>

#include <QSettings>
#include <QString>
#include <QWidget>

#include "gitclone/gitclone.h"
#include "tidewillowapi/client.h"
#include "ui/services.h"

namespace ui {

// One project: name, repository address, the actions that fit its folder, a status line.
QWidget* newProjectRow(QSettings* prefs, QWidget* window, const gitclone::Credentials& credentials,
                       const tidewillowapi::Project& project, const Services& services);

// A slug names a folder only as a single plain component: A–Z, a–z, 0–9, "-", "_", ".",
// and neither "." nor "..".
bool usableFolderName(const std::string& slug);

// True when the path can be queried and is a directory (links followed).
bool dirExists(const QString& path);

}  // namespace ui
