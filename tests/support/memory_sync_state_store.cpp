/*
 * Keeps sync state in a map; every operation checks its switch first, so a failure leaves the rows
 * unchanged.
 */
#include "support/memory_sync_state_store.h"

#include "core/errors.h"

using namespace Qt::StringLiterals;

QCoro::Task<std::optional<QString>> MemorySyncStateStore::read(QString key)
{
    if (failing)
        throw DatabaseError(u"disk I/O error"_s);
    const auto it = rows.constFind(key);
    co_return it == rows.cend() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<void> MemorySyncStateStore::write(QString key, QString value)
{
    if (failing)
        throw DatabaseError(u"disk I/O error"_s);
    rows.insert(key, value);
    co_return;
}

QCoro::Task<void> MemorySyncStateStore::remove(QString key)
{
    if (failing)
        throw DatabaseError(u"disk I/O error"_s);
    rows.remove(key);
    co_return;
}

QCoro::Task<void> MemorySyncStateStore::writeAll(std::vector<std::pair<QString, QString>> entries)
{
    // Either switch fails a batch, while failingBatches alone still lets read, write and remove
    // work.
    if (failing || failingBatches)
        throw DatabaseError(u"disk I/O error"_s);
    // Entries go in by position, so of two with the same key the later value stays.
    for (const auto &[key, value] : entries)
        rows.insert(key, value);
    co_return;
}
