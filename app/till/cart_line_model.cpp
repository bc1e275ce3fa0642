/*
 * Converts a cart line to its stored JSON and back, and to the CartLine used for order creation.
 * toJson and fromJson share their member names, so a name changed in one must change in the other.
 * The line total is taken from CartLine by way of toCartLine, which keeps the price rule in one
 * place. Reading is strict about types: a number stored as text is refused, not converted.
 */
#include "cart_line_model.h"

#include "core/errors.h"
#include "core/outside_json.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Absent and null count alike, so a field written as null comes back unset. The pointer leads into
// json and must not outlive it.
const Json *present(const Json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return nullptr;
    return &*it;
}

// The JSON library's parser stores non-negative integers as unsigned, hence the second test:
// 9223372036854775807 passes, while 9223372036854775808 is refused because it would not fit a
// qint64. A float such as 2.0 is refused too.
bool isInt64(const Json &value)
{
    if (value.is_number_integer() && !value.is_number_unsigned())
        return true;
    return value.is_number_unsigned()
        && value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max());
}

std::optional<qint64> optionalInt(const Json &json, const char *key)
{
    const Json *value = present(json, key);
    if (!value)
        return std::nullopt;
    if (!isInt64(*value))
        outsideWrongType(kStoredCartSource, key, "an integer");
    return value->get<qint64>();
}

} // namespace

qint64 CartLineModel::lineTotalCents() const
{
    return toCartLine().lineTotalCents();
}

// Copying the whole object carries lineId along, so a screen's row keeps its key.
CartLineModel CartLineModel::copyWith(qint64 newQuantity) const
{
    CartLineModel copy = *this;
    copy.quantity = newQuantity;
    return copy;
}

// A new field has to be added here by hand, or lines differing only in it compare equal;
// CartState's own comparison relies on this one.
bool CartLineModel::operator==(const CartLineModel &other) const
{
    return itemId == other.itemId && name == other.name && unitPriceCents == other.unitPriceCents
        && menuId == other.menuId && quantity == other.quantity && weight == other.weight && unit == other.unit
        && optionIds == other.optionIds && optionLabels == other.optionLabels && comment == other.comment;
}

CartLine CartLineModel::toCartLine() const
{
    CartLine line;
    line.menuItemId = itemId;
    line.name = name;
    line.quantity = quantity;
    line.unitPriceCents = unitPriceCents;
    line.menuId = menuId;
    line.options = optionIds;
    line.weight = weight;
    line.unit = unit;
    line.comment = comment;
    return line;
}

Json CartLineModel::toJson() const
{
    Json json = Json::object();
    json["item_id"] = jsonOrNull(itemId);
    json["name"] = toStd(name);
    json["unit_price_cents"] = jsonOrNull(unitPriceCents);
    json["menu_id"] = jsonOrNull(menuId);
    json["quantity"] = quantity;
    // Unset weight, unit and comment are left out, not written as null.
    if (weight)
        json["weight"] = *weight;
    if (unit)
        json["unit"] = toStd(*unit);
    Json ids = Json::array();
    for (qint64 id : optionIds)
        ids.push_back(id);
    json["option_ids"] = std::move(ids);
    Json labels = Json::array();
    for (const QString &label : optionLabels)
        labels.push_back(toStd(label));
    json["option_labels"] = std::move(labels);
    if (comment)
        json["comment"] = toStd(*comment);
    return json;
}

CartLineModel CartLineModel::fromJson(const Json &json)
{
    if (!json.is_object())
        throw InvalidDataError(QString::fromUtf8(kStoredCartSource) + u": a line is not an object."_s);
    CartLineModel line;
    line.itemId = optionalInt(json, "item_id");
    line.name = outsideText(json, "name", kStoredCartSource).value_or(QString());
    line.unitPriceCents = optionalInt(json, "unit_price_cents");
    line.menuId = optionalInt(json, "menu_id");
    // Only a missing or null quantity becomes 1; a stored 0 stays 0.
    line.quantity = optionalInt(json, "quantity").value_or(1);
    if (const Json *weight = present(json, "weight")) {
        // Whole numbers are accepted as well: a weight of 2 is read as 2.0.
        if (!weight->is_number())
            outsideWrongType(kStoredCartSource, "weight", "a number");
        line.weight = weight->get<double>();
    }
    line.unit = outsideText(json, "unit", kStoredCartSource);
    if (const Json *ids = present(json, "option_ids")) {
        if (!ids->is_array())
            outsideWrongType(kStoredCartSource, "option_ids", "a list");
        for (const Json &id : *ids) {
            // present() looked at the list only, so a null among the ids is refused here, and with
            // it the whole line.
            if (!isInt64(id))
                outsideWrongType(kStoredCartSource, "option_ids", "a list of integers");
            line.optionIds.append(id.get<qint64>());
        }
    }
    if (const Json *labels = present(json, "option_labels")) {
        if (!labels->is_array())
            outsideWrongType(kStoredCartSource, "option_labels", "a list");
        for (const Json &label : *labels) {
            if (!label.is_string())
                outsideWrongType(kStoredCartSource, "option_labels", "a list of texts");
            line.optionLabels.append(fromStd(label.get<std::string>()));
        }
    }
    line.comment = outsideText(json, "comment", kStoredCartSource);
    return line;
}
