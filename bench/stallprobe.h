#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace bench {

// Ticks every millisecond on the thread that made it (the UI thread) and keeps the longest gap
// between two ticks since the last reset(): a gap is time the thread could not run its timers.
class StallProbe : public QObject {
  public:
    StallProbe();

    void reset();
    // The longest gap since reset(), the time since the last tick included, in ms.
    double longestMs() const;

  private:
    void tick();

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

}  // namespace bench
