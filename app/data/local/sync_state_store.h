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
    // Deletes a key whose value was a secret, leaving no copy of it in the store's files (the
    // database's freed pages and its write-ahead log). By default the same as remove.
    [[nodiscard]] virtual QCoro::Task<void> removeSecret(QString key) { return remove(std::move(key)); }
};
