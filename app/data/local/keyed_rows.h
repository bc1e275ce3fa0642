#pragma once

#include "data/local/key_rules.h"
#include "data/local/query.h"

#include <QString>
#include <QStringList>

#include <optional>

// Reads and writes by key of the small keyed tables (settings, screen state, peers) that do not
// depend on their key index, so that an index lacking entries never hides a row of theirs nor lets
// a second row in. A read walks the table (tens of rows) and answers by KeyRules; a write deletes
// every row of its key, found without the index, then inserts. A row whose index entry is missing
// makes that delete fail as damage (SQLite checks the entry it removes), and the job's repair road
// (Connection::runRepairing) makes the index again and runs the job once more.
namespace KeyedRows {

QString selectByKey(const TableInfo &table);
// A condition that keeps, of a select over the whole table, the one row each key answers.
Expr answered(const TableInfo &table);
QString deleteByKey(const TableInfo &table);
SqlValue keyOf(const TableInfo &table, const std::vector<ColumnValue> &columns);

template<typename T>
std::optional<typename T::Row> read(Connection &connection, const T &table, const QString &key)
{
    Statement statement = connection.statement(selectByKey(T::info()));
    statement.bind(1, key);
    if (!statement.step())
        return std::nullopt;
    return table.map(statement, 0);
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
