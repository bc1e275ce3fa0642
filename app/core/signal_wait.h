#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <coroutine>
#include <memory>

// Waits for one emission of a signal, at most a time limit. QCoro's own timed wait leaves a
// delivery of the signal already queued for it when its timer resumes first (or a second emission
// queued behind the first), and that delivery then reaches the freed wait: under load both land in
// one turn of the event loop. Here both roads resume from a delivery of their own to a context that
// outlives the wait, only the first one resumes, and a late one finds the wait gone.
namespace signal_wait_detail {

struct State
{
    std::coroutine_handle<> handle;
    QMetaObject::Connection connection;
    QTimer timer;
    bool done = false;
    bool fired = false;
};

// Deliveries go to an object of the waiting thread that lives as long as the thread does, never to
// the waited object, which the resumed code may delete.
QObject &deliveryContext();

void finish(const std::weak_ptr<State> &weak, bool fired);

template <typename T, typename Signal>
class Awaiter
{
public:
    Awaiter(T *object, Signal signal, std::chrono::milliseconds timeout)
        : _object(object), _signal(signal), _timeout(timeout)
    {
    }

    bool await_ready() const noexcept { return _object.isNull(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        _state = std::make_shared<State>();
        _state->handle = handle;
        const std::weak_ptr<State> weak = _state;
        QObject &context = deliveryContext();
        _state->connection = QObject::connect(
            _object.data(), _signal, &context, [weak](auto &&...) { finish(weak, true); }, Qt::QueuedConnection);
        if (_timeout.count() >= 0) {
            _state->timer.setSingleShot(true);
            QObject::connect(&_state->timer, &QTimer::timeout, &context, [weak] { finish(weak, false); },
                             Qt::QueuedConnection);
            _state->timer.start(_timeout);
        }
    }

    bool await_resume() const noexcept { return _state && _state->fired; }

private:
    QPointer<T> _object;
    Signal _signal;
    std::chrono::milliseconds _timeout;
    std::shared_ptr<State> _state;
};

} // namespace signal_wait_detail

// True when the signal came within the limit (a negative limit waits without one); false on time-out
// or when the object is already gone.
template <typename T, typename Signal>
[[nodiscard]] QCoro::Task<bool> waitForSignal(T *object, Signal signal, std::chrono::milliseconds timeout)
{
    co_return co_await signal_wait_detail::Awaiter<T, Signal>(object, signal, timeout);
}
