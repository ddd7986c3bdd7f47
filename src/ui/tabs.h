#pragma once

#include <functional>

#include <QSettings>
#include <QWidget>

#include "model/projectlist.h"
#include "model/session.h"
#include "ui/services.h"

// The builders of the four tabs, called once each by NewRootContent in this order.
namespace ui {

QWidget* newStartTab(model::Session* session);
QWidget* newProjectsTab(model::ProjectList* list, QSettings* prefs, QWidget* window,
                        const Services& services);
// rootChanged runs right after a new root folder is stored ("Gespeichert.").
QWidget* newSettingsTab(QSettings* prefs, QWidget* window, const Services& services,
                        std::function<void()> rootChanged = {});
QWidget* newSystemCheckTab(const Services& services);

}  // namespace ui
