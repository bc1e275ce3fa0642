/*
 * Checks when a callback handed to FirstFrame::then() runs: behind the widget's first paint, or
 * without one when no paint can come. Each test counts the runs, then keeps the event loop turning
 * a while longer to catch a second or unwanted run. The callback's life is tied to a context
 * object that is separate from the widget watched.
 */
#include "support/wait_until.h"
#include "ui/kit/first_frame.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

// Counts the paints a widget received, and how many had come when the action ran.
struct PaintCounter : QObject
{
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // An event filter sees the event before the widget does, so the count already includes a
        // paint still being delivered.
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the event on; true would swallow the paint.
        return false;
    }
};

} // namespace

TEST(FirstFrame, RunsOnceBehindTheFirstPaint)
{
    QWidget widget;
    widget.resize(200, 100);
    PaintCounter counter;
    widget.installEventFilter(&counter);
    int runs = 0;
    // Minus one tells "never ran" from "ran before any paint", which would be 0.
    int paintsWhenRun = -1;
    widget.show();
    FirstFrame::then(&widget, &widget, [&] {
        ++runs;
        paintsWhenRun = counter.paints;
    });
    EXPECT_EQ(runs, 0) << "nothing runs before the loop turns";
    ASSERT_TRUE(waitUntil([&] { return runs == 1; }));
    EXPECT_GE(paintsWhenRun, 1) << "the frame came first";
    // Asks for another paint, which must not trigger the callback again.
    widget.update();
    QTest::qWait(50);
    EXPECT_EQ(runs, 1);
}

TEST(FirstFrame, WithoutAFrameToWaitFor)
{
    struct Case
    {
        const char *name;
        bool shown;
        bool painted;
        bool removed;
    };
    // Hidden: as the loop turns. Shown but never painted: after the wait it is given. Gone before
    // its frame: as the loop turns.
    for (const Case c : {Case{"hidden", false, false, false}, Case{"never painted", true, false, false},
                         Case{"removed", true, true, true}}) {
        SCOPED_TRACE(c.name);
        QObject context;
        auto widget = std::make_unique<QWidget>();
        // With updates disabled a shown widget gets no paint events, which leaves the wait as the
        // way out.
        widget->setUpdatesEnabled(c.painted);
        if (c.shown)
            widget->show();
        int runs = 0;
        FirstFrame::then(widget.get(), &context, [&] { ++runs; }, std::chrono::milliseconds(200));
        // The widget dies before the loop has turned, while the context lives on, so the callback
        // is still due.
        if (c.removed)
            widget.reset();
        ASSERT_TRUE(waitUntil([&] { return runs == 1; }));
        // Longer than the 200 ms wait, so a timer left running after the first run would fire here
        // and be counted.
        QTest::qWait(250);
        EXPECT_EQ(runs, 1);
    }
}

TEST(FirstFrame, NothingRunsOnceTheContextIsGone)
{
    QWidget widget;
    widget.show();
    int runs = 0;
    {
        // The context dies at the end of this block, before the loop turns. The counter lives
        // outside it, so a stray run would still have a valid place to show up.
        QObject context;
        FirstFrame::then(&widget, &context, [&] { ++runs; }, std::chrono::milliseconds(50));
    }
    QTest::qWait(150);
    EXPECT_EQ(runs, 0);
}
