#include "database_sync_state_store.h"

#include "data/local/zanto_database.h"

QCoro::Task<std::optional<QString>> DatabaseSyncStateStore::read(QString key)
{
    const auto &table = m_database.syncStateEntries();
    const auto row = co_await m_database.select(table).where(table.key == key).getSingleOrNull();
    if (!row)
        co_return std::nullopt;
    co_return row->value;
}

QCoro::Task<void> DatabaseSyncStateStore::write(QString key, QString value)
{
    SyncStateEntriesCompanion entry;
    entry.key = key;
    entry.value = value;
    co_await m_database.insert(m_database.syncStateEntries(), std::move(entry), InsertMode::Replace);
}

QCoro::Task<void> DatabaseSyncStateStore::remove(QString key)
{
    const auto &table = m_database.syncStateEntries();
    co_await m_database.deleteWhere(table, table.key == key);
}
