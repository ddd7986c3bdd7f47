#pragma once

#include <chrono>
#include <functional>

#include <QObject>
#include <QPointer>

#include "base/context.h"

namespace base {

// Runs fn on a worker thread of its own pool. Such work may block for minutes (a sign-in poll,
// an installation), so it never runs on the CPU-sized global pool. fn must not touch widgets.
void startWorker(std::function<void()> fn);

// Hands closures to the UI thread. Made on the UI thread and bound to `receiver`; copies may be
// used from any thread. A closure runs later, in order, on the UI thread, and is dropped when the
// receiver is gone by then.
class UiPost {
  public:
    explicit UiPost(QObject* receiver) : receiver_(receiver) {}
    void operator()(std::function<void()> fn) const;

  private:
    QPointer<QObject> receiver_;
};

// A UiPost whose closures receive the receiver itself, on the UI thread and only while it
// exists: workers carry this instead of a pointer they could use after the object is gone.
template <class T>
class UiPostTo {
  public:
    explicit UiPostTo(T* receiver) : receiver_(receiver), post_(receiver) {}
    void operator()(std::function<void(T*)> fn) const {
        post_([receiver = receiver_, fn = std::move(fn)] {
            if (receiver) fn(receiver.data());
        });
    }

  private:
    QPointer<T> receiver_;
    UiPost post_;
};

// The parent of every worker's context. It ends when the application shuts down, so blocking
// work stops instead of outliving the window.
Context appContext();

// Ends appContext() and waits up to `wait` for running workers.
void shutdownWorkers(std::chrono::milliseconds wait);

// Waits up to `wait` for all workers to end (tests); true when none is left.
bool waitForWorkers(std::chrono::milliseconds wait);

}  // namespace base
