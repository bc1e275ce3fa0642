#include "data/local/keyed_rows.h"

using namespace Qt::StringLiterals;

namespace KeyedRows {

QString selectByKey(const TableInfo &table)
{
    QStringList columns;
    for (const ColumnInfo &column : table.columns)
        columns << quoteIdentifier(column.name);
    return u"SELECT "_s + columns.join(u", "_s) + u" FROM "_s + quoteIdentifier(table.name) + u" NOT INDEXED WHERE "_s
           + quoteIdentifier(table.key) + u" = ? ORDER BY "_s + KeyRules::answerFirst(table.name) + u" LIMIT 1"_s;
}

Expr answered(const TableInfo &table)
{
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
    for (const ColumnValue &column : columns)
        if (column.column == table.key)
            return column.value;
    throw InvalidDataError(u"A row of "_s + table.name + u" is written without its key."_s);
}

} // namespace KeyedRows
