#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include "data/local/zanto_database.h"

#include "core/errors.h"

#include <QCoro/QCoroTask>

#include <optional>

class Connection;

// Keys that the key index of a table may hide: an index that lost the entry of a row answers as if
// the key named no row, so a write by that key changes nothing, and an insert puts a second row
// beside the hidden one.
class HiddenKeys final
{
public:
    HiddenKeys() = delete;

    // Of `keys`, those that no row of `table` (orders, outbox) holds under `column`. The keys the
    // key index does not find are looked for again without it, by a read of the whole table on a
    // connection of its own beside the writer, so that a sale never waits for it. When that read
    // finds one, the index lacks entries: a job on the writer that looks the keys up again fails as
    // damaged, and the index is made again (Connection::runRepairing) before this answers. Throws
    // DatabaseError when the table cannot be read.
    [[nodiscard]] static QCoro::Task<QSet<QString>> absent(ZantoDatabase &database, QString table, QString column,
                                                           QStringList keys);

    // Runs `job` as one transaction, told which of `keys` are known to name no row of `table`. A job
    // that needs a row its key index did not find answers nothing (std::nullopt) and writes nothing:
    // the keys are then looked for beside the writer (absent: an index that hid one is made again)
    // and the job runs once more. So a change by key never lands nowhere, and a key that truly names
    // no row is told apart.
    template<typename R, typename Job>
    static QCoro::Task<R> change(ZantoDatabase &database, QString table, QString column, QStringList keys, Job job)
    {
        QSet<QString> absentKeys;
        for (int attempt = 0;; ++attempt) {
            std::optional<R> result = co_await database.transaction(
                [job, absentKeys](Connection &c) -> std::optional<R> { return job(c, absentKeys); });
            if (result)
                co_return std::move(*result);
            if (attempt > 0)
                throw DatabaseError(QStringLiteral("The key index of the table ") + table
                                    + QStringLiteral(" still misses a row after its repair."));
            absentKeys = co_await absent(database, table, column, keys);
        }
    }

    // After a write by key changed no row of a table small enough to read whole on the writer (the
    // outbox): when the table holds the key, read without its index, the job fails as damaged so
    // that the index is made again and the job run once more. Returns when the key truly names no
    // row.
    static void failWhenIndexMisses(Connection &connection, const QString &table, const QString &column,
                                    const QString &key);

    // A write by key whose row was found must change exactly that row; any other count fails the
    // job as damaged (`what` names the write), so that it is repaired and run once more rather than
    // answered as done.
    static void requireOneChanged(Connection &connection, qint64 changed, const QString &what);
};
