// Linked into both start-up programs: reports when a window is first painted and the resident
// memory one second later, as one line on standard output, then ends the program:
//   painted <steady clock in ns> rss <kB> cpu <ns>
// The steady clock is the system's monotonic clock, so the starting process can subtract its own
// reading taken just before the start. "cpu" is the CPU time the UI thread (the process's first
// thread, so the dynamic loader's work is included) had used when the frame was complete: unlike
// the wall-clock figure it hardly moves with the machine's load.
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

long long threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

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
                cpuNs_ = threadCpuNs();
                QTimer::singleShot(1000, this, [this] { report(); });
            });
        }
        return false;
    }

  private:
    void report() {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(painted_).count();
        std::printf("painted %lld rss %ld cpu %lld\n", static_cast<long long>(ns), residentKB(),
                    cpuNs_);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    bool seen_ = false;
    std::chrono::steady_clock::duration painted_{};
    long long cpuNs_ = 0;
};

// Runs inside the application object's constructor, before main() builds any window.
void installFirstPaint() {
    QCoreApplication::instance()->installEventFilter(new FirstPaint(QCoreApplication::instance()));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installFirstPaint)
