#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

// One SQLite value: NULL, integer, real or text. Every value of every statement is bound as one.
using SqlValue = std::variant<std::monostate, qint64, double, QString>;
using SqlValues = std::vector<SqlValue>;

[[nodiscard]] inline bool isNull(const SqlValue &value)
{
    return std::holds_alternative<std::monostate>(value);
}

// The integer at index of a row of figures: an integer, a real truncated, or 0 (NULL, text, or no
// such column).
[[nodiscard]] inline qint64 integerAt(const SqlValues &row, std::size_t index)
{
    if (index >= row.size())
        return 0;
    if (const auto *value = std::get_if<qint64>(&row[index]))
        return *value;
    if (const auto *value = std::get_if<double>(&row[index]))
        return static_cast<qint64>(*value);
    return 0;
}

// Text form for messages and tests: NULL, 42, 1.5, 'text'.
[[nodiscard]] QString sqlValueToText(const SqlValue &value);
