#pragma once

#include <QObject>

#include "signal_wait.h"

#include <QCoro/QCoroTask>

#include <chrono>

// Remembers that one of several signals fired, so a coroutine can wait for the first of them with
// a time limit, even when it fired before the wait began.
class SignalLatch final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void fire()
    {
        if (_fired)
            return;
        _fired = true;
        Q_EMIT fired();
    }
    [[nodiscard]] bool hasFired() const { return _fired; }

    // True when the latch fired within the time limit (a negative limit waits without one).
    [[nodiscard]] QCoro::Task<bool> wait(std::chrono::milliseconds timeout)
    {
        if (_fired)
            co_return true;
        (void)co_await waitForSignal(this, &SignalLatch::fired, timeout);
        co_return _fired;
    }

Q_SIGNALS:
    void fired();

private:
    bool _fired = false;
};
