#pragma once

#include <string>

#include <QString>
#include <QWidget>

#include "model/projectlist.h"
#include "ui/services.h"

namespace ui {

// Opens the conflict assistant for the project `key` over the window and returns at once. The
// dialog only shows the project's record and sends requests to the list, which does the git work.
void openConflictDialog(QWidget* window, model::ProjectList* list, const std::string& key,
                        const Services& services);

// True when handing the file to the system's default handler could run it instead of opening it
// for editing.
bool runsWhenOpened(const QString& path);

}  // namespace ui
