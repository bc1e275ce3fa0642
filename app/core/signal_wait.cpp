#include "signal_wait.h"

namespace signal_wait_detail {

QObject &deliveryContext()
{
    // Made once per thread and kept for the thread's life: a delivery posted to it after its wait
    // ended still finds it, and finds the wait gone.
    thread_local QObject *context = new QObject;
    return *context;
}

void finish(const std::weak_ptr<State> &weak, bool fired)
{
    const std::shared_ptr<State> state = weak.lock();
    if (!state || state->done)
        return;
    state->done = true;
    state->fired = fired;
    QObject::disconnect(state->connection);
    state->timer.stop();
    // Held here until the resumed code suspends again: the timer is freed outside its own signal.
    state->handle.resume();
}

} // namespace signal_wait_detail
