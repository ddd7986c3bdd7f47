#include "base/worker.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace base {

namespace {
QThreadPool& pool() {
    // Left alive on purpose: workers that outlast shutdown must not find a destroyed pool.
    static QThreadPool* p = [] {
        auto* tp = new QThreadPool;
        tp->setMaxThreadCount(256);
        return tp;
    }();
    return *p;
}
}  // namespace

void startWorker(std::function<void()> fn) { pool().start(std::move(fn)); }

void UiPost::operator()(std::function<void()> fn) const {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [receiver = receiver_, fn = std::move(fn)] {
            if (receiver) fn();
        },
        Qt::QueuedConnection);
}

Context appContext() {
    static const Context ctx = Context::withCancel(Context::background());
    return ctx;
}

void shutdownWorkers(std::chrono::milliseconds wait) {
    appContext().cancel();
    waitForWorkers(wait);
}

bool waitForWorkers(std::chrono::milliseconds wait) {
    return pool().waitForDone(static_cast<int>(wait.count()));
}

}  // namespace base
