#pragma once

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <utility>

// Small widget chores shared by the tabs.
namespace ui {

void setBold(QLabel* label);
// A label that shows its text as it is (never as markup: names and messages come from outside).
QLabel* newPlainLabel(const QString& text, const char* objectName);
// A vertically scrolling list: widgets inserted before the final stretch stay at the top.
std::pair<QScrollArea*, QVBoxLayout*> newScrollList();
// Lays a tab out as its scrolling list above a line and returns the part below the line, for
// the tab's status lines and buttons.
QVBoxLayout* newListPage(QWidget* tab, QScrollArea* scroll);
QFrame* newSeparator();
// Removes and deletes every widget of the layout; spacers and stretches stay. Not for use
// inside a handler of one of those widgets.
void clearWidgets(QBoxLayout* layout);

}  // namespace ui
