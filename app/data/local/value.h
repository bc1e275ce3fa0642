#pragma once

#include <QString>

#include <optional>
#include <type_traits>
#include <utility>

// One field of a companion: absent (not written), present with a value (which may be null for a
// nullable column), or an SQL expression written by our own code (never built from outside data),
// such as "prep_print_count + 1".
template<typename T>
class Value
{
public:
    Value() = default;
    template<typename U>
        requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::decay_t<U>, Value>)
    Value(U &&value) : _value(std::in_place, std::forward<U>(value))  // NOLINT: implicit on purpose
    {
    }

    [[nodiscard]] static Value absent() { return {}; }
    [[nodiscard]] static Value sql(QString expression)
    {
        Value result;
        result._expression = std::move(expression);
        return result;
    }

    [[nodiscard]] bool present() const { return _value.has_value() || !_expression.isNull(); }
    [[nodiscard]] bool isExpression() const { return !_expression.isNull(); }
    [[nodiscard]] const QString &expression() const { return _expression; }
    // The plain value; only meaningful when present() and not isExpression().
    [[nodiscard]] const T &operator*() const { return *_value; }
    [[nodiscard]] const T *operator->() const { return &*_value; }

    bool operator==(const Value &) const = default;

private:
    std::optional<T> _value;
    QString _expression;
};
