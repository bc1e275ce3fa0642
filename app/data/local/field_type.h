/*
 * Maps a column's type and nullability to the C++ type of a row's field, wholly at compile time;
 * IsOptional lets templates tell the nullable fields apart.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <type_traits>

enum class ColumnType { Text, Integer, Boolean, DateTime };

// The row field type of each column type, optional when the column is nullable.

template<typename T>
struct IsOptional : std::false_type
{
};
template<typename T>
struct IsOptional<std::optional<T>> : std::true_type
{
};

template<ColumnType Type>
struct FieldBase;
template<>
struct FieldBase<ColumnType::Text>
{
    using type = QString;
};
template<>
struct FieldBase<ColumnType::Integer>
{
    using type = qint64;
};
template<>
struct FieldBase<ColumnType::Boolean>
{
    using type = bool;
};
template<>
struct FieldBase<ColumnType::DateTime>
{
    using type = QDateTime;
};

// FieldType<ColumnType::Integer, true> is std::optional<qint64>; with false it is plain qint64. A
// new ColumnType needs its own FieldBase specialization before it can be used here.
template<ColumnType Type, bool Nullable>
using FieldType = std::conditional_t<Nullable, std::optional<typename FieldBase<Type>::type>,
                                     typename FieldBase<Type>::type>;
