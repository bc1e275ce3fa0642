/*
 * Counts running work through movable holds and emits idle when the count falls back to zero. A
 * started task is wrapped in a coroutine whose frame owns the hold, so the count covers the task
 * until it returns or throws. The count is a plain integer without a lock, so holds belong on one
 * thread.
 */
#include "task_tracker.h"

#include "detached.h"

#include <utility>

TaskTracker::Hold::Hold(TaskTracker *tracker) : _tracker(tracker)
{
    if (_tracker)
        _tracker->_enter();
}

TaskTracker::Hold::Hold(Hold &&other) noexcept : _tracker(std::exchange(other._tracker, nullptr)) {}

TaskTracker::Hold &TaskTracker::Hold::operator=(Hold &&other) noexcept
{
    if (this != &other) {
        // The incoming hold still counts during this release, so replacing one hold with another
        // of the same tracker does not emit idle in between.
        release();
        _tracker = std::exchange(other._tracker, nullptr);
    }
    return *this;
}

TaskTracker::Hold::~Hold()
{
    release();
}

void TaskTracker::Hold::release()
{
    // Emptied before the tracker is told, so a second release, or the destructor after one, does
    // not count down twice.
    if (TaskTracker *tracker = std::exchange(_tracker, nullptr))
        tracker->_leave();
}

namespace {

QCoro::Task<> counted(TaskTracker::Hold hold, QCoro::Task<> task)
{
    // The hold lives in this frame: it ends with the task, whichever way the task ends.
    const TaskTracker::Hold running = std::move(hold);
    co_await std::move(task);
}

} // namespace

void TaskTracker::start(QCoro::Task<> task, std::function<void(const QString &)> onError)
{
    runDetached(counted(hold(), std::move(task)), std::move(onError));
}

void TaskTracker::_leave()
{
    if (_running > 0 && --_running == 0)
        Q_EMIT idle();
}
