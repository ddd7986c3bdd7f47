#pragma once

#include <QWidget>
#include <functional>

namespace ui {

// Runs fn on the UI thread once the window holding `widget` has shown its first frame, so that
// work started at start-up does not compete with it. At the earliest once the event loop runs;
// at once from there if that window is hidden (nothing waits for a frame) or already on screen.
// Never runs if `widget` is deleted first.
void afterFirstFrame(QWidget* widget, std::function<void()> fn);

}  // namespace ui
