/*
 * Follows one tracker through its whole count: two tasks and a hold go in, then leave one by one.
 * Each task sleeps on its own latch, so the test decides which ends first and by success or
 * failure. The idle signal may come only when the count reaches zero.
 */
#include "support/wait_until.h"
#include "core/signal_latch.h"
#include "core/task_tracker.h"

#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroSignal>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Throws only after the latch has fired, so the failure comes from a task already running, not
// from the start() call.
QCoro::Task<> waitAt(SignalLatch *gate, bool fail)
{
    co_await qCoro(gate, &SignalLatch::fired);
    if (fail)
        throw std::runtime_error("printer on fire");
}

} // namespace

TEST(TaskTracker, CountsHoldsAndTasksAndSaysWhenTheLastEnds)
{
    TaskTracker tracker;
    QSignalSpy idle(&tracker, &TaskTracker::idle);
    EXPECT_TRUE(tracker.isIdle());

    SignalLatch succeeds;
    SignalLatch fails;
    QStringList errors;
    tracker.start(waitAt(&succeeds, false));
    tracker.start(waitAt(&fails, true), [&errors](const QString &error) { errors << error; });
    // Kept on the heap so that the moved-from hold can be destroyed early, while the new owner
    // still counts.
    auto hold = std::make_unique<TaskTracker::Hold>(tracker.hold());
    EXPECT_EQ(tracker.running(), 3);

    fails.fire();
    ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors, QStringList{u"printer on fire"_s});
    EXPECT_EQ(tracker.running(), 2) << "a task that failed is no longer counted";
    succeeds.fire();
    ASSERT_TRUE(waitUntil([&] { return tracker.running() == 1; }));
    EXPECT_TRUE(idle.isEmpty());

    // A moved hold counts once, and a released one no more.
    TaskTracker::Hold moved = std::move(*hold);
    hold.reset();
    EXPECT_EQ(tracker.running(), 1);
    moved.release();
    EXPECT_TRUE(tracker.isIdle());
    EXPECT_EQ(idle.size(), 1);
    moved.release();
    EXPECT_EQ(tracker.running(), 0);
    EXPECT_EQ(idle.size(), 1);

    // A hold that outlives its tracker ends quietly.
    auto shortLived = std::make_unique<TaskTracker>();
    TaskTracker::Hold late = shortLived->hold();
    shortLived.reset();
    late.release();
    EXPECT_EQ(tracker.running(), 0);
}
