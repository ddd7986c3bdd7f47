#pragma once

#include <utility>

#include <QLabel>
#include <QSettings>
#include <QWidget>

#include "ui/services.h"

namespace ui {

// The header (logo, title, account label, separator) above the four tabs.
QWidget* NewRootContent(QSettings* prefs, QWidget* window, const Services& services);

// The header widget and its account label, whose text the Start tab changes later.
std::pair<QWidget*, QLabel*> newHeader();

}  // namespace ui
