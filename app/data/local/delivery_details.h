#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Where an order goes and for whom, as two values: the delivery (method, person, phone, address)
// and the customer (record, phone, name, consent). The cart, the order input and the orders table
// name these fields alike. Each value's members are declared by its list below and nowhere else,
// and every copy by name walks the list: a field added to a list reaches every such copy, or stops
// the build where the other side has no field of that name. The stored cart, the back office's
// payloads and the pull have forms of their own.

// F(type, field), in declaration order.
#define ZANTO_DELIVERY_FIELDS(F)                    \
    F(std::optional<qint64>, deliveryMethodId)      \
    F(std::optional<QString>, deliveryMethodKey)    \
    F(std::optional<QString>, deliveryMethodName)   \
    F(std::optional<QString>, deliveryCustomerName) \
    F(std::optional<QString>, deliveryPhone)        \
    F(std::optional<QString>, deliveryAddress)

#define ZANTO_CUSTOMER_FIELDS(F)               \
    F(std::optional<qint64>, customerId)       \
    F(std::optional<QString>, customerPhone)   \
    F(std::optional<QString>, customerName)    \
    F(bool, marketingConsent)

#define ZANTO_DETAILS_MEMBER(type, field) type field{};
#define ZANTO_DETAILS_COPY(type, field) to.field = from.field;

// The delivery; a method set means the order is a delivery.
struct DeliveryFields final
{
    ZANTO_DELIVERY_FIELDS(ZANTO_DETAILS_MEMBER)

    // Every field, from an object that names them alike (this value, an order row) to another
    // (this value, an order row's companion).
    template<typename To, typename From>
    static void copy(To &to, const From &from)
    {
        ZANTO_DELIVERY_FIELDS(ZANTO_DETAILS_COPY)
    }

    bool operator==(const DeliveryFields &) const = default;
};

// The customer chosen for the order.
struct CustomerFields final
{
    ZANTO_CUSTOMER_FIELDS(ZANTO_DETAILS_MEMBER)

    template<typename To, typename From>
    static void copy(To &to, const From &from)
    {
        ZANTO_CUSTOMER_FIELDS(ZANTO_DETAILS_COPY)
    }

    bool operator==(const CustomerFields &) const = default;
};

#undef ZANTO_DETAILS_MEMBER
#undef ZANTO_DETAILS_COPY
