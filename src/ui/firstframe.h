#pragma once

#include <QWidget>
#include <chrono>
#include <functional>

namespace ui {

// Runs fn on the UI thread once the window holding `widget` has shown its first frame, so that
// work started at start-up does not compete with it. At the earliest once the event loop runs;
// at once from there if that window is hidden (nothing waits for a frame) or already on screen.
// Never runs if `widget` is deleted first.
void afterFirstFrame(QWidget* widget, std::function<void()> fn);

// How long after the first frame the work that can wait begins: the pages not shown, the checks,
// the log's git check. By then a screen reader has found the window; started earlier, that work
// holds up the UI thread's answers to it on a small machine.
inline constexpr std::chrono::milliseconds kSettleTime{500};

// Runs fn kSettleTime after the first frame of the window holding `widget`; at the next pass of
// the event loop if that window is hidden (nothing waits for it). Never runs if `widget` is
// deleted first.
void whenSettled(QWidget* widget, std::function<void()> fn);

}  // namespace ui
