#include "data/local/delivery_details.h"

#include "support/detail_fields.h"
#include "support/orders_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace Qt::StringLiterals;

namespace {

DeliveryFields deliveryOf(const Order &order)
{
    DeliveryFields fields;
    DeliveryFields::copy(fields, order);
    return fields;
}

CustomerFields customerOf(const Order &order)
{
    CustomerFields fields;
    CustomerFields::copy(fields, order);
    return fields;
}

// deliveryMethodId -> "delivery_method_id"
std::string payloadKey(const char *field)
{
    std::string key;
    for (const char *c = field; *c; ++c) {
        if (*c >= 'A' && *c <= 'Z') {
            key += '_';
            key += char(*c - 'A' + 'a');
        } else {
            key += *c;
        }
    }
    return key;
}

Json asJson(const std::optional<qint64> &value) { return jsonOrNull(value); }
Json asJson(const std::optional<QString> &value) { return jsonOrNull(value); }
Json asJson(bool value) { return value; }

// A new order whose delivery and customer have every field set.
QString createFullOrder(OrdersFixture &f)
{
    OrderInput input;
    input.items = {cartLine(1, u"Tajine"_s, 2, 450)};
    input.preparationPrintMode = u"local"_s;
    input.delivery = everyDeliveryField();
    input.customer = everyCustomerField();
    return await(f.orders.createOrder(input));
}

} // namespace

// The orders table keeps every field of a new order, and a split carries them to the new order.
TEST(DeliveryDetails, AnOrderAndItsSplitKeepEveryField)
{
    OrdersFixture f;
    const QString source = createFullOrder(f);
    EXPECT_TRUE(sameFields(deliveryOf(f.order(source)), everyDeliveryField()));
    EXPECT_TRUE(sameFields(customerOf(f.order(source)), everyCustomerField()));

    const QString target =
        await(f.orders.splitOrder(source, {cartLine(1, u"Tajine"_s, 1, 450)}, std::nullopt, u"local"_s));
    EXPECT_TRUE(sameFields(deliveryOf(f.order(target)), everyDeliveryField()));
    EXPECT_TRUE(sameFields(customerOf(f.order(target)), everyCustomerField()));
}

// The back office learns every field of a new order under its own name, but for the two the
// terminal keeps to itself: the customer record's id and the delivery method's shown name.
TEST(DeliveryDetails, TheNewOrdersOperationSendsEveryFieldButTheTerminalsOwn)
{
    OrdersFixture f;
    createFullOrder(f);
    const std::vector<OutboxData> operations = f.operations();
    ASSERT_EQ(operations.size(), 1u);
    const Json payload = Json::parse(toStd(operations.front().payloadJson));

    const std::set<std::string> keptOnTheTerminal = {"customerId", "deliveryMethodName"};
    const auto expectSent = [&](const char *field, const Json &value) {
        const std::string key = payloadKey(field);
        if (keptOnTheTerminal.count(field)) {
            EXPECT_FALSE(payload.contains(key)) << key;
            return;
        }
        ASSERT_TRUE(payload.contains(key)) << key;
        EXPECT_EQ(payload[key], value) << key;
    };
    const DeliveryFields delivery = everyDeliveryField();
    const CustomerFields customer = everyCustomerField();
#define ZANTO_EXPECT_DELIVERY_SENT(type, field) expectSent(#field, asJson(delivery.field));
#define ZANTO_EXPECT_CUSTOMER_SENT(type, field) expectSent(#field, asJson(customer.field));
    ZANTO_DELIVERY_FIELDS(ZANTO_EXPECT_DELIVERY_SENT)
    ZANTO_CUSTOMER_FIELDS(ZANTO_EXPECT_CUSTOMER_SENT)
#undef ZANTO_EXPECT_DELIVERY_SENT
#undef ZANTO_EXPECT_CUSTOMER_SENT
}
