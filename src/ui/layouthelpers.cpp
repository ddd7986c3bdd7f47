/*
 * Supplies the parts list screens are put together from: newScrollList makes the list, newListPage
 * sets it above a line, and clearWidgets empties it for a rebuild.
 */
#include "ui/layouthelpers.h"

#include <QWidget>

namespace ui {

void setBold(QLabel* label) {
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
}

QLabel* newPlainLabel(const QString& text, const char* objectName) {
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setTextFormat(Qt::PlainText);
    return label;
}

std::pair<QScrollArea*, QVBoxLayout*> newScrollList() {
    auto* list = new QWidget;
    auto* layout = new QVBoxLayout(list);
    layout->addStretch(1);
    auto* scroll = new QScrollArea;
    // Lets the list follow the width of the scroll area; with the horizontal bar off, a wider list
    // would be cut off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    return {scroll, layout};
}

QFrame* newSeparator() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void clearWidgets(QBoxLayout* layout) {
    // Runs backwards because takeAt moves later items down by one; a forward loop would skip the
    // item after each removed one.
    for (int i = layout->count() - 1; i >= 0; --i) {
        QWidget* w = layout->itemAt(i)->widget();
        if (!w) continue;
        // Deleting the layout item does not delete its widget, which needs its own delete below.
        delete layout->takeAt(i);
        // Callers rebuild from queued hand-overs or from other widgets' handlers, never from a
        // handler of a widget being removed, so it can go at once.
        delete w;
    }
}

QVBoxLayout* newListPage(QWidget* tab, QScrollArea* scroll) {
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(scroll, 1);
    auto* bottom = new QVBoxLayout;
    bottom->addWidget(newSeparator());
    layout->addLayout(bottom);
    return bottom;
}

}  // namespace ui
