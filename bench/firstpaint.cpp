// Linked into both start-up programs: reports when a window is first painted and the resident
// memory one second later, as one line on standard output, then ends the program:
//   painted <steady clock in ns> rss <kB>
// The steady clock is the system's monotonic clock, so the starting process can subtract its own
// reading taken just before the start.
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <chrono>
#include <cstdio>

namespace {

long residentKB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

class FirstPaint : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
            seen_ = true;
            // The frame is complete (painted and flushed) once control is back in the loop.
            QTimer::singleShot(0, this, [this] {
                painted_ = std::chrono::steady_clock::now().time_since_epoch();
                QTimer::singleShot(1000, this, [this] { report(); });
            });
        }
        return false;
    }

  private:
    void report() {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(painted_).count();
        std::printf("painted %lld rss %ld\n", static_cast<long long>(ns), residentKB());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    bool seen_ = false;
    std::chrono::steady_clock::duration painted_{};
};

// Runs inside the application object's constructor, before main() builds any window.
void installFirstPaint() {
    QCoreApplication::instance()->installEventFilter(new FirstPaint(QCoreApplication::instance()));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installFirstPaint)
