#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>
#include <vector>

// The three primitives over the key-value table `sync_state_entries`: read a key, write it with
// insert-or-replace, delete it. A failure of the database itself is a DatabaseError.
class SyncStateStore
{
public:
    virtual ~SyncStateStore() = default;
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    [[nodiscard]] virtual QCoro::Task<void> write(QString key, QString value) = 0;
    [[nodiscard]] virtual QCoro::Task<void> remove(QString key) = 0;
    // Writes every entry, all or nothing: a store that can fail half-way overrides this with one
    // transaction. The default writes them one after the other.
    [[nodiscard]] virtual QCoro::Task<void> writeAll(std::vector<std::pair<QString, QString>> entries)
    {
        for (auto &entry : entries) {
            co_await write(std::move(entry.first), std::move(entry.second));
        }
    }
    // Deletes a key whose value was a secret, leaving no copy of it in the store's files (the
    // database's freed pages and its write-ahead log). By default the same as remove.
    [[nodiscard]] virtual QCoro::Task<void> removeSecret(QString key) { return remove(std::move(key)); }
};
