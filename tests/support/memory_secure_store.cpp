/*
 * Keeps the entries in a plain map and, when the switch for an operation is set, throws
 * SecureStoreError before the map is touched.
 */
#include "support/memory_secure_store.h"

using namespace Qt::StringLiterals;

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    if (_failReads)
        throw SecureStoreError(u"Cannot read \""_s + key + u"\": store unavailable"_s);
    const auto it = values.constFind(key);
    if (it == values.cend())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<void> MemorySecureStore::write(QString key, QString value)
{
    if (_failWrites)
        throw SecureStoreError(u"Cannot write \""_s + key + u"\": store unavailable"_s);
    values.insert(key, value);
    // Counts completed writes only: one that throws above leaves both the map and this count as
    // they were.
    ++writes;
    co_return;
}

QCoro::Task<void> MemorySecureStore::remove(QString key)
{
    if (_failRemoves)
        throw SecureStoreError(u"Cannot delete \""_s + key + u"\": store unavailable"_s);
    values.remove(key);
    co_return;
}
