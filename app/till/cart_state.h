#pragma once

#include "cart_line_model.h"
#include "core/json.h"
#include "data/local/delivery_details.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One field of CartState::copyWith: left out it keeps the field, given a value it replaces it,
// given std::nullopt it clears it.
template<typename T>
class CartField final
{
public:
    CartField() = default;
    CartField(std::nullopt_t) : _given(true) {}
    CartField(T value) : _given(true), _value(std::move(value)) {}
    CartField(std::optional<T> value) : _given(true), _value(std::move(value)) {}

    [[nodiscard]] std::optional<T> applyTo(const std::optional<T> &current) const
    {
        return _given ? _value : current;
    }

private:
    bool _given = false;
    std::optional<T> _value;
};

// The terminal's one cart at one moment: lines, destination (table, delivery or neither for
// take-away), customer and schedule. Immutable; every change gives a new state.
class CartState final
{
public:
    QList<CartLineModel> lines;
    std::optional<qint64> tableId;
    std::optional<qint64> categoryId;
    std::optional<qint64> menuId;
    DeliveryFields delivery;
    CustomerFields customer;
    std::optional<QDateTime> scheduledAt;

    [[nodiscard]] bool isEmpty() const { return lines.isEmpty(); }
    [[nodiscard]] qint64 totalCents() const;
    // A phone or a customer record counts; a name alone does not.
    [[nodiscard]] bool hasCustomer() const;
    [[nodiscard]] qint64 itemCount() const;

    struct Changes
    {
        std::optional<QList<CartLineModel>> lines{};
        CartField<qint64> tableId{};
        CartField<qint64> categoryId{};
        CartField<qint64> menuId{};
        std::optional<DeliveryFields> delivery{}; // given, replaces the whole
        std::optional<CustomerFields> customer{}; // likewise
        CartField<QDateTime> scheduledAt{};
    };
    [[nodiscard]] CartState copyWith(const Changes &changes) const;

    // The stored cart ("active_cart"), written and read here only. The document has "lines",
    // "table_id", "category_id", "menu_id", "scheduled_at", "delivery" and "customer", always all
    // present, in that order. A till upgraded with an order under way reads what the version before
    // stored, so the form does not change.
    [[nodiscard]] Json toDocument() const;
    [[nodiscard]] QString toStoredText() const;
    // The stored text as a cart, its schedule as stored (whether it is still ahead is the caller's
    // business). Ids are read leniently (7 and "7" give 7; anything else gives none); any other
    // member of the wrong type throws InvalidDataError, as does text that is not a JSON object.
    [[nodiscard]] static CartState fromStoredText(const QString &text);

    bool operator==(const CartState &) const = default;
};
