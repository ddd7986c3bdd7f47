/*
 * Looks up child widgets by the text a button draws or by object name.
 */
#include "support/widgetfind.h"

namespace testenv {

QString drawnText(const QAbstractButton* b) {
    const QString set = b->text();
    QString drawn;
    for (qsizetype i = 0; i < set.size(); ++i) {
        // Skips the "&" and takes the next character as it is: "A&&B" gives "A&B", and a trailing
        // single "&" vanishes.
        if (set[i] == u'&' && ++i == set.size()) break;
        drawn += set[i];
    }
    return drawn;
}

QPushButton* button(QWidget* w, const QString& text) {
    for (auto* b : w->findChildren<QPushButton*>()) {
        if (drawnText(b) == text) return b;
    }
    return nullptr;
}

QLabel* label(QWidget* w, const char* objectName) {
    return w->findChild<QLabel*>(QString::fromLatin1(objectName));
}

}  // namespace testenv
