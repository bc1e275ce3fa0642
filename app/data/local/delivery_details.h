#pragma once

#include <QString>

#include <optional>

// Where an order goes and for whom: the delivery (method, person, phone, address) and the customer
// (record, phone, name, consent). The cart, the order input and the orders table name these fields
// alike, so the two copies below serve every one of them; a new field is declared here and added to
// one of them. The stored cart, the back office's payloads and the pull have forms of their own.
struct DeliveryDetails final
{
    std::optional<qint64> deliveryMethodId; // set means the order is a delivery
    std::optional<QString> deliveryMethodKey;
    std::optional<QString> deliveryMethodName;
    std::optional<QString> deliveryCustomerName;
    std::optional<QString> deliveryPhone;
    std::optional<QString> deliveryAddress;
    std::optional<qint64> customerId;
    std::optional<QString> customerPhone;
    std::optional<QString> customerName;
    bool marketingConsent = false;

    // The six delivery fields from any object that names them alike (this value, an order row) to
    // another (this value, an order row's companion). The pull writes these alone.
    template<typename To, typename From>
    static void copyDelivery(To &to, const From &from)
    {
        to.deliveryMethodId = from.deliveryMethodId;
        to.deliveryMethodKey = from.deliveryMethodKey;
        to.deliveryMethodName = from.deliveryMethodName;
        to.deliveryCustomerName = from.deliveryCustomerName;
        to.deliveryPhone = from.deliveryPhone;
        to.deliveryAddress = from.deliveryAddress;
    }

    // The four customer fields, likewise.
    template<typename To, typename From>
    static void copyCustomer(To &to, const From &from)
    {
        to.customerId = from.customerId;
        to.customerPhone = from.customerPhone;
        to.customerName = from.customerName;
        to.marketingConsent = from.marketingConsent;
    }

    template<typename To, typename From>
    static void copy(To &to, const From &from)
    {
        copyDelivery(to, from);
        copyCustomer(to, from);
    }

    // The customer alone: a table or take-away was chosen.
    [[nodiscard]] DeliveryDetails withoutDelivery() const
    {
        DeliveryDetails kept;
        copyCustomer(kept, *this);
        return kept;
    }

    // The delivery alone: the customer was taken off.
    [[nodiscard]] DeliveryDetails withoutCustomer() const
    {
        DeliveryDetails kept;
        copyDelivery(kept, *this);
        return kept;
    }

    bool operator==(const DeliveryDetails &) const = default;
};
