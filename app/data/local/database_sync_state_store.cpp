/*
 * Stores sync state as text values under text keys, in a table reached through SmallKeyedTables.
 * The overloads taking a Connection work inside a job that already has one; those taking the
 * database wrap them in a job and return its task, and the store's methods build on both. Jobs
 * refer to the database by reference, so it must outlive them.
 */
#include "database_sync_state_store.h"

#include "data/local/small_keyed_tables.h"
#include "data/local/zanto_database.h"

using namespace Qt::StringLiterals;

std::optional<QString> readSyncState(Connection &c, const ZantoDatabase &database, const QString &key)
{
    const auto row = SmallKeyedTables::read(c, database.syncStateEntries(), key);
    // A missing key gives nullopt, which callers can tell from a stored empty value.
    if (!row)
        return std::nullopt;
    return row->value;
}

void writeSyncState(Connection &c, const ZantoDatabase &database, const QString &key, const QString &value)
{
    SyncStateEntriesCompanion entry;
    entry.key = key;
    entry.value = value;
    SmallKeyedTables::write(c, database.syncStateEntries(), entry);
}

QCoro::Task<std::optional<QString>> readSyncState(ZantoDatabase &database, QString key)
{
    // The key moves into the job, which runs later on another thread.
    return database.run([&database, key = std::move(key)](Connection &c) { return readSyncState(c, database, key); });
}

QCoro::Task<void> writeSyncState(ZantoDatabase &database, QString key, QString value)
{
    return database.run([&database, key = std::move(key), value = std::move(value)](Connection &c) {
        writeSyncState(c, database, key, value);
    });
}

QCoro::Task<std::optional<QString>> DatabaseSyncStateStore::read(QString key)
{
    return readSyncState(_database, std::move(key));
}

QCoro::Task<void> DatabaseSyncStateStore::write(QString key, QString value)
{
    return writeSyncState(_database, std::move(key), std::move(value));
}

QCoro::Task<void> DatabaseSyncStateStore::writeAll(std::vector<std::pair<QString, QString>> entries)
{
    // One transaction for the whole list, so a failure part way leaves none of the entries
    // written.
    return _database.transaction([&database = _database, entries = std::move(entries)](Connection &c) {
        for (const auto &[key, value] : entries)
            writeSyncState(c, database, key, value);
    });
}

QCoro::Task<void> DatabaseSyncStateStore::remove(QString key)
{
    return _database.run([&database = _database, key = std::move(key)](Connection &c) {
        (void)SmallKeyedTables::remove(c, database.syncStateEntries(), {key});
    });
}

QCoro::Task<void> DatabaseSyncStateStore::removeSecret(QString key)
{
    // Awaited first, because the checkpoint can copy back only what is committed; it is a separate
    // job since SQLite refuses to checkpoint inside a write transaction.
    co_await remove(std::move(key));
    // The database zeroes freed content (secure_delete, set at open), but the page that held the
    // value may still sit in the write-ahead log: copy the log back and empty it.
    co_await _database.run([](Connection &c) { c.query(u"PRAGMA wal_checkpoint(TRUNCATE)"_s); });
}
