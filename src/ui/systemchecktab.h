#pragma once

#include <chrono>
#include <string>

#include <QString>
#include <QWidget>

#include "installer/installer.h"
#include "model/installqueue.h"
#include "systemcheck/systemcheck.h"
#include "ui/services.h"

namespace ui {

// One tool's row: symbol, name, status and, for a missing or failing tool, "Installieren",
// which queues the installation. The row shows the queue's state for its tool ("Wartet…",
// "Installiere…") and a failed installation's message. With services whose package manager is
// not winget, "Installieren" shows that manager's command with "Befehl kopieren" instead.
QWidget* resultRow(const systemcheck::Result& result, model::InstallQueue* queue,
                   const Services* services = nullptr);

// The system check tab with a chosen bound for each version query (tests use a short one) and
// the installation queue it uses (the application's one when null).
QWidget* newSystemCheckTab(const Services& services, std::chrono::milliseconds queryLimit,
                           model::InstallQueue* queue = nullptr);

// What the user reads about an ended installation of `tool`.
QString installOutcomeText(const std::string& tool, const installer::InstallResult& result);

}  // namespace ui
