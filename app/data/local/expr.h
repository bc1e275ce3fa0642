#pragma once

#ifdef ZANTO_SCREEN_LAYER
#error "expr.h is the database engine's: screens read rows through table_rows.h, repositories and queries"
#endif

#include "data/local/field_conversion.h"
#include "data/local/schema.h"
#include "data/local/sql_value.h"

#include <QString>
#include <QStringList>

#include <string_view>
#include <type_traits>
#include <utility>

// A fragment of a WHERE or ON clause: SQL text made only by our code, with every value bound.
struct Expr
{
    QString sql;
    SqlValues values;

    [[nodiscard]] bool isEmpty() const { return sql.isEmpty(); }
};

inline Expr operator&&(Expr a, Expr b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    a.sql = QStringLiteral("(") + a.sql + QStringLiteral(" AND ") + b.sql + QStringLiteral(")");
    a.values.insert(a.values.end(), b.values.begin(), b.values.end());
    return a;
}

inline Expr operator||(Expr a, Expr b)
{
    a.sql = QStringLiteral("(") + a.sql + QStringLiteral(" OR ") + b.sql + QStringLiteral(")");
    a.values.insert(a.values.end(), b.values.begin(), b.values.end());
    return a;
}

inline Expr operator!(Expr a)
{
    a.sql = QStringLiteral("NOT (") + a.sql + QStringLiteral(")");
    return a;
}

// SQL written by our own code (an aggregate, COUNT(*), an expression over columns).
inline Expr rawSql(QString sql, SqlValues values = {})
{
    return Expr{std::move(sql), std::move(values)};
}

struct OrderingTerm
{
    Expr expr;
    bool descending = false;
};

// A column of a table, typed by its row field's base type, for building filters and orderings:
// `db.outbox().status == u"pending"_s`, `db.orders().createdAt.desc()`.
template<typename T>
class Column
{
public:
    Column(const QString &table, const QString &name)
        : _table(table), _name(name), _ref(quoteIdentifier(table) + QStringLiteral(".") + quoteIdentifier(name))
    {
    }

    [[nodiscard]] const QString &name() const { return _name; }
    [[nodiscard]] const QString &table() const { return _table; }
    [[nodiscard]] Expr ref() const { return Expr{_ref, {}}; }

    [[nodiscard]] Expr operator==(const T &value) const { return compare(u" = ", value); }
    [[nodiscard]] Expr operator!=(const T &value) const { return compare(u" <> ", value); }
    [[nodiscard]] Expr operator<(const T &value) const { return compare(u" < ", value); }
    [[nodiscard]] Expr operator<=(const T &value) const { return compare(u" <= ", value); }
    [[nodiscard]] Expr operator>(const T &value) const { return compare(u" > ", value); }
    [[nodiscard]] Expr operator>=(const T &value) const { return compare(u" >= ", value); }
    template<typename U>
    [[nodiscard]] Expr operator==(const Column<U> &other) const
    {
        return Expr{ref().sql + QStringLiteral(" = ") + other.ref().sql, {}};
    }

    [[nodiscard]] Expr isNull() const { return Expr{ref().sql + QStringLiteral(" IS NULL"), {}}; }
    [[nodiscard]] Expr isNotNull() const
    {
        return Expr{ref().sql + QStringLiteral(" IS NOT NULL"), {}};
    }
    // SQL's LIKE with the pattern bound as it is.
    [[nodiscard]] Expr like(const QString &pattern) const
    {
        return Expr{ref().sql + QStringLiteral(" LIKE ?"), {SqlValue(pattern)}};
    }
    // LIKE '%' || ? || '%': the typed text keeps its own wildcards, as searches expect.
    [[nodiscard]] Expr contains(const QString &text) const
    {
        return Expr{ref().sql + QStringLiteral(" LIKE '%' || ? || '%'"), {SqlValue(text)}};
    }
    template<typename Range>
    [[nodiscard]] Expr in(const Range &values) const
    {
        return membership(QStringLiteral(" IN ("), values);
    }
    template<typename Range>
    [[nodiscard]] Expr notIn(const Range &values) const
    {
        return membership(QStringLiteral(" NOT IN ("), values);
    }
    [[nodiscard]] Expr in(std::initializer_list<T> values) const
    {
        return membership(QStringLiteral(" IN ("), values);
    }
    [[nodiscard]] Expr notIn(std::initializer_list<T> values) const
    {
        return membership(QStringLiteral(" NOT IN ("), values);
    }

    [[nodiscard]] OrderingTerm asc() const { return {ref(), false}; }
    [[nodiscard]] OrderingTerm desc() const { return {ref(), true}; }

private:
    Expr compare(QStringView op, const T &value) const
    {
        return Expr{QString(_ref + op + u'?'), {toSqlValue(value)}};
    }
    template<typename Range>
    Expr membership(const QString &op, const Range &values) const
    {
        Expr expr{ref().sql + op, {}};
        QStringList marks;
        for (const auto &value : values) {
            marks << QStringLiteral("?");
            expr.values.push_back(toSqlValue(T(value)));
        }
        expr.sql += marks.join(QStringLiteral(",")) + QStringLiteral(")");
        return expr;
    }

    QString _table;
    QString _name;
    QString _ref;  // "table"."column", made once
};

// The key columns that SQLite answers from their index alone: an equality on one of them is
// answered by the index entry, never compared with the row it points at, so an entry that is lost or
// points at another row hides the row or hands over another. Orders and outbox operations by their
// keys are reached only through RowsByKey, an order's lines by the order's key only through
// OrderLines; both compare the key again on each row.
constexpr bool reachedOnlyThroughRowsByKey(std::u16string_view table, std::u16string_view column)
{
    return (table == u"orders" && column == u"client_uuid") || (table == u"order_items" && column == u"order_uuid")
           || (table == u"outbox" && column == u"operation_uuid");
}

// The tables reached by such a key: no generic read, write or insert-or-replace of theirs may
// stand in for RowsByKey.
constexpr bool reachedOnlyByKey(std::u16string_view table)
{
    return table == u"orders" || table == u"order_items" || table == u"outbox";
}

// Such a column in filters: it orders rows and names itself, and nothing more. It is no Column and
// converts to none, so that no comparison, whether a member or a function taking a Column, can be
// written past RowsByKey.
template<typename T>
class KeyColumn
{
public:
    KeyColumn(const QString &table, const QString &name) : _column(table, name) {}

    [[nodiscard]] const QString &name() const { return _column.name(); }
    [[nodiscard]] const QString &table() const { return _column.table(); }
    [[nodiscard]] OrderingTerm asc() const { return _column.asc(); }
    [[nodiscard]] OrderingTerm desc() const { return _column.desc(); }

private:
    Column<T> _column;
};

template<typename T, bool onlyThroughRowsByKey>
using ColumnOf = std::conditional_t<onlyThroughRowsByKey, KeyColumn<T>, Column<T>>;

// The implicit row id of a table, for tie-breaks between rows written in the same second.
inline Expr rowidOf(const QString &table)
{
    return Expr{quoteIdentifier(table) + QStringLiteral(".rowid"), {}};
}
inline OrderingTerm ascending(Expr expr) { return {std::move(expr), false}; }
inline OrderingTerm descending(Expr expr) { return {std::move(expr), true}; }
