#pragma once

#include <chrono>

#include <QSettings>
#include <QWidget>

#include "ui/services.h"

namespace ui {

// The header's optional line "Version {v} ist verfügbar – Herunterladen" with "Ausblenden".
// Hidden until the release feed names a newer version than this program's; the feed is read
// once the window has settled after its first frame (whenSettled) and then every `interval`. A
// hidden version stays hidden (preference "hidden_update_version"). Failures go to the log only.
QWidget* newUpdateNotice(QSettings* prefs, const Services& services, const std::string& current,
                         std::chrono::milliseconds interval = std::chrono::hours(24));

}  // namespace ui
