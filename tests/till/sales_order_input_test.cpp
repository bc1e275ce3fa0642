/*
 * Turns hand-built carts into the input an order is created from, without a database or services.
 * Open orders are read for what they take from the cart, from its delivery details and from its
 * lines, and for the payment fields that stay empty. Paid orders are read for how the payment's
 * fields and the receipt switch come through.
 */
#include "till/sales_order_input.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Sets only what these tests need; a line built with no menu is one the menu lookup has to pass
// over.
CartLineModel line(qint64 item, std::optional<qint64> menu, qint64 price = 500)
{
    CartLineModel model;
    model.itemId = item;
    model.name = u"Article %1"_s.arg(item);
    model.unitPriceCents = price;
    model.menuId = menu;
    return model;
}

} // namespace

TEST(SalesOrderInput, MenuComesFromTheCartElseTheFirstLineThatHasOne)
{
    CartState cart;
    cart.lines = {line(1, std::nullopt), line(2, 3), line(3, 8)};
    EXPECT_EQ(SalesOrderInput::menuIdFor(cart), 3);
    // The cart's own menu wins although its lines still name 3 and 8.
    cart.menuId = 9;
    EXPECT_EQ(SalesOrderInput::menuIdFor(cart), 9);
    cart.menuId.reset();
    cart.lines = {line(1, std::nullopt)};
    // With no menu anywhere the result stays empty rather than becoming 0.
    EXPECT_EQ(SalesOrderInput::menuIdFor(cart), std::nullopt);
}

TEST(SalesOrderInput, OpenOrderCarriesTheCartAndNoPayment)
{
    CartState cart;
    CartLineModel weighed = line(4, 2, 9000);
    weighed.weight = 0.75;
    weighed.unit = u"kg"_s;
    // The same option chosen twice must arrive twice; removing duplicates would lose one of them.
    weighed.optionIds = {7, 7};
    weighed.optionLabels = {u"Grillé"_s, u"Grillé"_s};
    weighed.comment = u"bien cuit"_s;
    cart.lines = {weighed, line(5, std::nullopt)};
    cart.delivery.deliveryMethodId = 2;
    cart.delivery.deliveryMethodKey = u"own"_s;
    cart.delivery.deliveryMethodName = u"Livreur"_s;
    cart.delivery.deliveryCustomerName = u"Youssef"_s;
    cart.delivery.deliveryPhone = u"212611111111"_s;
    cart.delivery.deliveryAddress = u"12 rue des Fleurs"_s;
    cart.customer.marketingConsent = true;

    const OrderInput input = SalesOrderInput::openOrder(cart, u"direct"_s, 7, true);
    ASSERT_EQ(input.items.size(), 2u);
    EXPECT_EQ(input.items[0].menuItemId, 4);
    EXPECT_EQ(input.items[0].weight, 0.75);
    EXPECT_EQ(input.items[0].unit, u"kg"_s);
    EXPECT_EQ(input.items[0].options, (QList<qint64>{7, 7}));
    EXPECT_EQ(input.items[0].comment, u"bien cuit"_s);
    EXPECT_EQ(input.items[1].menuItemId, 5);
    // No customer of its own: the delivery's name and phone stand in.
    EXPECT_EQ(input.customer.customerName, u"Youssef"_s);
    EXPECT_EQ(input.customer.customerPhone, u"212611111111"_s);
    EXPECT_EQ(input.delivery.deliveryAddress, u"12 rue des Fleurs"_s);
    EXPECT_EQ(input.delivery.deliveryMethodKey, u"own"_s);
    // Consent is still read from the cart's customer, even while the name and phone come from the
    // delivery.
    EXPECT_TRUE(input.customer.marketingConsent);
    // Taken from the weighed line, as the cart names no menu itself.
    EXPECT_EQ(input.menuId, 2);
    EXPECT_EQ(input.paymentStatus, u"unpaid"_s);
    EXPECT_EQ(input.preparationPrintMode, u"direct"_s);
    EXPECT_EQ(input.serviceMode, u"dine_in"_s);
    EXPECT_EQ(input.waiterId, 7);
    EXPECT_EQ(input.paymentMethod, std::nullopt);
    // The amounts are plain zeros while the payment method is empty, so zero alone does not tell
    // how an order was paid.
    EXPECT_EQ(input.cashCents, 0);
    EXPECT_EQ(input.cardCents, 0);
    EXPECT_EQ(input.receiptPrintMode, std::nullopt);

    cart.tableId = 4;
    // Once the customer has a name, it takes precedence over the delivery's "Youssef", which is
    // still set.
    cart.customer.customerName = u"Salma"_s;
    const OrderInput atTable = SalesOrderInput::openOrder(cart, u"local"_s, std::nullopt, true);
    EXPECT_EQ(atTable.serviceMode, std::nullopt); // only an order without a table is marked
    EXPECT_EQ(atTable.customer.customerName, u"Salma"_s);
    EXPECT_EQ(atTable.tableId, 4);
    // No table here either, but the flag is false: the dine_in mark needs both the flag and the
    // missing table.
    EXPECT_EQ(SalesOrderInput::openOrder(CartState{}, u"local"_s, 1, false).serviceMode, std::nullopt);
}

TEST(SalesOrderInput, PaidOrderPassesForeignAndMixedFieldsThrough)
{
    CartState cart;
    cart.lines = {line(1, 1)};
    const OrderInput foreign = SalesOrderInput::paidOrder(
        cart, u"local"_s, 3, false, PaymentOutcome{PaymentMethod::cash, 500, 0, u"EUR"_s, 1.0, 10.0},
        u"direct"_s, true);
    EXPECT_EQ(foreign.paymentStatus, u"paid"_s);
    EXPECT_EQ(foreign.paymentMethod, u"cash"_s);
    EXPECT_EQ(foreign.paidCurrency, u"EUR"_s);
    EXPECT_EQ(foreign.paidAmount, 1.0);
    EXPECT_EQ(foreign.exchangeRate, 10.0);
    EXPECT_EQ(foreign.receiptPrintMode, u"direct"_s);

    // The three foreign currency fields are left empty and must stay empty, not turn into zero.
    // The mode "agent" is passed in, yet the false switch after it overrides it.
    const OrderInput mixed = SalesOrderInput::paidOrder(
        cart, u"local"_s, 3, false, PaymentOutcome{PaymentMethod::mixed, 200, 300, {}, {}, {}}, u"agent"_s, false);
    EXPECT_EQ(mixed.paymentMethod, u"mixed"_s);
    EXPECT_EQ(mixed.cashCents, 200);
    EXPECT_EQ(mixed.cardCents, 300);
    EXPECT_EQ(mixed.paidCurrency, std::nullopt);
    EXPECT_EQ(mixed.paidAmount, std::nullopt);
    EXPECT_EQ(mixed.exchangeRate, std::nullopt);
    EXPECT_EQ(mixed.receiptPrintMode, u"none"_s); // receipts switched off
}
