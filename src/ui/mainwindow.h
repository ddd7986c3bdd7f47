#pragma once

#include <memory>

#include <QSettings>
#include <QWidget>

#include "ui/services.h"

namespace ui {

// The one window "tidewillow" (760 × 520): makes sure the root folder exists (logging one line
// when it cannot be created) and builds the content.
std::unique_ptr<QWidget> NewMainWindow(QSettings* prefs, const Services& services);

}  // namespace ui
