#include <gtest/gtest.h>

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

}  // namespace
