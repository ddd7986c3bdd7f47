#pragma once

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>

// Small widget chores shared by the tabs.
namespace ui {

void setBold(QLabel* label);
QFrame* newSeparator();
// Removes and deletes every widget of the layout; spacers and stretches stay. Not for use
// inside a handler of one of those widgets.
void clearWidgets(QBoxLayout* layout);

}  // namespace ui
