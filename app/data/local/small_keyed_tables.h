#pragma once

#include "data/local/answered_row.h"
#include "data/local/query.h"

#include <QString>
#include <QStringList>

#include <optional>

// Reads and writes by key of the small keyed tables (settings, screen state, peers) that do not
// depend on their key index alone, so that an index lacking entries never hides a row of theirs nor
// lets a second row in. A read outside a transaction asks the key index first and checks the row it
// points at, and only a miss is confirmed by walking the table (tens of rows); a read inside a
// transaction, which a write follows, and a key whose row is not simply the one written last
// (AnsweredRow: the identity, a ticket counter) walk it first. A walk answers by AnsweredRow. A walk that
// meets a damaged page with no transaction open lets the key index answer: a damaged page of other
// keys stops no read, and one that holds the key asked for still fails. A write deletes every row of
// its key, found without the index, then inserts.
// A row whose index entry is missing makes that delete fail as damage (SQLite checks the entry it
// removes), and the job's repair road (Connection::runRepairing) makes the index again and runs the
// job once more. A write's walk that meets a damaged page does as a read's: the key index finds the
// key's rows, each checked to hold the key, so a damaged page of other keys stops no sale and no
// setting, while one that holds the key's own row still fails, as its read does (damage, never a
// second row under the key). A table whose walk met a damaged page is not walked again in the
// opening.
// Orders, their lines and the outbox never come here: they are reached by key through RowsByKey.
namespace SmallKeyedTables {

// The rows under a key, without the index, the one AnsweredRow answers first.
QString walkToKey(const TableInfo &table);
// The row the key index finds for a key, by its row id beside the entry (selectThroughKeyIndex).
QString findThroughIndex(const TableInfo &table);
// Fails the job as damage when the index's row holds another key.
void requireHeldKey(Connection &connection, const TableInfo &table, const Statement &found, const QString &key);
// Whether the table may be walked: not once a walk of it met a damaged page in this opening.
bool walkable(Connection &connection, const TableInfo &table);
// After a walk met the file's damage: records and logs it, and the key index answers alone from
// then on. Inside a transaction, which SQLite then lets write nothing more, rethrows, and the job
// runs again (Connection::runRepairing). Rethrows any other failure. Called from the handler of the
// walk's failure.
void walkMetDamage(Connection &connection, const TableInfo &table);
// A condition that keeps, of a select over the whole table, the one row each key answers.
Expr answered(const TableInfo &table);
// Deletes every row of the key, found by a walk of the table; when the walk meets a damaged page,
// the rows the key index finds for the key, each checked to hold it.
qint64 removeKey(Connection &connection, const TableInfo &table, const SqlValue &key);
SqlValue keyOf(const TableInfo &table, const std::vector<ColumnValue> &columns);
// After a write's insert failed: a second row under the key once every row of it was deleted means
// the key index holds an entry of a row the delete could not reach (on a damaged page, or none at
// all), which fails the job as damage, so that it takes the repair road and says what the read
// says rather than SQLite's text. Returns on any other failure.
void requireNoRowLeft(Connection &connection, const TableInfo &table);

// Only the small keyed tables (settings, screen state, peers) are read and written here.
template<typename T>
concept SmallKeyedTable = AnsweredRow::readsWithoutIndex(T::sqlName);

template<SmallKeyedTable T>
std::optional<typename T::Row> findThroughIndex(Connection &connection, const T &table, const QString &key)
{
    Statement found = connection.statement(findThroughIndex(T::info()));
    found.bind(1, key);
    if (!found.step())
        return std::nullopt;
    requireHeldKey(connection, T::info(), found, key);
    return table.map(found, 2);
}

template<SmallKeyedTable T>
std::optional<typename T::Row> walkToKey(Connection &connection, const T &table, const QString &key)
{
    Statement walked = connection.statement(walkToKey(T::info()));
    walked.bind(1, key);
    if (!walked.step())
        return std::nullopt;
    return table.map(walked, 0);
}

template<SmallKeyedTable T>
std::optional<typename T::Row> read(Connection &connection, const T &table, const QString &key)
{
    const bool beforeWrite = connection.transactionDepth() > 0;
    const bool walkFirst = beforeWrite || AnsweredRow::answeredByWalking(T::info().name, key);
    if (!walkFirst) {
        if (std::optional<typename T::Row> found = findThroughIndex(connection, table, key))
            return found;
    }
    if (walkable(connection, T::info())) {
        try {
            return walkToKey(connection, table, key);
        } catch (const DatabaseError &) {
            // The damage goes to the log, and the key index finds the key's rows in the walk's stead.
            walkMetDamage(connection, T::info());
        }
    }
    // The table's damage lies on rows of other keys when the key's own row reads through its entry.
    return walkFirst ? findThroughIndex(connection, table, key) : std::nullopt;
}

// Replaces whatever the key held, in a savepoint of its own: the key is never left without a row.
template<SmallKeyedTable T>
void write(Connection &connection, const T &table, const typename T::Companion &row)
{
    table.validateIntegrity(row, true);
    const SqlValue key = keyOf(T::info(), row.toColumns());
    connection.transaction([&](Connection &c) {
        removeKey(c, T::info(), key);
        try {
            insert(c, table, row);
        } catch (const DatabaseError &) {
            requireNoRowLeft(c, T::info());
            throw;
        }
    });
}

template<SmallKeyedTable T>
qint64 remove(Connection &connection, const T &, const QStringList &keys)
{
    qint64 removed = 0;
    for (const QString &key : keys)
        removed += removeKey(connection, T::info(), key);
    return removed;
}

} // namespace SmallKeyedTables
