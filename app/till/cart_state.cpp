#include "cart_state.h"

#include "core/errors.h"
#include "core/outside_json.h"

using namespace Qt::StringLiterals;

namespace {

// A missing or null section reads as an object with no members, so callers need no branch for it.
// The reference leads into document or to the shared static, so document must outlive it.
const Json &objectOrEmpty(const Json &document, const char *key)
{
    static const Json empty = Json::object();
    const auto it = document.find(key);
    if (it == document.end() || it->is_null())
        return empty;
    if (!it->is_object())
        outsideWrongType(kStoredCartSource, key, "an object");
    return *it;
}

// The value's text form read as a decimal integer: 7 and "7" give 7; anything else gives none.
std::optional<qint64> lenientId(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    QString text;
    if (it->is_string())
        text = fromStd(it->get<std::string>());
    else if (it->is_number_integer())
        text = fromStd(it->dump());
    else
        return std::nullopt;
    bool ok = false;
    // Spaces around the digits are allowed. "7.5", an empty text and a number beyond the qint64
    // range all leave ok false and give none.
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// An unreadable schedule leaves the cart without one and does not cost the staff the whole cart.
// The stored form ends in Z, so the time comes back in UTC, as the same instant.
std::optional<QDateTime> readSchedule(const Json &document)
{
    const auto it = document.find("scheduled_at");
    if (it == document.end() || it->is_null())
        return std::nullopt;
    const QString text = it->is_string() ? fromStd(it->get<std::string>()) : fromStd(it->dump());
    QDateTime when = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!when.isValid())
        return std::nullopt;
    return when;
}

} // namespace

// Each line is rounded to whole cents before it is added: two weighed lines at 21 cents and weight
// 0.5 give 11 + 11 = 22, not 21.
qint64 CartState::totalCents() const
{
    qint64 total = 0;
    for (const CartLineModel &line : lines)
        total += line.lineTotalCents();
    return total;
}

bool CartState::hasCustomer() const
{
    return (customer.customerPhone && !customer.customerPhone->isEmpty()) || customer.customerId.has_value();
}

// A weighed line adds its quantity, not its weight.
qint64 CartState::itemCount() const
{
    qint64 count = 0;
    for (const CartLineModel &line : lines)
        count += line.quantity;
    return count;
}

// Fields read with value_or can be kept or replaced but not cleared, so emptying the cart takes an
// empty list, whereas std::nullopt for tableId clears the table. The copy is built from a default
// state, so a new member needs a line here or every copy loses it.
CartState CartState::copyWith(const Changes &changes) const
{
    CartState next;
    next.lines = changes.lines.value_or(lines);
    next.tableId = changes.tableId.applyTo(tableId);
    next.categoryId = changes.categoryId.applyTo(categoryId);
    next.menuId = changes.menuId.applyTo(menuId);
    next.delivery = changes.delivery.value_or(delivery);
    next.customer = changes.customer.value_or(customer);
    next.scheduledAt = changes.scheduledAt.applyTo(scheduledAt);
    return next;
}

Json CartState::toDocument() const
{
    Json document = Json::object();
    Json lineArray = Json::array();
    for (const CartLineModel &line : lines)
        lineArray.push_back(line.toJson());
    document["lines"] = std::move(lineArray);
    document["table_id"] = jsonOrNull(tableId);
    document["category_id"] = jsonOrNull(categoryId);
    document["menu_id"] = jsonOrNull(menuId);
    // Written in UTC so the text means one instant in any time zone: 12:00 at UTC+2 is stored as
    // 10:00:00.000Z.
    document["scheduled_at"] =
        scheduledAt ? Json(toStd(scheduledAt->toUTC().toString(Qt::ISODateWithMs))) : Json(nullptr);
    Json deliveryObject = Json::object();
    deliveryObject["method_id"] = jsonOrNull(delivery.deliveryMethodId);
    deliveryObject["method_key"] = jsonOrNull(delivery.deliveryMethodKey);
    deliveryObject["method_name"] = jsonOrNull(delivery.deliveryMethodName);
    deliveryObject["customer_name"] = jsonOrNull(delivery.deliveryCustomerName);
    deliveryObject["phone"] = jsonOrNull(delivery.deliveryPhone);
    deliveryObject["address"] = jsonOrNull(delivery.deliveryAddress);
    document["delivery"] = std::move(deliveryObject);
    Json customerObject = Json::object();
    customerObject["id"] = jsonOrNull(customer.customerId);
    customerObject["phone"] = jsonOrNull(customer.customerPhone);
    customerObject["name"] = jsonOrNull(customer.customerName);
    customerObject["marketing_consent"] = customer.marketingConsent;
    document["customer"] = std::move(customerObject);
    return document;
}

QString CartState::toStoredText() const
{
    return fromStd(toDocument().dump());
}

CartState CartState::fromStoredText(const QString &text)
{
    // Discarded (so not an object) when the text is not JSON or nests too deep.
    const Json document = parseOutsideJson(text);
    if (!document.is_object())
        throw InvalidDataError(QString::fromUtf8(kStoredCartSource) + u": not a JSON object."_s);

    CartState state;
    const auto lines = document.find("lines");
    if (lines != document.end() && !lines->is_null()) {
        if (!lines->is_array())
            outsideWrongType(kStoredCartSource, "lines", "a list");
        // One bad line throws and no partly read cart gets out. The lines arrive with lineId 0,
        // since that number is not stored.
        for (const Json &line : *lines)
            state.lines.append(CartLineModel::fromJson(line));
    }
    const Json &delivery = objectOrEmpty(document, "delivery");
    const Json &customer = objectOrEmpty(document, "customer");

    state.tableId = lenientId(document, "table_id");
    state.categoryId = lenientId(document, "category_id");
    state.menuId = lenientId(document, "menu_id");

    state.delivery.deliveryMethodId = lenientId(delivery, "method_id");
    state.customer.customerId = lenientId(customer, "id");
    state.delivery.deliveryMethodKey = outsideText(delivery, "method_key", kStoredCartSource);
    state.delivery.deliveryMethodName = outsideText(delivery, "method_name", kStoredCartSource);
    state.delivery.deliveryCustomerName = outsideText(delivery, "customer_name", kStoredCartSource);
    state.delivery.deliveryPhone = outsideText(delivery, "phone", kStoredCartSource);
    state.delivery.deliveryAddress = outsideText(delivery, "address", kStoredCartSource);
    state.customer.customerPhone = outsideText(customer, "phone", kStoredCartSource);
    state.customer.customerName = outsideText(customer, "name", kStoredCartSource);
    state.customer.marketingConsent = outsideFlag(customer, "marketing_consent", false, kStoredCartSource);
    state.scheduledAt = readSchedule(document);
    return state;
}
