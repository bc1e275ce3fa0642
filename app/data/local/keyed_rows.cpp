/*
 * Builds the SQL for keyed reads and deletes, and the checks around them, while the templates in
 * the header bind the key and run it. Every statement but the index look-up says NOT INDEXED, so a
 * row lacking its index entry is still seen.
 */
#include "data/local/keyed_rows.h"

#include "core/errors.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace KeyedRows {

QString walkToKey(const TableInfo &table)
{
    QStringList columns;
    for (const ColumnInfo &column : table.columns)
        columns << quoteIdentifier(column.name);
    // Columns come in the order of the table's info because the caller maps the row from column 0;
    // LIMIT 1 leaves the row KeyRules sorts first.
    return u"SELECT "_s + columns.join(u", "_s) + u" FROM "_s + quoteIdentifier(table.name) + u" NOT INDEXED WHERE "_s
           + quoteIdentifier(table.key) + u" = ? ORDER BY "_s + KeyRules::answerFirst(table.name) + u" LIMIT 1"_s;
}

QString findThroughIndex(const TableInfo &table)
{
    return selectThroughKeyIndex(table, u"= ?"_s);
}

void requireHeldKey(Connection &connection, const TableInfo &table, const Statement &found, const QString &key)
{
    // The table's own columns start at 2 in this select, the same offset the caller gives to map.
    if (found.text(2 + keyColumnIndex(table)) != key)
        connection.failAsDamaged(u"an entry of the key index of the table "_s + table.name
                                 + u" points at a row that does not hold its key."_s);
}

void walkMetDamage(Connection &connection, const TableInfo &table)
{
    // A bare throw passes on the exception being handled, so this may be called only from within a
    // catch block.
    if (!connection.lastFailureWasDamage())
        throw;
    qCWarning(lcDatabase).noquote() << u"The table %1 cannot be walked; its key index answers alone: %2"_s.arg(
        table.name, currentFailureText());
}

Expr answered(const TableInfo &table)
{
    // Numbers the rows within each key by the KeyRules order and keeps number 1, so a key with
    // three rows yields one.
    return rawSql(u"rowid IN (SELECT rowid FROM (SELECT rowid, row_number() OVER (PARTITION BY "_s
                  + quoteIdentifier(table.key) + u" ORDER BY "_s + KeyRules::answerFirst(table.name) + u") AS n FROM "_s
                  + quoteIdentifier(table.name) + u" NOT INDEXED) WHERE n = 1)"_s);
}

QString deleteByKey(const TableInfo &table)
{
    return u"DELETE FROM "_s + quoteIdentifier(table.name) + u" NOT INDEXED WHERE "_s + quoteIdentifier(table.key)
           + u" = ?"_s;
}

SqlValue keyOf(const TableInfo &table, const std::vector<ColumnValue> &columns)
{
    // The key must be among the columns being written, as the delete before the insert needs it.
    for (const ColumnValue &column : columns)
        if (column.column == table.key)
            return column.value;
    throw InvalidDataError(u"A row of "_s + table.name + u" is written without its key."_s);
}

} // namespace KeyedRows
