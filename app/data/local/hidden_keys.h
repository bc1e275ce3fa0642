#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

class Connection;
class ZantoDatabase;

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

    // After a write by key changed no row of a table small enough to read whole on the writer (the
    // outbox): when the table holds the key, read without its index, the job fails as damaged so
    // that the index is made again and the job run once more. Returns when the key truly names no
    // row.
    static void failWhenIndexMisses(Connection &connection, const QString &table, const QString &column,
                                    const QString &key);
};
