#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "support/testenv.h"
#include "ui/firstframe.h"

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
  public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST(AfterFirstFrame, WaitsForTheShownWindowsFirstFrame) {
    QWidget window;
    window.resize(200, 100);
    auto* inside = new QWidget(&window);
    PaintCounter counter;
    window.installEventFilter(&counter);
    int paintsBefore = -1;
    ui::afterFirstFrame(inside, [&] { paintsBefore = counter.paints; });
    window.show();
    TW_ASSERT_EVENTUALLY(paintsBefore >= 0);
    EXPECT_GT(paintsBefore, 0);

    // Once the window is on screen, at the next pass of the event loop.
    bool later = false;
    ui::afterFirstFrame(inside, [&] { later = true; });
    EXPECT_FALSE(later);
    TW_ASSERT_EVENTUALLY(later);
}

TEST(AfterFirstFrame, RunsForAHiddenWindowAndNotForADeletedWidget) {
    QWidget hidden;
    bool ran = false;
    ui::afterFirstFrame(&hidden, [&] { ran = true; });
    TW_ASSERT_EVENTUALLY(ran);

    auto* gone = new QWidget;
    bool ranForGone = false;
    ui::afterFirstFrame(gone, [&] { ranForGone = true; });
    delete gone;
    bool after = false;
    ui::afterFirstFrame(&hidden, [&] { after = true; });
    TW_ASSERT_EVENTUALLY(after);
    EXPECT_FALSE(ranForGone);
}

TEST(WhenSettled, WaitsTheSettleTimeAfterTheFirstFrameUnlessTheWindowIsHidden) {
    QWidget window;
    window.resize(200, 100);
    auto* inside = new QWidget(&window);
    QElapsedTimer clock;
    clock.start();
    qint64 frameAt = -1;
    qint64 settledAt = -1;
    ui::afterFirstFrame(inside, [&] { frameAt = clock.elapsed(); });
    ui::whenSettled(inside, [&] { settledAt = clock.elapsed(); });
    window.show();
    TW_ASSERT_EVENTUALLY(settledAt >= 0);
    ASSERT_GE(frameAt, 0);
    // Qt's coarse timers may fire up to 5 % early.
    EXPECT_GE(settledAt - frameAt, ui::kSettleTime.count() * 95 / 100);

    QWidget hidden;
    clock.restart();
    settledAt = -1;
    ui::whenSettled(&hidden, [&] { settledAt = clock.elapsed(); });
    TW_ASSERT_EVENTUALLY(settledAt >= 0);
    EXPECT_LT(settledAt, ui::kSettleTime.count());

    auto* gone = new QWidget(&window);
    bool ranForGone = false;
    ui::whenSettled(gone, [&] { ranForGone = true; });
    settledAt = -1;
    ui::whenSettled(inside, [&] { settledAt = 0; });
    QCoreApplication::processEvents();
    delete gone;
    TW_ASSERT_EVENTUALLY(settledAt >= 0);
    EXPECT_FALSE(ranForGone);
}

}  // namespace
