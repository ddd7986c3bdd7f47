#pragma once

#include <string>

#include <QSettings>
#include <QString>
#include <QWidget>

#include "model/projectlist.h"
#include "ui/services.h"

namespace ui {

// Opens the conflict assistant for the project `key` over the window and returns at once. The
// dialog only shows the project's record and sends requests to the list, which does the git work.
// `prefs` holds the terminal setting the assistants are opened with.
void openConflictDialog(QWidget* window, model::ProjectList* list, QSettings* prefs,
                        const std::string& key, const Services& services);

// The first words an assistant gets when it is opened to resolve a conflict. Fixed: it names no
// file and holds nothing a shell would read.
extern const char* const kConflictPrompt;

}  // namespace ui
