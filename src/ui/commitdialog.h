#pragma once

#include <functional>

#include <QDialog>
#include <QString>

namespace ui {

// Shows the commit dialog over the window and returns at once; `done` runs later on the UI
// thread exactly once, with the entered text and whether the user confirmed.
void askCommitMessage(QWidget* window, std::function<void(const QString&, bool)> done);

}  // namespace ui
