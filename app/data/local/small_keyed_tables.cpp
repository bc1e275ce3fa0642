/*
 * Builds the SQL for reaching rows by key and sorts out the failures met on the way. NOT INDEXED
 * keeps SQLite from using the key index, so a walk sees rows the index lacks. When a walk fails,
 * walkMetDamage either rethrows or notes the table in the connection's repair ledger, after which
 * walkable says no and callers turn to the index. It uses a bare throw, so it may run only inside
 * a catch block.
 */
#include "data/local/small_keyed_tables.h"

#include "core/errors.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace SmallKeyedTables {

QString walkToKey(const TableInfo &table)
{
    QStringList columns;
    // Declaration order matters: the row is mapped by position, starting at result column 0.
    for (const ColumnInfo &column : table.columns)
        columns << quoteIdentifier(column.name);
    return u"SELECT "_s + columns.join(u", "_s) + u" FROM "_s + quoteIdentifier(table.name) + u" NOT INDEXED WHERE "_s
           + quoteIdentifier(table.key) + u" = ? ORDER BY "_s + AnsweredRow::answerFirst(table.name) + u" LIMIT 1"_s;
}

QString findThroughIndex(const TableInfo &table)
{
    return selectThroughKeyIndex(table, u"= ?"_s);
}

void requireHeldKey(Connection &connection, const TableInfo &table, const Statement &found, const QString &key)
{
    // Two result columns come before the table's own, so a key at table index 1 is read at 2 + 1 =
    // 3.
    if (found.text(2 + keyColumnIndex(table)) != key)
        connection.failAsDamaged(u"an entry of the key index of the table "_s + table.name
                                 + u" points at a row that does not hold its key."_s);
}

bool walkable(Connection &connection, const TableInfo &table)
{
    return connection.repairLedger().walkable(table.name);
}

void walkMetDamage(Connection &connection, const TableInfo &table)
{
    if (!connection.lastFailureWasDamage())
        throw;
    RepairLedger &ledger = connection.repairLedger();
    ledger.walkMetDamage(table.name);
    qCWarning(lcDatabase).noquote() << u"The table %1 cannot be walked; its key index answers alone: %2"_s.arg(
        table.name, currentFailureText());
    // The ledger is marked before the rethrow, so the next run of the job skips the walk and goes
    // to the index.
    if (connection.transactionDepth() > 0) {
        ledger.jobSpoiledByWalk();
        throw;
    }
}

Expr answered(const TableInfo &table)
{
    // Two rows of one key are numbered 1 and 2, and only the row id numbered 1 is kept.
    return rawSql(u"rowid IN (SELECT rowid FROM (SELECT rowid, row_number() OVER (PARTITION BY "_s
                  + quoteIdentifier(table.key) + u" ORDER BY "_s + AnsweredRow::answerFirst(table.name) + u") AS n FROM "_s
                  + quoteIdentifier(table.name) + u" NOT INDEXED) WHERE n = 1)"_s);
}

qint64 removeKey(Connection &connection, const TableInfo &table, const SqlValue &key)
{
    const QString name = quoteIdentifier(table.name);
    const QString column = quoteIdentifier(table.key);
    // Stays empty only when no walk was completed. A walk that finds nothing leaves an empty list,
    // which deletes nothing and does not start the index query.
    std::optional<std::vector<ResultRow>> rows;
    if (walkable(connection, table)) {
        try {
            rows = connection.query(u"SELECT rowid FROM "_s + name + u" NOT INDEXED WHERE "_s + column + u" = ?"_s,
                                    {key});
        } catch (const DatabaseError &) {
            // The damage goes to the log, and the key index finds the key's rows in the walk's stead.
            walkMetDamage(connection, table);
        }
    }
    // SQLite answers a key from its index entry without reading the key the row holds: each row is
    // read by its row id and its own key compared.
    if (!rows)
        rows = connection.query(u"SELECT rowid FROM "_s + name + u" NOT INDEXED WHERE rowid IN (SELECT rowid FROM "_s
                                    + name + u" WHERE "_s + column + u" = ?1) AND "_s + column + u" = ?1"_s,
                                {key});
    // Deleting a row whose index entry is missing fails as damage (SQLite checks the entry it
    // removes), which takes the job's repair road.
    qint64 removed = 0;
    for (const ResultRow &row : *rows)
        removed += connection.execute(u"DELETE FROM "_s + name + u" NOT INDEXED WHERE rowid = ?"_s, {row.at(0)},
                                      {table.name});
    return removed;
}

void requireNoRowLeft(Connection &connection, const TableInfo &table)
{
    if (connection.lastFailureWasDuplicateKey())
        connection.failAsDamaged(u"a row of the table "_s + table.name
                                 + u" cannot be replaced: its key index holds a row of the key that cannot be read."_s);
}

SqlValue keyOf(const TableInfo &table, const std::vector<ColumnValue> &columns)
{
    // The key must be a plain value: a column written as an SQL expression carries NULL here,
    // which equals no row.
    for (const ColumnValue &column : columns)
        if (column.column == table.key)
            return column.value;
    throw InvalidDataError(u"A row of "_s + table.name + u" is written without its key."_s);
}

} // namespace SmallKeyedTables
