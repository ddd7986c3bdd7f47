#include <gtest/gtest.h>

#include <thread>

#include "base/context.h"

using namespace std::chrono_literals;
using base::Context;

namespace {

TEST(Context, BackgroundNeverEnds) {
    Context bg = Context::background();
    bg.cancel();
    EXPECT_FALSE(bg.done());
    EXPECT_FALSE(bg.deadline());
}

TEST(Context, CancelEndsItselfAndChildrenNotParent) {
    Context parent = Context::withCancel(Context::background());
    Context child = Context::withTimeout(parent, 1h);
    Context grandchild = Context::withCancel(child);
    parent.cancel();
    EXPECT_TRUE(grandchild.err().is(base::ErrCanceled));
    EXPECT_TRUE(base::isContextEnd(child.err()));

    Context other = Context::withCancel(Context::background());
    Context otherChild = Context::withCancel(other);
    otherChild.cancel();
    EXPECT_FALSE(other.done());
}

TEST(Context, DeadlineTellsApartFromCancel) {
    Context ctx = Context::withTimeout(Context::background(), 10ms);
    EXPECT_FALSE(ctx.done());
    EXPECT_TRUE(ctx.sleep(10s).is(base::ErrDeadlineExceeded));
    EXPECT_FALSE(ctx.err().is(base::ErrCanceled));
    // A child cannot outlive its parent's deadline.
    Context child = Context::withTimeout(ctx, 1h);
    EXPECT_EQ(child.deadline(), ctx.deadline());
    EXPECT_TRUE(child.err().is(base::ErrDeadlineExceeded));
}

TEST(Context, SleepWakesAtOnceOnCancelFromAnotherThread) {
    Context parent = Context::withCancel(Context::background());
    Context child = Context::withCancel(parent);
    std::thread canceller([&] {
        std::this_thread::sleep_for(30ms);
        parent.cancel();
    });
    const auto start = Context::Clock::now();
    base::Error err = child.sleep(10s);
    const auto took = Context::Clock::now() - start;
    canceller.join();
    EXPECT_TRUE(err.is(base::ErrCanceled));
    EXPECT_LT(took, 2s);
}

TEST(Context, SleepWithoutEndReturnsNoError) {
    Context ctx = Context::withCancel(Context::background());
    EXPECT_FALSE(ctx.sleep(5ms));
}

}  // namespace
