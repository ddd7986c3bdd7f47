/*
 * Checks the hand-over from background workers to the UI thread: calls posted through a receiver
 * object run on that thread in posting order, and are dropped once the receiver is deleted. The
 * test thread plays the UI thread, so posted calls get to run while it waits in
 * TW_ASSERT_EVENTUALLY. That a call was dropped is shown by posting a later one to a living
 * receiver and waiting for it. The last test checks that blocking workers run side by side.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <future>
#include <memory>

#include <QThread>

#include "base/worker.h"
#include "support/testenv.h"

namespace {

TEST(Worker, ResultComesBackOnTheUiThreadInOrder) {
    QObject receiver;
    base::UiPost post(&receiver);
    std::vector<int> seen;
    QThread* uiThread = QThread::currentThread();
    bool onUiThread = true;
    base::startWorker([post, &onUiThread, &seen, uiThread] {
        EXPECT_NE(QThread::currentThread(), uiThread);
        for (int i = 0; i < 3; ++i) {
            post([&seen, &onUiThread, uiThread, i] {
                onUiThread = onUiThread && QThread::currentThread() == uiThread;
                // The vector needs no lock, because these calls run on the same thread that reads
                // it below.
                seen.push_back(i);
            });
        }
    });
    TW_ASSERT_EVENTUALLY(seen.size() == 3);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(onUiThread);
}

TEST(Worker, CallDroppedWhenReceiverIsGone) {
    auto* receiver = new QObject;
    base::UiPost post(receiver);
    bool ran = false;
    delete receiver;
    post([&ran] { ran = true; });
    QObject alive;
    bool later = false;
    base::UiPost postAlive(&alive);
    postAlive([&later] { later = true; });
    TW_ASSERT_EVENTUALLY(later);
    EXPECT_FALSE(ran);
}

TEST(Worker, WorkerOutlivingItsReceiverHandsNothingOver) {
    // The worker carries only the guarded hand-over; the receiver goes while it runs.
    auto* receiver = new QObject;
    const base::UiPostTo<QObject> post(receiver);
    std::promise<void> go;
    std::shared_future<void> released = go.get_future().share();
    // Shared ownership lets the worker and the posted call keep the flags alive, even if the test
    // returns early on a failed wait.
    auto posted = std::make_shared<std::atomic<bool>>(false);
    auto ran = std::make_shared<std::atomic<bool>>(false);
    base::startWorker([post, released, posted, ran] {
        released.wait();
        post([ran](QObject*) { *ran = true; });
        *posted = true;
    });
    delete receiver;
    // Released only after the delete, so the worker's post is certain to meet a receiver that is
    // gone.
    go.set_value();
    TW_ASSERT_EVENTUALLY(posted->load());
    QObject alive;
    bool later = false;
    const base::UiPost postAlive(&alive);
    postAlive([&later] { later = true; });
    TW_ASSERT_EVENTUALLY(later);  // hand-overs run in order: the first one was dropped
    EXPECT_FALSE(ran->load());
}

TEST(Worker, ManyBlockingWorkersRunAtOnce) {
    // More blocking tasks than cores must not queue behind each other.
    std::atomic<int> running{0};
    base::Context gate = base::Context::withCancel(base::Context::background());
    for (int i = 0; i < 8; ++i) {
        base::startWorker([&running, gate] {
            ++running;
            // Ends early at gate.cancel(). Left alone it would outlast the 5 seconds granted
            // below, so a cancel without effect fails the test.
            gate.sleep(std::chrono::seconds(10));
        });
    }
    TW_EXPECT_EVENTUALLY(running == 8);
    gate.cancel();
    EXPECT_TRUE(base::waitForWorkers(std::chrono::seconds(5)));
}

}  // namespace
