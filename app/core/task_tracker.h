#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

// The owner of work that runs on after whoever started it: a screen's start-up, a sync step and
// the flush it leaves running, what follows a recorded sale. It counts that work and says when the
// last of it ended, so whoever ends the services it runs on (a test, the end of the process) can
// wait for it instead of guessing a time.
class TaskTracker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TaskTracker)

public:
    // Counts one task for as long as it lives. It holds the tracker weakly: a tracker gone
    // first is simply no longer told.
    class Hold final
    {
    public:
        Hold() = default;
        explicit Hold(TaskTracker *tracker);
        Hold(Hold &&other) noexcept;
        Hold &operator=(Hold &&other) noexcept;
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
        ~Hold();

        // Ends the count now rather than at the end of the scope.
        void release();

    private:
        QPointer<TaskTracker> _tracker;
    };

    using QObject::QObject;

    // Counts the caller's own work until the hold goes.
    [[nodiscard]] Hold hold() { return Hold(this); }
    // Runs a task detached, counted until it ends; any exception goes to onError (else the log).
    void start(QCoro::Task<> task, std::function<void(const QString &)> onError = {});

    [[nodiscard]] int running() const { return _running; }
    [[nodiscard]] bool isIdle() const { return _running == 0; }

Q_SIGNALS:
    // The last counted task ended.
    void idle();

private:
    void _enter() { ++_running; }
    void _leave();

    int _running = 0;
};
