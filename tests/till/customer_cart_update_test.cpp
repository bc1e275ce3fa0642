/*
 * Runs customer and delivery answers through CustomerCartUpdate against a real CartController and
 * reads the outcome from cart.state(). Each call takes the cart, a CartState to compare with and
 * the answer given. The steps share one cart and build on each other, so their order matters.
 */
#include "providers.h"
#include "support/shell_fixture.h"
#include "support/wait_until.h"
#include "till/cart_controller.h"
#include "till/customer_cart_update.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The container's own cart, over a database of the test's own.
struct CartFixture : ShellFixture
{
    // Initialized after the ShellFixture base is constructed, so each CartFixture makes its
    // container on a finished base.
    ServiceContainer &services = makeServices();
};

} // namespace

TEST(CustomerCartUpdate, AnswersWrittenIntoTheCart)
{
    CartFixture f;
    CartController &cart = f.services.cart();
    // The selections below start from a cart that has finished restoring.
    ASSERT_TRUE(waitUntil([&] { return cart.isRestored(); }));
    cart.selectDelivery(3, u"home"_s, u"Livraison"_s, u"Old"_s, u"0600000000"_s, u"Old street"_s);
    cart.selectCustomer(70, u"212611111111"_s, u"Karim"_s, true);
    cart.selectScheduledAt(QDateTime::currentDateTimeUtc().addDays(1));
    const CartState opening = cart.state();

    // A customer with an address also rewrites the delivery and drops the schedule.
    CustomerSelection chosen{std::nullopt, u"212622222222"_s, u"Nora"_s, u"New street"_s, false, false};
    CustomerCartUpdate::applyCustomer(cart, opening, chosen);
    EXPECT_EQ(cart.state().customer.customerPhone, u"212622222222"_s);
    EXPECT_EQ(cart.state().delivery.deliveryAddress, u"New street"_s);
    EXPECT_EQ(cart.state().delivery.deliveryPhone, u"212622222222"_s);
    EXPECT_FALSE(cart.state().scheduledAt);

    // A delivery for another number never keeps the earlier customer's id; the same number does.
    const CartState before = cart.state();
    cart.selectCustomer(70, u"212611111111"_s, u"Karim"_s, false);
    const CartState karim = cart.state();
    DeliverySelection other{3, u"home"_s, u"Livraison"_s, u"Nora"_s, u"0622222222"_s, u"Rue"_s, std::nullopt, false};
    // 0622222222 is not Karim's number, so id 70 must go.
    CustomerCartUpdate::applyDelivery(cart, karim, other);
    EXPECT_FALSE(cart.state().customer.customerId);
    DeliverySelection same{3, u"home"_s, u"Livraison"_s, u"Karim"_s, u"0611111111"_s, u"Rue"_s, std::nullopt, true};
    // 0611111111 and 212611111111 count as the same number, the leading 0 standing for the 212
    // prefix. The call before has already cleared the cart's id, so the 70 comes back from the
    // karim snapshot. Consent was false there and turns true from the answer.
    CustomerCartUpdate::applyDelivery(cart, karim, same);
    EXPECT_EQ(cart.state().customer.customerId, 70);
    EXPECT_TRUE(cart.state().customer.marketingConsent);
    // A blank phone leaves the customer alone.
    DeliverySelection blank{2, u"pickup"_s, u"Retrait"_s, u""_s, u""_s, u""_s, std::nullopt, false};
    CustomerCartUpdate::applyDelivery(cart, cart.state(), blank);
    EXPECT_EQ(cart.state().customer.customerId, 70);
    (void)before;

    CustomerCartUpdate::applyCustomer(cart, cart.state(), CustomerSelection::removal());
    EXPECT_FALSE(cart.state().customer.customerId);
    EXPECT_FALSE(cart.state().customer.customerPhone);
    EXPECT_FALSE(cart.state().customer.marketingConsent);
    // The pickup method was written by the blank-phone step above, so that answer changed the
    // delivery without touching the customer, and removing the customer does not undo it.
    EXPECT_EQ(cart.state().delivery.deliveryMethodKey, u"pickup"_s) << "the delivery stays";
}
