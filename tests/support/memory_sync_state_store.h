#pragma once

#include "data/local/sync_state_store.h"

#include <QMap>

// `sync_state_entries` in memory for repository tests, with a switch that fails every access the
// way a broken database does.
class MemorySyncStateStore final : public SyncStateStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<void> writeAll(std::vector<std::pair<QString, QString>> entries) override;

    QMap<QString, QString> rows;
    bool failing = false;
    // Fails writeAll (before it writes anything) when set, like a transaction rolled back.
    bool failingBatches = false;
};
