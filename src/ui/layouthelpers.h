#pragma once

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>

// Small widget chores shared by the tabs.
namespace ui {

void setBold(QLabel* label);
QFrame* newSeparator();
// Removes and deletes every widget of the layout; spacers and stretches stay.
void clearWidgets(QBoxLayout* layout);

}  // namespace ui
