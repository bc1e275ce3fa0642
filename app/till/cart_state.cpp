#include "cart_state.h"

qint64 CartState::totalCents() const
{
    qint64 total = 0;
    for (const CartLineModel &line : lines)
        total += line.lineTotalCents();
    return total;
}

bool CartState::hasCustomer() const
{
    return (customerPhone && !customerPhone->isEmpty()) || customerId.has_value();
}

qint64 CartState::itemCount() const
{
    qint64 count = 0;
    for (const CartLineModel &line : lines)
        count += line.quantity;
    return count;
}

CartState CartState::copyWith(const Changes &changes) const
{
    CartState next;
    next.lines = changes.lines.value_or(lines);
    next.tableId = changes.tableId.applyTo(tableId);
    next.categoryId = changes.categoryId.applyTo(categoryId);
    next.menuId = changes.menuId.applyTo(menuId);
    next.deliveryMethodId = changes.deliveryMethodId.applyTo(deliveryMethodId);
    next.deliveryMethodKey = changes.deliveryMethodKey.applyTo(deliveryMethodKey);
    next.deliveryMethodName = changes.deliveryMethodName.applyTo(deliveryMethodName);
    next.deliveryCustomerName = changes.deliveryCustomerName.applyTo(deliveryCustomerName);
    next.deliveryPhone = changes.deliveryPhone.applyTo(deliveryPhone);
    next.deliveryAddress = changes.deliveryAddress.applyTo(deliveryAddress);
    next.customerId = changes.customerId.applyTo(customerId);
    next.customerPhone = changes.customerPhone.applyTo(customerPhone);
    next.customerName = changes.customerName.applyTo(customerName);
    next.marketingConsent = changes.marketingConsent.applyTo(marketingConsent).value_or(false);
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
    document["scheduled_at"] =
        scheduledAt ? Json(toStd(scheduledAt->toUTC().toString(Qt::ISODateWithMs))) : Json(nullptr);
    Json delivery = Json::object();
    delivery["method_id"] = jsonOrNull(deliveryMethodId);
    delivery["method_key"] = jsonOrNull(deliveryMethodKey);
    delivery["method_name"] = jsonOrNull(deliveryMethodName);
    delivery["customer_name"] = jsonOrNull(deliveryCustomerName);
    delivery["phone"] = jsonOrNull(deliveryPhone);
    delivery["address"] = jsonOrNull(deliveryAddress);
    document["delivery"] = std::move(delivery);
    Json customer = Json::object();
    customer["id"] = jsonOrNull(customerId);
    customer["phone"] = jsonOrNull(customerPhone);
    customer["name"] = jsonOrNull(customerName);
    customer["marketing_consent"] = marketingConsent;
    document["customer"] = std::move(customer);
    return document;
}
