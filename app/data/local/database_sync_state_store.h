#pragma once

#include "data/local/sync_state_store.h"

class ZantoDatabase;

// One row of `sync_state_entries`: its value, none when the key has no row.
[[nodiscard]] QCoro::Task<std::optional<QString>> readSyncState(ZantoDatabase &database, QString key);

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
