/*
 * Turns one column list per table into a table class and the conversions between its rows,
 * companions, statements, JSON and text. The macros at the end expand that list into the column
 * members, the column descriptions and a visit function that passes each field with its index. The
 * function templates rest on visit and use the index to find the matching entry of info().columns,
 * so both must keep the same order. On the way in, validateCompanion checks a companion,
 * companionShape identifies its statement and bindCompanion fills in the values; on the way out,
 * mapRow or mapStatementRow builds the row.
 */
#pragma once

#ifdef ZANTO_SCREEN_LAYER
#error "table_base.h is the database engine's: screens read rows through table_rows.h, repositories and queries"
#endif

#include "data/local/connection.h"
#include "data/local/expr.h"
#include "data/local/field_conversion.h"
#include "data/local/schema.h"
#include "data/local/value.h"

#include "core/errors.h"
#include "core/json.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

class ZantoDatabase;

// An empty optional means that the column has no default. That differs from an optional holding a
// NULL SqlValue, which is a default of NULL.
inline const std::optional<SqlValue> NoDefault{};
// The text must end in a zero character, because fromUtf16 is given no length.
inline std::optional<SqlValue> defaultText(const char16_t *text) { return SqlValue(QString::fromUtf16(text)); }
inline std::optional<SqlValue> defaultInt(qint64 value) { return SqlValue(value); }
// SqlValue has no boolean alternative, so true becomes the integer 1 and false the integer 0.
inline std::optional<SqlValue> defaultBool(bool value) { return SqlValue(qint64(value ? 1 : 0)); }

// One value a companion writes: a bound value, or an SQL expression of our own code.
struct ColumnValue
{
    QString column;
    SqlValue value;
    // When companionColumns fills this in, value stays NULL. Code that reads only value therefore
    // takes an expression for a NULL.
    QString expression;
};

// What every table class answers for the generic select, insert, update and delete. Two table
// objects are equal when they describe the same table of the same database object, so watched
// queries never cross from one database object to another.
class TableBase
{
public:
    // Only the address of info is kept, so it must outlive the table object. The generated classes
    // pass the static object of their info(), which does.
    TableBase(const ZantoDatabase *database, const TableInfo &info) : _database(database), _info(&info) {}
    virtual ~TableBase() = default;

    [[nodiscard]] const TableInfo &tableInfo() const { return *_info; }
    [[nodiscard]] const std::vector<ColumnInfo> &columns() const { return _info->columns; }
    // The same name as actualTableName: this base class knows no alias.
    [[nodiscard]] const QString &aliasedName() const { return _info->name; }
    [[nodiscard]] const QString &actualTableName() const { return _info->name; }
    // The key is a single column, so the set has one element.
    [[nodiscard]] QSet<QString> primaryKey() const { return {_info->key}; }
    [[nodiscard]] const ZantoDatabase *database() const { return _database; }

    bool operator==(const TableBase &other) const
    {
        // Compares addresses and not contents. This works because info() of a generated class
        // returns the same static object on every call; a copied TableInfo would make a table
        // unequal to itself.
        return _info == other._info && _database == other._database;
    }

private:
    const ZantoDatabase *_database;
    const TableInfo *_info;
};

inline size_t qHash(const TableBase &table, size_t seed = 0)
{
    // Uses the name where the comparison uses the address of the TableInfo. Equal tables share
    // that object and so the name, which keeps equal tables on equal hashes.
    return qHashMulti(seed, table.aliasedName(), table.actualTableName(),
                      quintptr(table.database()));
}

// Finds the columns by name, so their order in the result does not matter. With the prefix "a" the
// column "id" is looked up as "a.id", which keeps the same column names of two joined tables
// apart.
template<typename T>
typename T::Row mapRow(const ResultRow &result, const QString &prefix)
{
    typename T::Row row;
    const auto &columns = T::info().columns;
    T::visit(row, [&](std::size_t index, auto &field) {
        const ColumnInfo &column = columns[index];
        const QString key = prefix.isEmpty() ? column.name : prefix + u'.' + column.name;
        field = fromSqlValue<std::decay_t<decltype(field)>>(result.value(key), column);
    });
    return row;
}

// The row whose columns start at result column `first` of a statement (the table's columns in
// declaration order, as every select of the engine lists them).
template<typename T>
typename T::Row mapStatementRow(const Statement &statement, int first)
{
    typename T::Row row;
    const auto &columns = T::info().columns;
    T::visit(row, [&](std::size_t index, auto &field) {
        // Goes by position alone: with first = 2, the column at index 3 is read from result column
        // 5. A select that lists the columns in another order would fill the wrong fields.
        field = readField<std::decay_t<decltype(field)>>(statement, first + int(index), columns[index]);
    });
    return row;
}

// Adds to `key` what tells this companion's statement from another of the same table: which columns
// are present, and the text of any SQL expression among them.
template<typename T>
quint64 companionShape(const typename T::Companion &companion, ShapeKey &key)
{
    // Each column has one bit in a 64-bit mask, indexes 0 to 63. Shifting by 64 or more would be
    // undefined, so a wider table is refused before the first shift.
    if (T::info().columns.size() > 64)
        throw DatabaseError(QStringLiteral("Too many columns for a statement shape."));
    // With columns 0 and 2 present and column 2 an expression, present becomes 1 + 4 = 5 and
    // expressions becomes 4.
    quint64 present = 0;
    quint64 expressions = 0;
    T::visit(companion, [&](std::size_t index, const auto &field) {
        if (!field.present())
            return;
        present |= quint64(1) << index;
        if (field.isExpression())
            expressions |= quint64(1) << index;
    });
    // Plain values stay out of the key because they are bound later: two companions that set the
    // same columns to different values share one statement.
    key.number(present).number(expressions);
    if (expressions)
        T::visit(companion, [&](std::size_t, const auto &field) {
            // An expression is part of the SQL text itself, so two different texts need two
            // statements. They are added in column order, and the mask already in the key says
            // which columns they belong to.
            if (field.isExpression())
                key.text(field.expression());
        });
    return present;
}

// Binds the present plain values of a companion in declaration order from position `first`;
// returns the next free position.
template<typename T>
int bindCompanion(const typename T::Companion &companion, Statement &statement, int first)
{
    // An expression takes no parameter position. With first = 1 and three present columns, the
    // middle one an expression, the outer two are bound at 1 and 2 and the result is 3. The
    // statement must number its parameters by the same rule.
    T::visit(companion, [&](std::size_t, const auto &field) {
        if (field.present() && !field.isExpression())
            bindField(statement, first++, *field);
    });
    return first;
}

// An absent column gets no entry at all, which is not the same as an entry holding NULL: the first
// is not written, the second is.
template<typename T>
std::vector<ColumnValue> companionColumns(const typename T::Companion &companion)
{
    std::vector<ColumnValue> values;
    const auto &columns = T::info().columns;
    T::visit(companion, [&](std::size_t index, const auto &field) {
        if (!field.present())
            return;
        // Tested before the field is dereferenced, so that only a plain value is read through
        // *field.
        if (field.isExpression())
            values.push_back(ColumnValue{columns[index].name, {}, field.expression()});
        else
            values.push_back(ColumnValue{columns[index].name, toSqlValue(*field), {}});
    });
    return values;
}

// Lists absent columns too, so the message of validateCompanion shows what was left out as well as
// what was given.
template<typename T>
QString companionText(const typename T::Companion &companion)
{
    QStringList parts;
    const auto &columns = T::info().columns;
    auto describe = [](const auto &field) -> QString {
        if (!field.present())
            return QStringLiteral("Value.absent()");
        if (field.isExpression())
            return QStringLiteral("Value.sql(") + field.expression() + QStringLiteral(")");
        return QStringLiteral("Value(") + fieldToText(*field) + QStringLiteral(")");
    };
    T::visit(companion, [&](std::size_t index, const auto &field) {
        parts << columns[index].fieldName + QStringLiteral(": ") + describe(field);
    });
    // visit covers only the columns of the list, so a separate rowid member has to be added by
    // hand. The requires test lets companions without that member compile.
    if constexpr (requires { companion.rowid; })
        parts << QStringLiteral("rowid: ") + describe(companion.rowid);
    return T::info().companionClass + u'(' + parts.join(QStringLiteral(", ")) + u')';
}

// Fails, before any SQL, when a present plain value is null in a NOT NULL column, or (for an insert)
// when a required column is absent.
template<typename T>
void validateCompanion(const typename T::Companion &companion, bool isInserting)
{
    // Gathers every failure first, so that one exception names all the columns at fault.
    QStringList failures;
    const auto &columns = T::info().columns;
    T::visit(companion, [&](std::size_t index, const auto &field) {
        const ColumnInfo &column = columns[index];
        if (field.present()) {
            // An expression is let through unchecked, because its result is known only once SQLite
            // evaluates it.
            if (!field.isExpression() && !column.nullable && isNullField(*field))
                failures << column.fieldName + QStringLiteral(": this value was null, but the column is not nullable");
        } else if (isInserting && column.required()) {
            // Reached only for an insert: an update may leave a required column out, since the
            // stored row already has a value for it.
            failures << column.fieldName + QStringLiteral(": this column is required, but no value was given");
        }
    });
    if (!failures.isEmpty())
        throw InvalidDataError(QStringLiteral("Invalid data in ") + companionText<T>(companion)
                               + QStringLiteral(": ") + failures.join(QStringLiteral("; ")));
}

// The keys are the field names of the C++ row and not the SQL column names, so renaming a field
// changes the JSON.
template<typename T>
Json rowToJson(const typename T::Row &row)
{
    Json json = Json::object();
    const auto &columns = T::info().columns;
    T::visit(row, [&](std::size_t index, const auto &field) {
        json[toStd(columns[index].fieldName)] = fieldToJson(field);
    });
    return json;
}

template<typename T>
QString rowToText(const typename T::Row &row)
{
    QStringList parts;
    const auto &columns = T::info().columns;
    T::visit(row, [&](std::size_t index, const auto &field) {
        parts << columns[index].fieldName + QStringLiteral(": ") + fieldToText(field);
    });
    return T::info().rowClass + u'(' + parts.join(QStringLiteral(", ")) + u')';
}

template<typename T>
size_t rowHash(const typename T::Row &row, size_t seed)
{
    // Each step mixes in the seed of the step before, shifted by one bit, so the order of the
    // fields counts and not just the set of their values. Equal rows visit equal fields in the
    // same order and get equal hashes.
    T::visit(row, [&](std::size_t, const auto &field) { seed = fieldHash(field, seed) ^ (seed << 1); });
    return seed;
}

// ---- generation of one table class from its column list (table_rows.h) ----

#define ZANTO_VISIT_FIELD(field, sql, kind, nullable, def) visitor(index++, object.field);
// Makes one constant member per column, named after the field. The flag from
// reachedOnlyThroughRowsByKey is a template argument and so is worked out at compile time, which
// is why sqlName of the table class has to be constexpr.
#define ZANTO_COLUMN_MEMBER(field, sql, kind, nullable, def)                                      \
    const ColumnOf<typename FieldBase<ColumnType::kind>::type,                                   \
                   reachedOnlyThroughRowsByKey(sqlName, u"" #sql)>                                \
        field{info().name, QStringLiteral(#sql)};
// The values follow the member order of ColumnInfo, so a member added in the middle there has to
// be added here too. The closing comma lets the entries stand side by side in a braced list.
#define ZANTO_COLUMN_INFO(field, sql, kind, nullable, def) \
    ColumnInfo{QStringLiteral(#sql), QStringLiteral(#field), {}, ColumnType::kind, nullable, def, false, false},

// COLUMNS is itself a macro that applies the macro it is given to every column; using one list
// throughout keeps indexes, members and descriptions in step. visit is a template over the object,
// so it serves rows and companions, const or not, as long as they have the listed fields. ROWID is
// not used in this macro.
#define ZANTO_DECLARE_TABLE(TableClass, RowClass, CompanionClass, sqlTableName, COLUMNS, ROWID)   \
    class TableClass final : public TableBase                                                    \
    {                                                                                            \
    public:                                                                                      \
        using Row = RowClass;                                                                    \
        using Companion = CompanionClass;                                                        \
        explicit TableClass(const ZantoDatabase *database) : TableBase(database, info()) {}      \
        static const TableInfo &info();                                                          \
        static constexpr std::u16string_view sqlName = u"" sqlTableName;                         \
        template<typename Object, typename Visitor>                                              \
        static void visit(Object &object, Visitor &&visitor)                                     \
        {                                                                                        \
            std::size_t index = 0;                                                               \
            COLUMNS(ZANTO_VISIT_FIELD)                                                           \
        }                                                                                        \
        void validateIntegrity(const Companion &companion, bool isInserting) const               \
        {                                                                                        \
            validateCompanion<TableClass>(companion, isInserting);                               \
        }                                                                                        \
        [[nodiscard]] Row map(const ResultRow &row, const QString &prefix = {}) const            \
        {                                                                                        \
            return mapRow<TableClass>(row, prefix);                                              \
        }                                                                                        \
        [[nodiscard]] Row map(const Statement &statement, int first) const                       \
        {                                                                                        \
            return mapStatementRow<TableClass>(statement, first);                                \
        }                                                                                        \
        COLUMNS(ZANTO_COLUMN_MEMBER)                                                             \
    };

// The local static is built on the first call, once even with several threads, and its address
// then stays the same, which the comparison in TableBase needs. ROWID is compared as text: any
// word other than WithRowid gives false, a misspelt one included.
#define ZANTO_DEFINE_TABLE_INFO(TableClass, RowClass, CompanionClass, sqlName, COLUMNS, key, autoKey, ROWID) \
    const TableInfo &TableClass::info()                                                          \
    {                                                                                            \
        static const TableInfo value = makeTableInfo(                                            \
            QStringLiteral(sqlName), QStringLiteral(#TableClass), QStringLiteral(#RowClass),     \
            QStringLiteral(#CompanionClass), QStringLiteral(key), autoKey,                       \
            std::string_view(#ROWID) == "WithRowid", {COLUMNS(ZANTO_COLUMN_INFO)});              \
        return value;                                                                            \
    }

// What the row and companion types of table_rows.h declare, defined once (tables.cpp).
#define ZANTO_DEFINE_ROW_FUNCTIONS(TableClass, RowClass, CompanionClass, sqlName, COLUMNS, key, autoKey, ROWID) \
    Json RowClass::toJson() const { return rowToJson<TableClass>(*this); }                      \
    QString RowClass::toString() const { return rowToText<TableClass>(*this); }                 \
    size_t qHash(const RowClass &row, size_t seed) { return rowHash<TableClass>(row, seed); }    \
    std::vector<ColumnValue> CompanionClass::toColumns() const                                   \
    {                                                                                            \
        return companionColumns<TableClass>(*this);                                              \
    }                                                                                            \
    QString CompanionClass::toString() const { return companionText<TableClass>(*this); }
