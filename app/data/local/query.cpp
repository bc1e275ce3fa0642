/*
 * Writes the SQL text of selects, inserts, updates and deletes, with a ? mark for each plain
 * value. For a select, shape() builds the key its prepared statement is kept under, text() writes
 * the SQL and bind() supplies the values, so the three must agree on clauses and order. The write
 * functions append their values in the order of the marks. Table and column names are quoted,
 * while conditions and expressions go in as given.
 */
#include "data/local/query.h"

using namespace Qt::StringLiterals;

namespace {

QString qualifiedColumns(const TableInfo &table, bool aliased)
{
    QStringList parts;
    for (const ColumnInfo &column : table.columns) {
        QString part = quoteIdentifier(table.name) + u'.' + quoteIdentifier(column.name);
        // Joined tables can share column names, so the alias carries the table name: column id of
        // orders becomes the single identifier orders.id.
        if (aliased)
            part += u" AS "_s + quoteIdentifier(table.name + u'.' + column.name);
        parts << part;
    }
    return parts.join(u", "_s);
}

void append(SqlValues &to, const SqlValues &from)
{
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

QString SelectSpec::rowColumns() const
{
    if (!joined)
        return qualifiedColumns(*table, false);
    return qualifiedColumns(*table, true) + u", "_s + qualifiedColumns(*joined, true);
}

QSet<QString> SelectSpec::tables() const
{
    QSet<QString> names{table->name};
    if (joined)
        names.insert(joined->name);
    return names;
}

QString SelectSpec::sql(const QString &columns, SqlValues &values) const
{
    // Follows the order of the marks in text(). Values used by the columns must already be in the
    // list, because their marks come first.
    append(values, on.values);
    append(values, where.values);
    for (const Expr &expr : groupBy)
        append(values, expr.values);
    for (const OrderingTerm &term : ordering)
        append(values, term.expr.values);
    if (limit) {
        values.emplace_back(*limit);
        values.emplace_back(offset);
    }
    return text(columns, true);
}

QString SelectSpec::text(const QString &columns, bool ordered) const
{
    QString text = u"SELECT "_s + columns + u" FROM "_s + quoteIdentifier(table->name);
    if (joined)
        text += u" LEFT OUTER JOIN "_s + quoteIdentifier(joined->name) + u" ON "_s + on.sql;
    if (!where.isEmpty())
        text += u" WHERE "_s + where.sql;
    if (!groupBy.empty()) {
        QStringList parts;
        for (const Expr &expr : groupBy)
            parts << expr.sql;
        text += u" GROUP BY "_s + parts.join(u", "_s);
    }
    if (ordered && !ordering.empty()) {
        QStringList parts;
        for (const OrderingTerm &term : ordering)
            parts << term.expr.sql + (term.descending ? u" DESC"_s : u" ASC"_s);
        text += u" ORDER BY "_s + parts.join(u", "_s);
    }
    if (limit)
        text += u" LIMIT ? OFFSET ?"_s;
    return text;
}

// Bound values, the limit's number included, stay out of the key, so selects that differ only in
// those share one statement. The counts of grouping and ordering terms keep a text of one list
// from passing for one of the other.
void SelectSpec::shape(ShapeKey &key, bool ordered) const
{
    quint64 directions = 0;
    const std::size_t terms = ordered ? ordering.size() : 0;
    // One bit per term: descending, ascending, descending gives binary 101, which is 5.
    for (std::size_t i = 0; i < terms && i < 64; ++i)
        if (ordering[i].descending)
            directions |= quint64(1) << i;
    key.number(quintptr(joined)).number(groupBy.size()).number(terms).number(directions).number(limit ? 1 : 0);
    key.text(on.sql).text(where.sql);
    for (const Expr &expr : groupBy)
        key.text(expr.sql);
    for (std::size_t i = 0; i < terms; ++i)
        key.text(ordering[i].expr.sql);
}

int SelectSpec::bind(Statement &statement, int first, bool ordered) const
{
    // With first at 1, one ON value, two WHERE values and a limit, these take positions 1, 2 to 3,
    // and 4, the offset takes 5, and 6 is returned. ON values are bound even without a join, so
    // they must be empty then.
    first = statement.bindAll(first, on.values);
    first = statement.bindAll(first, where.values);
    for (const Expr &expr : groupBy)
        first = statement.bindAll(first, expr.values);
    if (ordered)
        for (const OrderingTerm &term : ordering)
            first = statement.bindAll(first, term.expr.values);
    if (limit) {
        statement.bind(first++, *limit);
        statement.bind(first++, offset);
    }
    return first;
}

// Select::get() adds this to the first table's column count to find the joined key, where null
// means no matching row.
int keyColumnIndex(const TableInfo &table)
{
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (table.columns[i].name == table.key)
            return int(i);
    throw DatabaseError(u"The table "_s + table.name + u" has no key column."_s);
}

QString insertStatement(const TableInfo &table, const std::vector<ColumnValue> &values,
                        InsertMode mode, SqlValues &bound)
{
    QString text = mode == InsertMode::Replace ? u"INSERT OR REPLACE INTO "_s : u"INSERT INTO "_s;
    text += quoteIdentifier(table.name);
    if (values.empty()) {
        text += u" DEFAULT VALUES"_s;
    } else {
        QStringList names;
        QStringList marks;
        for (const ColumnValue &value : values) {
            names << quoteIdentifier(value.column);
            // A null expression marks a plain value to bind; otherwise the SQL itself is written
            // and nothing is bound.
            if (value.expression.isNull()) {
                marks << u"?"_s;
                bound.push_back(value.value);
            } else {
                marks << u"("_s + value.expression + u")"_s;
            }
        }
        text += u" ("_s + names.join(u", "_s) + u") VALUES ("_s + marks.join(u", "_s) + u")"_s;
    }
    // SQLite accepts no ON CONFLICT clause after DEFAULT VALUES.
    if (mode == InsertMode::IgnoreOnConflict && !values.empty())
        text += u" ON CONFLICT("_s + quoteIdentifier(table.key) + u") DO NOTHING"_s;
    return text;
}

QString updateStatement(const TableInfo &table, const std::vector<ColumnValue> &values,
                        const Expr &where, SqlValues &bound)
{
    // At least one value is needed for a valid SET; update() returns early when there is none.
    QStringList sets;
    for (const ColumnValue &value : values) {
        if (value.expression.isNull()) {
            sets << quoteIdentifier(value.column) + u" = ?"_s;
            bound.push_back(value.value);
        } else {
            sets << quoteIdentifier(value.column) + u" = ("_s + value.expression + u")"_s;
        }
    }
    QString text = u"UPDATE "_s + quoteIdentifier(table.name) + u" SET "_s + sets.join(u", "_s);
    if (!where.isEmpty()) {
        text += u" WHERE "_s + where.sql;
        append(bound, where.values);
    }
    return text;
}

QString deleteStatement(const TableInfo &table, const Expr &where, SqlValues &bound)
{
    QString text = u"DELETE FROM "_s + quoteIdentifier(table.name);
    if (!where.isEmpty()) {
        text += u" WHERE "_s + where.sql;
        append(bound, where.values);
    }
    return text;
}

QString selectThroughKeyIndex(const TableInfo &table, const QString &condition)
{
    const QString name = quoteIdentifier(table.name);
    const QString key = quoteIdentifier(table.key);
    QStringList columns;
    for (const ColumnInfo &column : table.columns)
        columns << u"r."_s + quoteIdentifier(column.name);
    // NOT INDEXED still allows the look-up by rowid, and the left join keeps an entry whose row is
    // gone. The table's columns start at position 2.
    return u"SELECT k."_s + key + u", r.rowid, "_s + columns.join(u", "_s) + u" FROM "_s + name + u" AS k LEFT JOIN "_s
           + name + u" AS r NOT INDEXED ON r.rowid = k.rowid WHERE k."_s + key + u" "_s + condition;
}
