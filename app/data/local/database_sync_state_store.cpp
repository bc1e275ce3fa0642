#include "database_sync_state_store.h"

#include "data/local/zanto_database.h"

using namespace Qt::StringLiterals;

QCoro::Task<std::optional<QString>> readSyncState(ZantoDatabase &database, QString key)
{
    const auto &table = database.syncStateEntries();
    const auto row = co_await database.select(table).where(table.key == key).getSingleOrNull();
    if (!row)
        co_return std::nullopt;
    co_return row->value;
}

QCoro::Task<std::optional<QString>> DatabaseSyncStateStore::read(QString key)
{
    return readSyncState(_database, std::move(key));
}

QCoro::Task<void> DatabaseSyncStateStore::write(QString key, QString value)
{
    SyncStateEntriesCompanion entry;
    entry.key = key;
    entry.value = value;
    co_await _database.insert(_database.syncStateEntries(), std::move(entry), InsertMode::Replace);
}

QCoro::Task<void> DatabaseSyncStateStore::writeAll(std::vector<std::pair<QString, QString>> entries)
{
    const SyncStateEntriesTable &table = _database.syncStateEntries();
    co_await _database.transaction([&table, entries = std::move(entries)](Connection &c) {
        for (const auto &[key, value] : entries) {
            SyncStateEntriesCompanion entry;
            entry.key = key;
            entry.value = value;
            insert(c, table, entry, InsertMode::Replace);
        }
    });
}

QCoro::Task<void> DatabaseSyncStateStore::remove(QString key)
{
    const auto &table = _database.syncStateEntries();
    co_await _database.deleteWhere(table, table.key == key);
}

QCoro::Task<void> DatabaseSyncStateStore::removeSecret(QString key)
{
    co_await remove(std::move(key));
    // The database zeroes freed content (secure_delete, set at open), but the page that held the
    // value may still sit in the write-ahead log: copy the log back and empty it.
    co_await _database.run([](Connection &c) { c.query(u"PRAGMA wal_checkpoint(TRUNCATE)"_s); });
}
