/*
 * Measures how long a thread's event loop is held up, from the time between timer ticks.
 */
#include "stallprobe.h"

#include <algorithm>

namespace bench {

StallProbe::StallProbe() {
    clock_.start();
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    connect(&timer_, &QTimer::timeout, this, &StallProbe::tick);
    timer_.start();
    reset();
}

void StallProbe::reset() {
    last_ = clock_.nsecsElapsed();
    longest_ = 0;
}

void StallProbe::tick() {
    const qint64 now = clock_.nsecsElapsed();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
}

double StallProbe::longestMs() const {
    // Includes the gap still open: after a 40 ms block this reports 40 even before the next tick.
    return static_cast<double>(std::max(longest_, clock_.nsecsElapsed() - last_)) / 1e6;
}

}  // namespace bench
