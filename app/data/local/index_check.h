#pragma once

#include "data/local/index_repair.h"

#include <QString>

#include <functional>
#include <mutex>
#include <thread>

class Connection;

// Compares every index of the file with its table on a thread and a read-only connection of its
// own: the writer is never held, and a sale made meanwhile waits for nothing. What it finds is
// handed over; making the indexes again is the writer's work.
class IndexCheck final
{
public:
    using Done = std::function<void(const IndexFindings &findings)>;

    IndexCheck() = default;
    ~IndexCheck();
    IndexCheck(const IndexCheck &) = delete;
    IndexCheck &operator=(const IndexCheck &) = delete;

    // Starts a check of the file; `done` then runs on the check's thread, with what was found
    // (not when the check was stopped before it had read the file, nor when it could not read
    // it). False while one runs; a check no longer runs once `done` is called, so `done`'s hearer
    // may start the next.
    bool start(const QString &path, Done done);
    [[nodiscard]] bool isRunning() const;
    // Interrupts a check that runs and waits for its thread.
    void stop();

private:
    void run(const QString &path, const Done &done);

    mutable std::mutex _mutex;
    std::thread _thread;
    bool _running = false;
    bool _stopping = false;
    Connection *_connection = nullptr;  // the running check's, for an interruption
};
