#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The three primitives over the key-value table `sync_state_entries`: read a key, write it with
// insert-or-replace, delete it. A failure of the database itself is a DatabaseError.
class SyncStateStore
{
public:
    virtual ~SyncStateStore() = default;
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    [[nodiscard]] virtual QCoro::Task<void> write(QString key, QString value) = 0;
    [[nodiscard]] virtual QCoro::Task<void> remove(QString key) = 0;
};
