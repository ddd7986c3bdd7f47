/*
 * Shortens status texts for display: a count of further projects, and long tool output cut in the
 * middle.
 */
#include "ui/cliptext.h"

#include <QStringList>

namespace ui {

namespace {

constexpr qsizetype kTailLines = 19;

}  // namespace

QString moreProjectsLine(int n) {
    if (n == 1) return QStringLiteral("… und 1 weiteres Projekt");
    return QStringLiteral("… und %1 weitere Projekte").arg(n);
}

QString clipStatus(const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() <= 1 + kTailLines) return text;
    QStringList kept;
    kept.reserve(2 + kTailLines);
    kept << lines.first() << QStringLiteral("…");
    kept << lines.mid(lines.size() - kTailLines);
    return kept.join(QLatin1Char('\n'));
}

}  // namespace ui
