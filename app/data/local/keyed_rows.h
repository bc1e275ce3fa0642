#pragma once

#include "data/local/key_rules.h"
#include "data/local/query.h"

#include <QString>
#include <QStringList>

#include <optional>

// Reads and writes by key of the small keyed tables (settings, screen state, peers) that do not
// depend on their key index alone, so that an index lacking entries never hides a row of theirs nor
// lets a second row in. A read outside a transaction asks the key index first and checks the row it
// points at, and only a miss is confirmed by walking the table (tens of rows); a read inside a
// transaction, which a write follows, and a key whose row is not simply the one written last
// (KeyRules: the identity, a ticket counter) walk it first. A walk answers by KeyRules. A walk that
// meets a damaged page with no transaction open lets the key index answer: a damaged page of other
// keys stops no read, and one that holds the key asked for still fails. A write deletes every row of
// its key, found without the index, then inserts.
// A row whose index entry is missing makes that delete fail as damage (SQLite checks the entry it
// removes), and the job's repair road (Connection::runRepairing) makes the index again and runs the
// job once more.
namespace KeyedRows {

// The rows under a key, without the index, the one KeyRules answers first.
QString walkToKey(const TableInfo &table);
// The row the key index finds for a key, by its row id beside the entry (selectThroughKeyIndex).
QString findThroughIndex(const TableInfo &table);
// Fails the job as damage when the index's row holds another key.
void requireHeldKey(Connection &connection, const TableInfo &table, const Statement &found, const QString &key);
// After a walk met the file's damage with no transaction open: logs it, and the key index answers
// alone. Rethrows any other failure.
void walkMetDamage(Connection &connection, const TableInfo &table);
// A condition that keeps, of a select over the whole table, the one row each key answers.
Expr answered(const TableInfo &table);
QString deleteByKey(const TableInfo &table);
SqlValue keyOf(const TableInfo &table, const std::vector<ColumnValue> &columns);

template<typename T>
std::optional<typename T::Row> findThroughIndex(Connection &connection, const T &table, const QString &key)
{
    Statement found = connection.statement(findThroughIndex(T::info()));
    found.bind(1, key);
    if (!found.step())
        return std::nullopt;
    requireHeldKey(connection, T::info(), found, key);
    return table.map(found, 2);
}

template<typename T>
std::optional<typename T::Row> walkToKey(Connection &connection, const T &table, const QString &key)
{
    Statement walked = connection.statement(walkToKey(T::info()));
    walked.bind(1, key);
    if (!walked.step())
        return std::nullopt;
    return table.map(walked, 0);
}

template<typename T>
std::optional<typename T::Row> read(Connection &connection, const T &table, const QString &key)
{
    const bool beforeWrite = connection.transactionDepth() > 0;
    const bool walkFirst = beforeWrite || KeyRules::answeredByWalking(T::info().name, key);
    if (!walkFirst) {
        if (std::optional<typename T::Row> found = findThroughIndex(connection, table, key))
            return found;
    }
    try {
        return walkToKey(connection, table, key);
    } catch (const DatabaseError &) {
        if (beforeWrite)
            throw;
        walkMetDamage(connection, T::info());
    }
    // The table's damage lies on rows of other keys when the key's own row reads through its entry.
    return walkFirst ? findThroughIndex(connection, table, key) : std::nullopt;
}

// Replaces whatever the key held, in a savepoint of its own: the key is never left without a row.
template<typename T>
void write(Connection &connection, const T &table, const typename T::Companion &row)
{
    table.validateIntegrity(row, true);
    const SqlValue key = keyOf(T::info(), row.toColumns());
    connection.transaction([&](Connection &c) {
        c.execute(deleteByKey(T::info()), {key}, {T::info().name});
        insert(c, table, row);
    });
}

template<typename T>
qint64 remove(Connection &connection, const T &, const QStringList &keys)
{
    qint64 removed = 0;
    for (const QString &key : keys)
        removed += connection.execute(deleteByKey(T::info()), {key}, {T::info().name});
    return removed;
}

} // namespace KeyedRows
