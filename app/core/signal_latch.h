#pragma once

#include <QObject>

#include <QCoro/QCoroSignal>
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
        if (m_fired)
            return;
        m_fired = true;
        Q_EMIT fired();
    }
    [[nodiscard]] bool hasFired() const { return m_fired; }

    // True when the latch fired within the time limit (a negative limit waits without one).
    [[nodiscard]] QCoro::Task<bool> wait(std::chrono::milliseconds timeout)
    {
        if (m_fired)
            co_return true;
        co_await qCoro(this, &SignalLatch::fired, timeout);
        co_return m_fired;
    }

Q_SIGNALS:
    void fired();

private:
    bool m_fired = false;
};
