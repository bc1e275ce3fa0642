/*
 * Turns row fields into database values and back, and into JSON, text and hashes. There are two
 * routes to the database: toSqlValue and fromSqlValue work on SqlValue, while bindField and
 * readField work straight on a statement. They follow the same rules for NULL, booleans and
 * date-times, so a change to one route must be made in the other, and in isNullField where it
 * concerns NULL. Optionals are unwrapped by recursion, and a column that breaks its type's rules
 * ends in an InvalidDataError.
 */
#pragma once

#include "data/local/field_type.h"
#include "data/local/schema.h"
#include "data/local/sql_value.h"

#include "core/errors.h"
#include "core/json.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <optional>
#include <type_traits>

// How each row field type is stored, read back, shown and hashed. Date-times are whole Unix
// seconds in the database and come back as local time.

inline SqlValue toSqlValue(const QString &value) { return value; }
inline SqlValue toSqlValue(qint64 value) { return value; }
// Without this overload an int argument would be ambiguous between qint64, double and bool.
inline SqlValue toSqlValue(int value) { return qint64(value); }
inline SqlValue toSqlValue(double value) { return value; }
inline SqlValue toSqlValue(bool value) { return qint64(value ? 1 : 0); }
// An invalid date-time becomes NULL. Parts of a second are dropped: 1500 ms after the epoch is
// stored as 1 and comes back as 1000 ms.
inline SqlValue toSqlValue(const QDateTime &value)
{
    return value.isValid() ? SqlValue(qint64(value.toSecsSinceEpoch())) : SqlValue();
}
inline SqlValue toSqlValue(std::nullopt_t) { return {}; }
// The overloads for plain types such as qint64 and bool must be declared above this template, as a
// later one would not be found for them. An optional holding an invalid date-time also becomes
// NULL, and so reads back as absent.
template<typename T>
SqlValue toSqlValue(const std::optional<T> &value)
{
    return value ? toSqlValue(*value) : SqlValue();
}

[[noreturn]] inline void throwBadColumn(const ColumnInfo &column, const char *why)
{
    throw InvalidDataError(column.tableName + QStringLiteral(".") + column.name
                           + QString::fromUtf8(why));
}

// NULL is accepted only for an optional type; for any other it throws.
template<typename T>
T fromSqlValue(const SqlValue &value, const ColumnInfo &column)
{
    if constexpr (IsOptional<T>::value) {
        if (isNull(value))
            return std::nullopt;
        return fromSqlValue<typename T::value_type>(value, column);
    } else {
        if (isNull(value))
            throwBadColumn(column, " is null but may not be.");
        if constexpr (std::is_same_v<T, QString>) {
            // SQLite columns may hold another type than declared, so a number in a text field is
            // accepted and written out: 42 becomes "42".
            if (const auto *text = std::get_if<QString>(&value))
                return *text;
            if (const auto *number = std::get_if<qint64>(&value))
                return QString::number(*number);
            return QString::number(std::get<double>(value));
        } else {
            // A real is cut toward zero, so 2.9 reads as 2 and -2.9 as -2. Text is refused even
            // when it spells a number.
            qint64 number = 0;
            if (const auto *integer = std::get_if<qint64>(&value))
                number = *integer;
            else if (const auto *real = std::get_if<double>(&value))
                number = qint64(*real);
            else
                throwBadColumn(column, " holds text where a number is expected.");
            if constexpr (std::is_same_v<T, bool>)
                return number != 0;
            else if constexpr (std::is_same_v<T, QDateTime>)
                return QDateTime::fromSecsSinceEpoch(number);
            else
                return number;
        }
    }
}

// True when the value is written as NULL (an absent optional, an invalid date-time).
template<typename T>
bool isNullField(const T &value)
{
    // Has to agree with toSqlValue: a present optional is still NULL when the date-time inside it
    // is invalid.
    if constexpr (IsOptional<T>::value)
        return !value || isNullField(*value);
    else if constexpr (std::is_same_v<T, QDateTime>)
        return !value.isValid();
    else
        return false;
}

// Binds one field at `index` of a statement, as toSqlValue would store it.
template<typename S, typename T>
void bindField(S &statement, int index, const T &value)
{
    // NULL is bound explicitly because SQLite keeps a statement's earlier bindings across a reset,
    // and skipping the call would leave the previous row's value in place.
    if constexpr (IsOptional<T>::value) {
        if (value)
            bindField(statement, index, *value);
        else
            statement.bindNull(index);
    } else if constexpr (std::is_same_v<T, QString>) {
        statement.bind(index, value);
    } else if constexpr (std::is_same_v<T, bool>) {
        statement.bind(index, qint64(value ? 1 : 0));
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        if (value.isValid())
            statement.bind(index, qint64(value.toSecsSinceEpoch()));
        else
            statement.bindNull(index);
    } else {
        statement.bind(index, qint64(value));
    }
}

// Reads one field from result column `index` of a statement, as fromSqlValue would convert it.
// Type codes are SQLite's: 1 integer, 2 float, 3 text, 4 blob, 5 null.
template<typename T, typename S>
T readField(const S &statement, int index, const ColumnInfo &column)
{
    // The type code is taken before any value is fetched, since SQLite no longer defines it once a
    // fetch has converted the value.
    const int type = statement.type(index);
    if constexpr (IsOptional<T>::value) {
        if (type == 5)
            return std::nullopt;
        return readField<typename T::value_type>(statement, index, column);
    } else {
        if (type == 5)
            throwBadColumn(column, " is null but may not be.");
        if constexpr (std::is_same_v<T, QString>) {
            if (type == 1)
                return QString::number(statement.integer(index));
            if (type == 2)
                return QString::number(statement.real(index));
            return statement.text(index);
        } else {
            // A blob also ends in the exception below, as only codes 1 and 2 are taken as numbers.
            qint64 number = 0;
            if (type == 1)
                number = statement.integer(index);
            else if (type == 2)
                number = qint64(statement.real(index));
            else
                throwBadColumn(column, " holds text where a number is expected.");
            if constexpr (std::is_same_v<T, bool>)
                return number != 0;
            else if constexpr (std::is_same_v<T, QDateTime>)
                return QDateTime::fromSecsSinceEpoch(number);
            else
                return number;
        }
    }
}

inline Json fieldToJson(const QString &value) { return toStd(value); }
inline Json fieldToJson(qint64 value) { return value; }
inline Json fieldToJson(bool value) { return value; }
// Milliseconds here, unlike the whole seconds in the database: a stored 1700000000 appears as
// 1700000000000.
inline Json fieldToJson(const QDateTime &value) { return qint64(value.toMSecsSinceEpoch()); }
template<typename T>
Json fieldToJson(const std::optional<T> &value)
{
    return value ? fieldToJson(*value) : Json();
}

inline QString fieldToText(const QString &value) { return value; }
inline QString fieldToText(qint64 value) { return QString::number(value); }
inline QString fieldToText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
inline QString fieldToText(const QDateTime &value) { return value.toString(Qt::ISODate); }
// An absent value and the string "null" give the same text, so this form cannot be read back.
template<typename T>
QString fieldToText(const std::optional<T> &value)
{
    return value ? fieldToText(*value) : QStringLiteral("null");
}

// A present optional hashes like its bare value, and an absent one hashes a fixed number instead.
// Date-times hash by their instant, so the same moment expressed in two time zones gives one hash,
// in line with QDateTime's equality.
template<typename T>
size_t fieldHash(const T &value, size_t seed)
{
    if constexpr (IsOptional<T>::value)
        return value ? fieldHash(*value, seed) : qHash(0x6e756c6cULL, seed);
    else if constexpr (std::is_same_v<T, QDateTime>)
        return qHash(value.toMSecsSinceEpoch(), seed);
    else
        return qHash(value, seed);
}
