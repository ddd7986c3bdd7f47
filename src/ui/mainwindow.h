#pragma once

#include <memory>

#include <QLabel>
#include <QSettings>
#include <QWidget>

#include "model/projectlist.h"
#include "ui/services.h"

namespace ui {

// The one window "tidewillow" (760 × 520): makes sure the root folder exists (logging one line
// when it cannot be created) and builds the content.
std::unique_ptr<QWidget> NewMainWindow(QSettings* prefs, const Services& services);

// Closing the window while a project job runs ends the jobs and keeps the window open, showing
// note ("Warte, bis Git fertig ist…"), until the running git step has finished; then it closes.
void closeWhenGitIsDone(QWidget* window, model::ProjectList* projects, QLabel* note);

}  // namespace ui
