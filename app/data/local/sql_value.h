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

// Text form for messages and tests: NULL, 42, 1.5, 'text'.
[[nodiscard]] QString sqlValueToText(const SqlValue &value);
