/*
 * Runs IndexRepair::examine on a background thread, one check at a time, and passes the findings
 * to a callback. start launches run, which publishes its connection so that stop can interrupt the
 * reading from another thread. _running, _stopping and _connection are the state both sides share,
 * read and written under _mutex.
 */
#include "data/local/index_check.h"

#include "data/local/connection.h"

#include "core/errors.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <optional>

using namespace Qt::StringLiterals;

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

IndexCheck::~IndexCheck()
{
    // Destroying a std::thread that is still joinable ends the program, and run uses this object's
    // members until it has finished.
    stop();
}

bool IndexCheck::start(const QString &path, Done done)
{
    std::lock_guard lock(_mutex);
    if (_running)
        return false;
    if (_thread.joinable())
        _thread.join();  // a check that ended: its thread is only leaving
    _running = true;
    _stopping = false;
    _thread = std::thread([this, path, done = std::move(done)] { run(path, done); });
    return true;
}

bool IndexCheck::isRunning() const
{
    std::lock_guard lock(_mutex);
    return _running;
}

void IndexCheck::stop()
{
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        if (_connection)
            _connection->interrupt();
    }
    // Joined only after the lock is released: run takes _mutex several times before it ends, so
    // waiting with it held would deadlock.
    if (_thread.joinable())
        _thread.join();
}

void IndexCheck::run(const QString &path, const Done &done)
{
    Connection connection;
    std::optional<IndexFindings> found;
    QElapsedTimer timer;
    timer.start();
    try {
        connection.open(path);
        connection.executeScript(u"PRAGMA query_only = ON"_s);
        bool stopping = false;
        {
            // Reading _stopping and publishing the connection under one lock leaves no gap: an
            // earlier stop is seen here, a later one finds the connection to interrupt.
            std::lock_guard lock(_mutex);
            stopping = _stopping;
            if (!stopping)
                _connection = &connection;
        }
        if (!stopping)
            found = IndexRepair::examine(connection);
    } catch (const ZantoError &error) {
        std::lock_guard lock(_mutex);
        if (!_stopping)
            qCWarning(lcDatabase).noquote() << "The indexes could not be checked:" << error.message();
    }
    {
        // Withdrawn before the connection is closed, so that stop cannot interrupt one that is
        // closed or destroyed.
        std::lock_guard lock(_mutex);
        _connection = nullptr;
    }
    connection.close();
    if (found) {
        if (found->empty())
            qCInfo(lcDatabase).noquote() << u"The indexes were checked against their tables in %1 ms: they agree."_s.arg(
                timer.elapsed());
        else
            qCWarning(lcDatabase).noquote()
                << u"The indexes were checked against their tables in %1 ms:"_s.arg(timer.elapsed());
        IndexRepair::log(*found);
    }
    // Ended before it is told: whoever hears of it may start the next check at once (start joins
    // this thread, which touches nothing of ours from here on).
    {
        std::lock_guard lock(_mutex);
        _running = false;
    }
    if (found)
        done(*found);
}
