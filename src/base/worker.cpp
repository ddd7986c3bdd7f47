#include "base/worker.h"

#include <QCoreApplication>
#include <QThreadPool>

#if defined(__SANITIZE_THREAD__)
#define TW_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TW_THREAD_SANITIZER 1
#endif
#endif

#ifdef TW_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace base {

namespace {

// Qt's thread pool and event queue hand work over under Qt's own locks, which ThreadSanitizer
// cannot see in Qt's uninstrumented libraries. Under it, each hand-over is marked: released by
// the sending thread just before, acquired first thing by the thread that runs the work. One
// mark per queue, as a queue's lock orders every hand-over through it. Nothing otherwise.
char poolHandOver, uiHandOver;

inline void handOver([[maybe_unused]] char* mark) {
#ifdef TW_THREAD_SANITIZER
    __tsan_release(mark);
#endif
}

inline void takeOver([[maybe_unused]] char* mark) {
#ifdef TW_THREAD_SANITIZER
    __tsan_acquire(mark);
#endif
}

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

void startWorker(std::function<void()> fn) {
    std::function<void()> run = [fn = std::move(fn)] {
        takeOver(&poolHandOver);
        fn();
    };
    handOver(&poolHandOver);
    pool().start(std::move(run));
}

void UiPost::operator()(std::function<void()> fn) const {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    handOver(&uiHandOver);
    QMetaObject::invokeMethod(
        app,
        [receiver = receiver_, fn = std::move(fn)] {
            takeOver(&uiHandOver);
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
