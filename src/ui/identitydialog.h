#pragma once

#include <functional>

#include <QString>
#include <QWidget>

namespace ui {

// Asks for the name and e-mail address git records with each change, over the window, and
// returns at once; `done` runs later on the UI thread exactly once, with both entries (trimmed)
// and whether the user confirmed. The name entry starts with suggestedName.
void askIdentity(QWidget* window, const QString& suggestedName,
                 std::function<void(const QString& name, const QString& email, bool)> done);

}  // namespace ui
