#pragma once

#include "percentile.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <time.h>
#endif

// What the screen benches time with: milliseconds of the steady clock and of the UI thread's own
// CPU, and the event loop turned as the program's own loop turns it.
namespace bench {

inline double nowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The CPU time the calling thread has spent, in milliseconds: read on the UI thread, what the
// screen itself cost, whatever else the machine was running meanwhile.
inline double threadCpuMs()
{
#ifdef Q_OS_WIN
    FILETIME created, ended, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
    const auto ticks = [](FILETIME time) { return (quint64(time.dwHighDateTime) << 32) | time.dwLowDateTime; };
    return double(ticks(kernel) + ticks(user)) / 10000.0;
#else
    timespec spent{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return double(spent.tv_sec) * 1000.0 + double(spent.tv_nsec) / 1e6;
#endif
}

// The median, the 99th percentile and the worst of a series of times.
struct Spread
{
    double p50 = 0;
    double p99 = 0;
    double max = 0;
};

inline Spread spreadOf(std::vector<double> times)
{
    if (times.empty())
        return {};
    return {percentile(times, 0.5), percentile(times, 0.99), *std::max_element(times.begin(), times.end())};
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

// Sleeps in the event loop, as the program's loop does, until `done` holds or the time is up. It
// never spins: the UI thread's CPU time over a wait is what its events cost. A short wake-up now
// and then catches a condition no event announces.
inline bool waitFor(const std::function<bool()> &done, int timeoutMs = 60000)
{
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.start(20);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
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
