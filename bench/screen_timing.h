#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <chrono>
#include <functional>

// What the screen benches time with: milliseconds of the steady clock, and the event loop turned as
// the program's own loop turns it.
namespace bench {

inline double nowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Turns the event loop until nothing is left to do: every answer delivered, every posted update,
// layout and paint done, and what was left for deletion (a closed screen or dialog) deleted, as
// the program's loop does (processEvents alone never deletes it).
inline void drain()
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    for (int idle = 0; idle < 3;) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (dispatcher->processEvents(QEventLoop::AllEvents))
            idle = 0;
        else
            ++idle;
    }
}

inline bool waitFor(const std::function<bool()> &done, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// An empty window of the screen's size shown and painted: the floor of an open.
inline double emptyWindowMs()
{
    const double started = nowMs();
    QWidget window;
    window.resize(1366, 768);
    window.show();
    drain();
    window.repaint();
    return nowMs() - started;
}

} // namespace bench
