/*
 * Puts a repeating timer behind a small interface and implements it on QTimer. The factory alias
 * lets a caller decide which implementation is created.
 */
#pragma once

#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

// A repeating timer the update gate runs on; tests hand a fake one that fires on demand.
class UpdateGateTimer
{
public:
    virtual ~UpdateGateTimer() = default;
    virtual void start(std::chrono::milliseconds interval, std::function<void()> onTimeout) = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual bool isActive() const = 0;
};

class QtUpdateGateTimer final : public UpdateGateTimer
{
public:
    void start(std::chrono::milliseconds interval, std::function<void()> onTimeout) override
    {
        _timer.stop();
        // Stopping does not remove the old connection: without this line a second start would
        // leave the earlier callback in place, and each timeout would run both.
        QObject::disconnect(&_timer, nullptr, nullptr, nullptr);
        QObject::connect(&_timer, &QTimer::timeout, &_timer, std::move(onTimeout));
        _timer.start(interval);
    }
    void stop() override { _timer.stop(); }
    [[nodiscard]] bool isActive() const override { return _timer.isActive(); }

private:
    QTimer _timer;
};

using UpdateGateTimerFactory = std::function<std::unique_ptr<UpdateGateTimer>()>;
