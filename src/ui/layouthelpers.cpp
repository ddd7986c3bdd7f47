#include "ui/layouthelpers.h"

#include <QWidget>

namespace ui {

void setBold(QLabel* label) {
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
}

QFrame* newSeparator() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void clearWidgets(QBoxLayout* layout) {
    for (int i = layout->count() - 1; i >= 0; --i) {
        QWidget* w = layout->itemAt(i)->widget();
        if (!w) continue;
        delete layout->takeAt(i);
        // Later, not now: the caller may be running inside a handler of this very widget.
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
    }
}

}  // namespace ui
