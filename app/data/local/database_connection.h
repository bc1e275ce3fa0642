#pragma once

#ifdef ZANTO_SCREEN_LAYER
#error "database_connection.h is the database engine's: screens read rows through table_rows.h, repositories and queries"
#endif

#include "data/local/connection.h"
#include "data/local/index_check.h"
#include "data/local/watch_handle.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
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
class QTimer;

// The lazy connection: building it opens nothing. One worker thread owns the SQLite connection,
// opens it at the first job (running the open hook: migration and open steps), and serves jobs
// first in, first out. Results come back on the UI thread. After each committed write the tables
// it changed are announced on the UI thread, and the watched queries that read them run again.
// Every job, watched queries included, runs through Connection::runRepairing: one that meets a
// damaged index is run again once the indexes are made again. An index can also be wrong without
// any read failing (entries missing): once a day, when no order has been written for a while, the
// indexes are compared with their tables beside the writer, and any that disagrees is made again.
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
    void setOpenHook(OpenHook hook) { _openHook = std::move(hook); }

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
        WatchJob job = [query = std::move(query), deliver = std::move(deliver)](
                           Connection &connection) -> std::function<void()> {
            auto result = std::make_shared<R>(query(connection));
            return [result, deliver] { deliver(*result); };
        };
        return watchRaw(std::move(tables), [job = std::move(job)] { return job; }, std::move(onError), runNow);
    }
    // As watch, with what the query reads besides the database (the time, say) taken by `prepare`
    // on the UI thread at every run, so each answer is that of the moment it was asked for.
    template<typename R, typename A>
    WatchHandle watchWith(QSet<QString> tables, std::function<A()> prepare,
                          std::function<R(Connection &, const A &)> query, std::function<void(const R &)> deliver,
                          std::function<void(const QString &)> onError = {}, bool runNow = true)
    {
        auto make = [prepare = std::move(prepare), query = std::move(query),
                     deliver = std::move(deliver)]() -> WatchJob {
            return [argument = prepare(), query, deliver](Connection &connection) -> std::function<void()> {
                auto result = std::make_shared<R>(query(connection, argument));
                return [result, deliver] { deliver(*result); };
            };
        };
        return watchRaw(std::move(tables), std::move(make), std::move(onError), runNow);
    }

    // Finishes the jobs already queued, stops the watched queries and closes the file. Later jobs
    // fail with DatabaseError.
    void close();
    [[nodiscard]] int activeWatchCount() const;
    // The file the worker has open; empty before the first job and after close. Any thread.
    [[nodiscard]] QString openPath();

    // The indexes are checked once the till has gone a whole `indexCheckQuiet` without an order
    // written, and then not again for `indexCheckPeriod`.
    static constexpr std::chrono::milliseconds indexCheckQuiet = std::chrono::minutes(10);
    static constexpr std::chrono::milliseconds indexCheckPeriod = std::chrono::hours(24);
    void setIndexCheckTimes(std::chrono::milliseconds quiet, std::chrono::milliseconds period);
    // What the quiet timer does at each of its ticks: starts the check when it is due (the file
    // open, no order written since the last tick, no check within the period, none running).
    // True when it started one.
    bool checkIndexesWhenQuiet();

Q_SIGNALS:
    // Tables changed by a committed write (emitted on the UI thread).
    void tablesChanged(const QSet<QString> &tables);
    // A check of the indexes ended; `remade` names those made again (emitted on the UI thread).
    void indexesChecked(const QStringList &remade);

private:
    template<typename R>
    class JobAwaiter
    {
    public:
        JobAwaiter(DatabaseConnection *owner, std::function<R(Connection &)> job)
            : _owner(owner), _job(std::move(job)), _state(std::make_shared<State>())
        {
        }
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            _state->handle = handle;
            _owner->post(
                [state = _state, job = std::move(_job)](Connection *connection,
                                                         std::exception_ptr openError) {
                    if (openError) {
                        state->error = openError;
                        return;
                    }
                    try {
                        if constexpr (std::is_void_v<R>)
                            connection->runRepairing(job);
                        else
                            state->value.emplace(connection->runRepairing(job));
                    } catch (...) {
                        state->error = std::current_exception();
                    }
                },
                [state = _state] { state->handle.resume(); });
        }
        R await_resume()
        {
            if (_state->error)
                std::rethrow_exception(_state->error);
            if constexpr (!std::is_void_v<R>)
                return std::move(*_state->value);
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
        DatabaseConnection *_owner;
        std::function<R(Connection &)> _job;
        std::shared_ptr<State> _state;
    };

    // Runs on the worker; answers what to do with its result on the UI thread.
    using WatchJob = std::function<std::function<void()>(Connection &)>;
    struct WatchState;
    // `makeJob` runs on the UI thread before every run of the query.
    WatchHandle watchRaw(QSet<QString> tables, std::function<WatchJob()> makeJob,
                         std::function<void(const QString &)> onError, bool runNow);
    void trigger(const std::shared_ptr<WatchState> &watch);
    void setPaused(const std::shared_ptr<WatchState> &watch, bool paused);
    void onTablesChanged(const QSet<QString> &tables);
    void workerLoop();
    // On the check's thread: hands what it found to the writer.
    void remakeFound(const IndexFindings &found, const QPointer<DatabaseConnection> &self);

    PathProvider _path;
    OpenHook _openHook;

    struct Item
    {
        Job job;
        std::function<void()> done;
    };
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Item> _queue;
    bool _stopping = false;
    bool _closed = false;
    std::thread _worker;
    Connection _connection;  // touched only by the worker
    QString _openPath;       // the file the worker has open (guarded by _mutex)

    IndexCheck _indexCheck;
    QTimer *_quietTimer = nullptr;
    bool _ordersWritten = false;
    std::chrono::milliseconds _indexCheckPeriod = indexCheckPeriod;
    std::optional<std::chrono::steady_clock::time_point> _lastIndexCheck;

    std::vector<std::shared_ptr<WatchState>> _watches;  // UI thread only
};
