/*
 * Runs a local event loop that a timer ends, either once a polled condition holds or after a fixed
 * delay.
 */
#include "uiwait.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace bench {

bool runUntil(const std::function<bool()>& pred, int timeoutMs) {
    if (pred()) return true;
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer check;
    check.setInterval(2);
    bool held = false;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        held = pred();
        // pred is read before the deadline, so a condition met on the last tick still counts.
        if (held || deadline.hasExpired()) loop.quit();
    });
    check.start();
    loop.exec();
    return held;
}

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace bench
