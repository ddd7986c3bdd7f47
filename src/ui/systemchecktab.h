#pragma once

#include <chrono>
#include <functional>

#include <QWidget>

#include "systemcheck/systemcheck.h"
#include "ui/services.h"

namespace ui {

// One tool's row: symbol, name, status and, for a missing or failing tool, "Installieren".
// onInstalled runs on the UI thread after a successful installation.
QWidget* resultRow(const systemcheck::Result& result, std::function<void()> onInstalled);

// The system check tab with a chosen bound for each version query (tests use a short one).
QWidget* newSystemCheckTab(const Services& services, std::chrono::milliseconds queryLimit);

}  // namespace ui
