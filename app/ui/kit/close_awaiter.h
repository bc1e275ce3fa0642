#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <coroutine>
#include <memory>
#include <optional>

// co_await-able end of a page or dialog: gives the value of its one-argument closing signal, or
// nothing when the object is destroyed first. It listens from construction, so an end that comes
// before the co_await is not lost. The waiting coroutine resumes from the event loop, never inside
// the emitter, so a closing widget finishes its own work before the caller continues.
template<typename Sender, typename Value>
class CloseAwaiter final
{
public:
    using Signal = void (Sender::*)(Value);

    CloseAwaiter(Sender *sender, Signal signal) : _state(std::make_shared<State>())
    {
        if (!sender) {
            _state->done = true;
            return;
        }
        auto state = _state;
        auto finish = [state](std::optional<Value> value) {
            if (state->done)
                return;
            state->done = true;
            state->value = std::move(value);
            if (state->waiter) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [state] { state->waiter.resume(); },
                    Qt::QueuedConnection);
            }
        };
        QObject::connect(sender, signal, [finish](Value value) { finish(value); });
        QObject::connect(sender, &QObject::destroyed, [finish] { finish(std::nullopt); });
    }

    bool await_ready() const noexcept { return _state->done; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { _state->waiter = waiter; }
    std::optional<Value> await_resume() { return std::move(_state->value); }

private:
    struct State {
        std::coroutine_handle<> waiter;
        std::optional<Value> value;
        bool done = false;
    };
    std::shared_ptr<State> _state;
};
