#include "data/local/log_checkpointer.h"

#include <QLoggingCategory>

#include <sqlite3.h>

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

LogCheckpointer::LogCheckpointer(QString path) : _path(std::move(path)) {}

LogCheckpointer::~LogCheckpointer()
{
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        _wake.notify_one();
    }
    if (_thread.joinable())
        _thread.join();
    if (_db)
        sqlite3_close(_db);
}

void LogCheckpointer::request()
{
    std::lock_guard lock(_mutex);
    if (_stopping)
        return;
    _requested = true;
    if (!_thread.joinable())
        _thread = std::thread([this] { loop(); });
    _wake.notify_one();
}

void LogCheckpointer::loop()
{
    for (;;) {
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || _requested; });
            if (_stopping)
                return;
            _requested = false;
        }
        if (ensureOpen())
            copy();
    }
}

bool LogCheckpointer::ensureOpen()
{
    if (_db)
        return true;
    sqlite3 *db = nullptr;
    // The writer made the file: this connection never creates one.
    const int rc = sqlite3_open_v2(_path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        if (!std::exchange(_failureLogged, true))
            qCWarning(lcDatabase) << "The log cannot be copied back beside the writer:"
                                  << (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return false;
    }
    sqlite3_extended_result_codes(db, 1);
    // The copied pages reach the disk before the log is reused, as with the writer's own copies.
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    _db = db;
    return true;
}

void LogCheckpointer::copy()
{
    int logPages = 0;
    int copiedPages = 0;
    // PASSIVE: copies what no reader still needs and waits for no lock, so the writer is never held.
    const int rc = sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &copiedPages);
    if (rc == SQLITE_OK) {
        if (copiedPages >= logPages)
            ++_completed;
        return;
    }
    // Another copy running (SQLITE_BUSY) is no failure: the next ask tries again.
    if ((rc & 0xff) != SQLITE_BUSY && !std::exchange(_failureLogged, true))
        qCWarning(lcDatabase) << "Copying the log back failed:" << sqlite3_errmsg(_db);
    if ((rc & 0xff) != SQLITE_BUSY) {
        sqlite3_close(_db);
        _db = nullptr;
    }
}
