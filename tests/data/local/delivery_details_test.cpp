#include "data/local/delivery_details.h"

#include "support/orders_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

DeliveryDetails everyField()
{
    DeliveryDetails details;
    details.deliveryMethodId = 3;
    details.deliveryMethodKey = u"bike"_s;
    details.deliveryMethodName = u"Livreur"_s;
    details.deliveryCustomerName = u"Nadia"_s;
    details.deliveryPhone = u"0612345678"_s;
    details.deliveryAddress = u"12 rue de Fès"_s;
    details.customerId = 9;
    details.customerPhone = u"0698765432"_s;
    details.customerName = u"Nadia B."_s;
    details.marketingConsent = true;
    return details;
}

DeliveryDetails detailsOf(const Order &order)
{
    DeliveryDetails details;
    DeliveryDetails::copy(details, order);
    return details;
}

} // namespace

// Each field belongs to the delivery or to the customer, never to both or neither: a table drops
// the one, taking the customer off drops the other.
TEST(DeliveryDetails, EveryFieldIsTheDeliverysOrTheCustomers)
{
    const DeliveryDetails full = everyField();

    DeliveryDetails customer;
    customer.customerId = 9;
    customer.customerPhone = u"0698765432"_s;
    customer.customerName = u"Nadia B."_s;
    customer.marketingConsent = true;
    EXPECT_EQ(full.withoutDelivery(), customer);

    DeliveryDetails delivery = full;
    delivery.customerId.reset();
    delivery.customerPhone.reset();
    delivery.customerName.reset();
    delivery.marketingConsent = false;
    EXPECT_EQ(full.withoutCustomer(), delivery);

    EXPECT_EQ(full.withoutDelivery().withoutCustomer(), DeliveryDetails());
}

// The orders table keeps every field of a new order, and a split carries them to the new order.
TEST(DeliveryDetails, AnOrderAndItsSplitKeepEveryField)
{
    OrdersFixture f;
    OrderInput input;
    input.items = {cartLine(1, u"Tajine"_s, 2, 450)};
    input.preparationPrintMode = u"local"_s;
    input.details = everyField();
    const QString source = await(f.orders.createOrder(input));
    EXPECT_EQ(detailsOf(f.order(source)), everyField());

    const QString target =
        await(f.orders.splitOrder(source, {cartLine(1, u"Tajine"_s, 1, 450)}, std::nullopt, u"local"_s));
    EXPECT_EQ(detailsOf(f.order(target)), everyField());
}
