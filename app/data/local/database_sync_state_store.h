#pragma once

#include "data/local/sync_state_store.h"

class Connection;
class ZantoDatabase;

// One row of `sync_state_entries`: its value, none when the key has no row. Read and written without
// the table's key index (SmallKeyedTables), so a key whose index entry was lost is still found, and never
// gets a second row.
[[nodiscard]] QCoro::Task<std::optional<QString>> readSyncState(ZantoDatabase &database, QString key);
// The same inside a job or transaction of the database worker.
[[nodiscard]] std::optional<QString> readSyncState(Connection &connection, const ZantoDatabase &database,
                                                   const QString &key);
// Replaces what the key held (insert-or-replace).
[[nodiscard]] QCoro::Task<void> writeSyncState(ZantoDatabase &database, QString key, QString value);
// The same inside a job or transaction of the database worker.
void writeSyncState(Connection &connection, const ZantoDatabase &database, const QString &key, const QString &value);

// The key-value primitives of the settings over the table `sync_state_entries`.
class DatabaseSyncStateStore final : public SyncStateStore
{
public:
    explicit DatabaseSyncStateStore(ZantoDatabase &database) : _database(database) {}

    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString key) override;
    [[nodiscard]] QCoro::Task<void> write(QString key, QString value) override;
    [[nodiscard]] QCoro::Task<void> remove(QString key) override;
    [[nodiscard]] QCoro::Task<void> writeAll(std::vector<std::pair<QString, QString>> entries) override;
    [[nodiscard]] QCoro::Task<void> removeSecret(QString key) override;

private:
    ZantoDatabase &_database;
};
