#pragma once

#include <QLabel>
#include <QString>

#include "ui/services.h"

namespace ui {

// The folder holding the licence texts of what the program ships: on Windows the "licenses"
// folder beside the program, elsewhere the installation's documentation folder of the package
// (/usr/share/doc/tidewillow for /usr/bin/tidewillow). Empty when it does not exist (a build
// that was never installed).
QString licensesFolder();

// "tidewillow {Version} · Lizenzen", the one place the app shows its version; "Lizenzen" opens
// `folder` through services.open, and is plain text when `folder` is empty.
QLabel* newAboutLine(const Services& services, const QString& folder = licensesFolder());

}  // namespace ui
