#pragma once

#include "core/json.h"
#include "data/local/cart_line.h"

#include <QList>
#include <QString>

#include <optional>

// How a failure to read the stored cart names what it was reading.
inline constexpr const char *kStoredCartSource = "Stored cart";

// One line of the cart as the screens show it: an item counted by the unit, or weighed (a weight
// set). Immutable; the JSON form is what the persisted cart stores.
class CartLineModel final
{
public:
    std::optional<qint64> itemId;
    QString name;
    std::optional<qint64> unitPriceCents;
    std::optional<qint64> menuId;
    qint64 quantity = 1;
    std::optional<double> weight;
    std::optional<QString> unit;
    QList<qint64> optionIds;
    QStringList optionLabels;
    std::optional<QString> comment;
    // Which line of the cart this is, for the life of the process: given by the cart as the line
    // joins it (0 before), kept through quantity changes, never stored. Screens key their rows by
    // it. It is not part of what the line is: lines equal in every other field compare equal.
    quint64 lineId = 0;

    [[nodiscard]] bool isWeighed() const { return weight.has_value(); }

    // Unit price (none counts as 0) times the quantity; for a weighed line times the weight,
    // rounded half away from zero, the quantity playing no part.
    [[nodiscard]] qint64 lineTotalCents() const;

    // A copy with another quantity; every other field stays.
    [[nodiscard]] CartLineModel copyWith(qint64 newQuantity) const;

    // The order-creation input, field for field; the option labels are not carried.
    [[nodiscard]] CartLine toCartLine() const;

    // Members in a fixed order: "item_id", "name", "unit_price_cents", "menu_id", "quantity",
    // "weight" and "unit" when set, "option_ids", "option_labels", "comment" when set.
    [[nodiscard]] Json toJson() const;
    // Throws InvalidDataError when a member has another type than the one written by toJson.
    [[nodiscard]] static CartLineModel fromJson(const Json &json);

    bool operator==(const CartLineModel &other) const;
};
