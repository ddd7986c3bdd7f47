#pragma once

#include <QString>
#include <QWidget>

namespace ui {

// Asks a question in a modal box over parent (text shown plainly, never as markup) with two
// buttons named by what they do; true for `yes`. Closing the box is `no`.
bool confirm(QWidget* parent, const QString& title, const QString& text, const QString& yes,
             const QString& no);

}  // namespace ui
