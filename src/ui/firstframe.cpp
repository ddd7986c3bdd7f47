#include "ui/firstframe.h"

#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace ui {

namespace {

// Waits for the native window's expose event. Widgets paint while that event is handled, so the
// next pass of the event loop comes after the frame has been painted and flushed.
class ExposeWatcher : public QObject {
  public:
    ExposeWatcher(QWindow* window, QObject* owner, std::function<void()> fn)
        : QObject(owner), window_(window), fn_(std::move(fn)) {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()) {
            window_->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                fn_();
                deleteLater();
            });
        }
        return false;
    }

  private:
    QWindow* window_;
    std::function<void()> fn_;
};

}  // namespace

void afterFirstFrame(QWidget* widget, std::function<void()> fn) {
    // Deferred because the widget is usually still being built into its window.
    QTimer::singleShot(0, widget, [widget, fn = std::move(fn)] {
        QWidget* top = widget->window();
        QWindow* handle = top->windowHandle();
        if (!top->isVisible() || !handle || handle->isExposed()) {
            fn();
            return;
        }
        new ExposeWatcher(handle, widget, fn);
    });
}

void whenSettled(QWidget* widget, std::function<void()> fn) {
    afterFirstFrame(widget, [widget, fn = std::move(fn)] {
        const bool onScreen = widget->window()->isVisible();
        QTimer::singleShot(onScreen ? kSettleTime : std::chrono::milliseconds(0), widget, fn);
    });
}

}  // namespace ui
