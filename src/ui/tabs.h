#pragma once

#include <QLabel>
#include <QSettings>
#include <QWidget>

#include "ui/services.h"

// The builders of the four tabs, called once each by NewRootContent in this order.
namespace ui {

QWidget* newStartTab(QLabel* accountLabel, const Services& services);
QWidget* newProjectsTab(QSettings* prefs, QWidget* window, const Services& services);
QWidget* newSettingsTab(QSettings* prefs, QWidget* window, const Services& services);
QWidget* newSystemCheckTab(const Services& services);

}  // namespace ui
