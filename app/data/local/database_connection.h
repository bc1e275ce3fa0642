#pragma once

#include "data/local/connection.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

class DatabaseConnection;

// Keeps one watched query alive; destroying it (or cancel()) stops the query.
class WatchHandle final
{
public:
    WatchHandle() = default;
    explicit WatchHandle(std::function<void()> cancel, std::function<void(bool)> pause = {})
        : m_cancel(std::move(cancel)), m_pause(std::move(pause))
    {
    }
    WatchHandle(WatchHandle &&other) noexcept
        : m_cancel(std::exchange(other.m_cancel, {})), m_pause(std::exchange(other.m_pause, {}))
    {
    }
    WatchHandle &operator=(WatchHandle &&other) noexcept
    {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, {});
            m_pause = std::exchange(other.m_pause, {});
        }
        return *this;
    }
    WatchHandle(const WatchHandle &) = delete;
    WatchHandle &operator=(const WatchHandle &) = delete;
    ~WatchHandle() { cancel(); }
    void cancel()
    {
        m_pause = {};
        if (auto cancel = std::exchange(m_cancel, {}))
            cancel();
    }
    // A paused query runs and answers nothing; resumed, it runs once if its tables were written
    // meanwhile (or an answer was held back), else it just watches again.
    void setPaused(bool paused)
    {
        if (m_pause)
            m_pause(paused);
    }
    [[nodiscard]] bool isActive() const { return bool(m_cancel); }

private:
    std::function<void()> m_cancel;
    std::function<void(bool)> m_pause;
};

// The lazy connection: building it opens nothing. One worker thread owns the SQLite connection,
// opens it at the first job (running the open hook: migration and open steps), and serves jobs
// first in, first out. Results come back on the UI thread. After each committed write the tables
// it changed are announced on the UI thread, and the watched queries that read them run again.
// Between jobs the worker does the database's own upkeep (the idle hook), one bounded step at a
// time, so a job never waits for more than one step.
class DatabaseConnection final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DatabaseConnection)

public:
    using PathProvider = std::function<QString()>;
    using OpenHook = std::function<void(Connection &)>;
    // The job gets the connection, or null and the reason when the database could not be opened.
    using Job = std::function<void(Connection *, std::exception_ptr)>;

    explicit DatabaseConnection(PathProvider path, QObject *parent = nullptr);
    ~DatabaseConnection() override;

    // Runs once per opening, right after the file is opened; a failure fails the triggering job,
    // closes the file again, and the next job tries anew.
    void setOpenHook(OpenHook hook) { m_openHook = std::move(hook); }
    // One step of upkeep, run on the worker while no job waits: after every job, and again for as
    // long as it answers that work is left. With nothing to do it must answer at once; it must
    // catch its own failures and answer false when it cannot go on, or it would be run again at once.
    using IdleHook = std::function<bool(Connection &)>;
    void setIdleHook(IdleHook hook) { m_idleHook = std::move(hook); }

    // Runs `job` on the worker; `done` runs afterwards on the UI thread.
    void post(Job job, std::function<void()> done);

    template<typename F>
    auto run(F job) -> QCoro::Task<std::invoke_result_t<F &, Connection &>>
    {
        using R = std::invoke_result_t<F &, Connection &>;
        co_return co_await JobAwaiter<R>(this, std::function<R(Connection &)>(std::move(job)));
    }

    // Registers a query that runs now and again after every committed change to one of `tables`;
    // `deliver` gets each result on the UI thread. At most one run is in flight and one queued.
    // Without runNow the first run waits for the first change: the caller already holds the answer
    // of a job that ran before any change it has not been told of.
    template<typename R>
    WatchHandle watch(QSet<QString> tables, std::function<R(Connection &)> query,
                      std::function<void(const R &)> deliver,
                      std::function<void(const QString &)> onError = {}, bool runNow = true)
    {
        auto job = [query = std::move(query), deliver = std::move(deliver)](
                       Connection &connection) -> std::function<void()> {
            auto result = std::make_shared<R>(query(connection));
            return [result, deliver] { deliver(*result); };
        };
        return watchRaw(std::move(tables), std::move(job), std::move(onError), runNow);
    }

    // Resumes on the UI thread once no job waits and the upkeep has nothing left to do (at once
    // when the database is closed or was never opened).
    QCoro::Task<> whenIdle();

    // Finishes the jobs already queued, stops the watched queries and closes the file. Later jobs
    // fail with DatabaseError.
    void close();
    [[nodiscard]] int activeWatchCount() const;

Q_SIGNALS:
    // Tables changed by a committed write (emitted on the UI thread).
    void tablesChanged(const QSet<QString> &tables);

private:
    template<typename R>
    class JobAwaiter
    {
    public:
        JobAwaiter(DatabaseConnection *owner, std::function<R(Connection &)> job)
            : m_owner(owner), m_job(std::move(job)), m_state(std::make_shared<State>())
        {
        }
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            m_state->handle = handle;
            m_owner->post(
                [state = m_state, job = std::move(m_job)](Connection *connection,
                                                         std::exception_ptr openError) {
                    if (openError) {
                        state->error = openError;
                        return;
                    }
                    try {
                        if constexpr (std::is_void_v<R>)
                            job(*connection);
                        else
                            state->value.emplace(job(*connection));
                    } catch (...) {
                        state->error = std::current_exception();
                    }
                },
                [state = m_state] { state->handle.resume(); });
        }
        R await_resume()
        {
            if (m_state->error)
                std::rethrow_exception(m_state->error);
            if constexpr (!std::is_void_v<R>)
                return std::move(*m_state->value);
        }

    private:
        struct Empty
        {
        };
        struct State
        {
            std::conditional_t<std::is_void_v<R>, std::optional<Empty>, std::optional<R>> value;
            std::exception_ptr error;
            std::coroutine_handle<> handle;
        };
        DatabaseConnection *m_owner;
        std::function<R(Connection &)> m_job;
        std::shared_ptr<State> m_state;
    };

    class IdleAwaiter
    {
    public:
        explicit IdleAwaiter(DatabaseConnection *owner) : m_owner(owner) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            m_owner->notifyWhenIdle([handle] { handle.resume(); });
        }
        void await_resume() const noexcept {}

    private:
        DatabaseConnection *m_owner;
    };
    void notifyWhenIdle(std::function<void()> done);
    void runIdleStep();

    struct WatchState;
    WatchHandle watchRaw(QSet<QString> tables,
                         std::function<std::function<void()>(Connection &)> job,
                         std::function<void(const QString &)> onError, bool runNow);
    void trigger(const std::shared_ptr<WatchState> &watch);
    void setPaused(const std::shared_ptr<WatchState> &watch, bool paused);
    void onTablesChanged(const QSet<QString> &tables);
    void workerLoop();

    PathProvider m_path;
    OpenHook m_openHook;
    IdleHook m_idleHook;

    struct Item
    {
        Job job;
        std::function<void()> done;
    };
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Item> m_queue;
    bool m_stopping = false;
    bool m_closed = false;
    bool m_idleDue = false;
    std::vector<std::function<void()>> m_idleWaiters;
    std::thread m_worker;
    Connection m_connection;  // touched only by the worker

    std::vector<std::shared_ptr<WatchState>> m_watches;  // UI thread only
};
