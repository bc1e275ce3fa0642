#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

// Copies the write-ahead log back into the database file on a thread and a connection of its own.
// Left to SQLite, the commit that brings the log past its threshold copies a thousand pages back
// and waits for the file to reach the disk before it returns: one sale in sixty would wait ten
// milliseconds more than the others. Here the writer only says how long its log is; the copy runs
// beside it and never holds the writer, which may go on writing to the log meanwhile.
// The thread and its connection start at the first copy asked for and end with the object.
class LogCheckpointer final
{
public:
    explicit LogCheckpointer(QString path);
    ~LogCheckpointer();
    LogCheckpointer(const LogCheckpointer &) = delete;
    LogCheckpointer &operator=(const LogCheckpointer &) = delete;

    // Asks for a copy of the log; several asks before it starts make one copy.
    void request();
    // Copies that reached the end of the log.
    [[nodiscard]] quint64 completedCopies() const { return _completed.load(); }

private:
    void loop();
    // Opens the connection when needed; false (logged once) when the file cannot be opened.
    bool ensureOpen();
    void copy();

    const QString _path;
    sqlite3 *_db = nullptr;  // touched by the thread only
    bool _failureLogged = false;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _requested = false;
    bool _stopping = false;
    std::thread _thread;
    std::atomic<quint64> _completed{0};
};
