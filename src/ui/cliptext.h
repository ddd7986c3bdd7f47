#pragma once

#include <QString>

namespace ui {

// "… und N weitere Projekte" (one: "… und 1 weiteres Projekt").
QString moreProjectsLine(int n);

// A status text as a label shows it: the first line (the step that failed) and the last 19
// lines (where tools put the reason), with a line "…" between them when lines were left out.
// Shorter texts come back unchanged.
QString clipStatus(const QString& text);

}  // namespace ui
