#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

// Finding widgets the way a person sees them.
namespace testenv {

// The text as drawn: a single "&" marks a shortcut letter and is not drawn; "&&" is one "&".
QString drawnText(const QAbstractButton* b);
// The first button under w that shows this text, or nullptr.
QPushButton* button(QWidget* w, const QString& text);
QLabel* label(QWidget* w, const char* objectName);

}  // namespace testenv
