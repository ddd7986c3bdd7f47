#pragma once

#include <QString>
#include <QWidget>

namespace app {

// A start-up check for builds nobody can look at (the Windows build under Wine in CI): once the
// window is on screen, writes what a person would see into `path` (JSON) and a picture of the
// window into `path` + ".png", then ends the program with status 0; with status 1 when the
// window never appears.
void scheduleSmokeReport(QWidget* window, const QString& path);

}  // namespace app
