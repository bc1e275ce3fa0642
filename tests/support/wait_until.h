#pragma once

#include "support/io_wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

// How long a test waits for what should happen: a wait ends as soon as its condition holds, so
// only a failing test waits it out, and a CI machine may be two cores shared with other work.
inline constexpr int patientWaitMs = ioWait(60000);

// Waits until the condition holds, running the event loop meanwhile. QTest::qWaitFor sleeps 10 ms
// between turns of the loop whatever arrives, so a chain of round trips on loopback (the till and
// a fake server on one thread, the database thread's answers) pays a sleep per hop, and more when
// a busy machine wakes the sleeper late. This one sleeps in the loop itself, woken by the next
// event; a short timer also wakes it for conditions that change without an event on this thread.
template <typename Condition>
[[nodiscard]] bool waitUntil(Condition condition, int timeoutMs = patientWaitMs)
{
    if (condition())
        return true;
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    QTimer wake;
    wake.start(5);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (condition())
            return true;
    } while (!deadline.hasExpired());
    return condition();
}
