/*
 * Runs a blocking two-button question box and reports whether yes was clicked.
 */
#include "ui/confirm.h"

#include <QMessageBox>
#include <QPushButton>

namespace ui {

bool confirm(QWidget* parent, const QString& title, const QString& text, const QString& yes,
             const QString& no) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("confirm"));
    box.setTextFormat(Qt::PlainText);
    QPushButton* yesButton = box.addButton(yes, QMessageBox::AcceptRole);
    QPushButton* noButton = box.addButton(no, QMessageBox::RejectRole);
    box.setDefaultButton(noButton);
    // Escape and the window's close button count as a click on this button, so clickedButton()
    // differs from yesButton.
    box.setEscapeButton(noButton);
    box.exec();
    return box.clickedButton() == yesButton;
}

}  // namespace ui
