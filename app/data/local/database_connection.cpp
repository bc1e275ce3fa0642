/*
 * Runs every database job on one lazily started worker thread and brings the answers back through
 * the Qt event loop. A posted job waits in a queue; the worker opens the file if it is closed,
 * runs the job outside the lock, then queues the news of changed tables and the completion.
 * Changed tables re-trigger the watches that read them, which post jobs of their own. The mutex
 * guards the queue, the closing flags and the open path; watches and the quiet timer have no lock
 * and belong to the UI thread.
 */
#include "data/local/database_connection.h"

#include "data/local/index_repair.h"

#include "core/errors.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

struct DatabaseConnection::WatchState
{
    QSet<QString> tables;
    std::function<WatchJob()> makeJob;
    std::function<void(const QString &)> onError;
    bool active = true;
    // Set from posting a run until its completion has come back to the UI thread.
    bool inFlight = false;
    // A flag and not a count: however many changes arrive during a run, one further run covers
    // them.
    bool queued = false;
    bool paused = false;
    // Its tables were written, or an answer was held back, while it was paused.
    bool missed = false;
};

namespace {

// Completions resume awaiting coroutines on the UI thread; the application object lives longer than
// any database object, so a completion is never lost because its database went away first.
void deliverOnUiThread(std::function<void()> done)
{
    QObject *context = QCoreApplication::instance();
    // Without an application object there is no event loop to queue on, so the completion runs at
    // once on the calling thread.
    if (!context) {
        done();
        return;
    }
    QMetaObject::invokeMethod(context, std::move(done), Qt::QueuedConnection);
}

QString describe(std::exception_ptr error)
{
    // An exception_ptr shows its type only when rethrown.
    try {
        std::rethrow_exception(error);
    } catch (const ZantoError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        // Thrown without a description: this text stands for it.
        return u"Unknown database failure."_s;
    }
}

} // namespace

DatabaseConnection::DatabaseConnection(PathProvider path, QObject *parent)
    : QObject(parent), _path(std::move(path)), _quietTimer(new QTimer(this))
{
    _quietTimer->setInterval(indexCheckQuiet);
    connect(_quietTimer, &QTimer::timeout, this, [this] { checkIndexesWhenQuiet(); });
    _quietTimer->start();
}

DatabaseConnection::~DatabaseConnection()
{
    // The worker uses this object's members, and destroying a thread that is still joinable would
    // terminate the program.
    close();
}

void DatabaseConnection::post(Job job, std::function<void()> done)
{
    {
        std::lock_guard lock(_mutex);
        if (!_closed) {
            if (!_worker.joinable())
                _worker = std::thread([this] { workerLoop(); });
            _queue.push_back(Item{std::move(job), std::move(done)});
            _wake.notify_one();
            return;
        }
    }
    // Run on the caller's thread with the lock released, so the job learns of the closing as it
    // would of a failed opening and may itself post again.
    job(nullptr, std::make_exception_ptr(DatabaseError(u"The database is closed."_s)));
    deliverOnUiThread(std::move(done));
}

void DatabaseConnection::workerLoop()
{
    for (;;) {
        Item item;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
            // Reached with an empty queue only when stopping, so jobs queued before the close
            // still run.
            if (_queue.empty())
                break;
            item = std::move(_queue.front());
            _queue.pop_front();
        }
        std::exception_ptr openError;
        if (!_connection.isOpen()) {
            try {
                _connection.open(_path());
                if (_openHook)
                    _openHook(_connection);
                (void)_connection.takeCommittedChanges();  // the schema work is nobody's news
                std::lock_guard lock(_mutex);
                _openPath = _connection.path();
            } catch (...) {
                openError = std::current_exception();
                // A file whose hook failed must not stay open, or the next job would skip the hook
                // and use it unprepared.
                _connection.close();
            }
        }
        // The job has to catch its own exceptions: one that left this thread's function would end
        // the program.
        item.job(openError ? nullptr : &_connection, openError);
        const QSet<QString> changed = _connection.takeCommittedChanges();
        // Queued ahead of the completion, so the watches hear of a write before the coroutine that
        // awaited it resumes.
        if (!changed.isEmpty())
            QMetaObject::invokeMethod(this, [this, changed] { onTablesChanged(changed); },
                                      Qt::QueuedConnection);
        deliverOnUiThread(std::move(item.done));
    }
    _connection.close();
}

void DatabaseConnection::close()
{
    {
        std::lock_guard lock(_mutex);
        if (_closed)
            return;
    }
    // First, so that what it finds reaches the writer before the queue's last job.
    _indexCheck.stop();
    _quietTimer->stop();
    {
        std::lock_guard lock(_mutex);
        // Set under the lock that post takes: a job is either queued before this and still served,
        // or sees the flag and fails.
        _closed = true;
        _stopping = true;
        _openPath.clear();
        _wake.notify_one();
    }
    // Joined without holding the mutex, which the worker needs to drain the queue.
    if (_worker.joinable())
        _worker.join();
    // Completions already queued on the application object still arrive after this; the cleared
    // flag makes them deliver nothing.
    for (const auto &watch : _watches)
        watch->active = false;
    _watches.clear();
}

QString DatabaseConnection::openPath()
{
    std::lock_guard lock(_mutex);
    return _openPath;
}

int DatabaseConnection::activeWatchCount() const
{
    return int(_watches.size());
}

WatchHandle DatabaseConnection::watchRaw(QSet<QString> tables, std::function<WatchJob()> makeJob,
                                         std::function<void(const QString &)> onError, bool runNow)
{
    auto watch = std::make_shared<WatchState>();
    watch->tables = std::move(tables);
    watch->makeJob = std::move(makeJob);
    watch->onError = std::move(onError);
    _watches.push_back(watch);
    if (runNow)
        trigger(watch);
    std::weak_ptr<WatchState> weak = watch;
    QPointer<DatabaseConnection> self(this);
    // The handle holds only weak references, so it may outlive both the watch and this object.
    return WatchHandle(
        [weak, self] {
            auto watch = weak.lock();
            if (!watch)
                return;
            // Erasing alone would not do: a run in flight shares the state and would still
            // deliver.
            watch->active = false;
            if (self)
                std::erase(self->_watches, watch);
        },
        [weak, self](bool paused) {
            auto watch = weak.lock();
            if (watch && self)
                self->setPaused(watch, paused);
        });
}

void DatabaseConnection::setPaused(const std::shared_ptr<WatchState> &watch, bool paused)
{
    if (watch->paused == paused)
        return;
    watch->paused = paused;
    // Five changes during a pause leave one flag, so resuming runs the query once; with none
    // missed it does not run.
    if (!paused && std::exchange(watch->missed, false))
        trigger(watch);
}

void DatabaseConnection::trigger(const std::shared_ptr<WatchState> &watch)
{
    if (!watch->active)
        return;
    if (watch->paused) {
        watch->missed = true;
        return;
    }
    if (watch->inFlight) {
        watch->queued = true;
        return;
    }
    watch->inFlight = true;
    // Written on the worker before the completion is queued and read only in it, so neither needs
    // a lock.
    auto outcome = std::make_shared<std::function<void()>>();
    auto failure = std::make_shared<QString>();
    QPointer<DatabaseConnection> self(this);
    post(
        [job = watch->makeJob(), outcome, failure](Connection *connection, std::exception_ptr openError) {
            if (openError) {
                *failure = describe(openError);
                return;
            }
            try {
                *outcome = connection->runRepairing(job);
            } catch (...) {
                *failure = describe(std::current_exception());
            }
        },
        [watch, outcome, failure, self] {
            watch->inFlight = false;
            if (!watch->active)
                return;
            // The answer is dropped, and the missed flag takes over from any queued run: resuming
            // asks once for fresh rows.
            if (watch->paused) {
                watch->missed = true;
                watch->queued = false;
                return;
            }
            if (*outcome)
                (*outcome)();
            else if (watch->onError)
                watch->onError(*failure);
            // The callbacks above may have cancelled the watch or destroyed this object, so both
            // are tested again.
            if (watch->queued && watch->active && self) {
                watch->queued = false;
                self->trigger(watch);
            }
        });
}

void DatabaseConnection::setIndexCheckTimes(std::chrono::milliseconds quiet, std::chrono::milliseconds period)
{
    _quietTimer->setInterval(quiet);
    _indexCheckPeriod = period;
}

bool DatabaseConnection::checkIndexesWhenQuiet()
{
    // Reading the flag also clears it. With ticks every 10 minutes, an order at minute 3 makes the
    // tick at 10 decline; the one at 20 goes on if no other was written.
    if (std::exchange(_ordersWritten, false))
        return false;
    const auto now = std::chrono::steady_clock::now();
    if (_lastIndexCheck && now - *_lastIndexCheck < _indexCheckPeriod)
        return false;
    const QString path = openPath();
    if (path.isEmpty())
        return false;
    QPointer<DatabaseConnection> self(this);
    if (!_indexCheck.start(path, [this, self](const IndexFindings &found) { remakeFound(found, self); }))
        return false;
    // Stamped only after a successful start, so a refused one is tried again at the next tick.
    _lastIndexCheck = now;
    return true;
}

void DatabaseConnection::remakeFound(const IndexFindings &found, const QPointer<DatabaseConnection> &self)
{
    auto remade = std::make_shared<QStringList>();
    const auto told = [self, remade] {
        if (self)
            Q_EMIT self->indexesChecked(*remade);
    };
    if (found.indexes.empty()) {
        QMetaObject::invokeMethod(this, told, Qt::QueuedConnection);
        return;
    }
    post(
        [found, remade](Connection *connection, std::exception_ptr) {
            // The completion still runs, announcing an empty list.
            if (!connection)
                return;
            try {
                IndexRepair::repair(*connection, found);
                // Names are added only once the repair has returned, so a failed one announces
                // none.
                for (const IndexFindings::Index &index : found.indexes)
                    *remade << index.name;
            } catch (const ZantoError &error) {
                qCWarning(lcDatabase).noquote() << error.message();
            }
        },
        told);
}

void DatabaseConnection::onTablesChanged(const QSet<QString> &tables)
{
    // Noted before the signal and the watches, for the next quiet tick to see.
    if (tables.contains(u"orders"_s))
        _ordersWritten = true;
    Q_EMIT tablesChanged(tables);
    const auto watches = _watches;  // a listener may cancel or add watches
    for (const auto &watch : watches)
        if (watch->active && watch->tables.intersects(tables))
            trigger(watch);
}
