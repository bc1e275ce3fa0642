/*
 * Checks the rules behind the order details view, which are called as plain functions, with no
 * window, database or services. The offer of buttons combines the staff member, the terminal
 * configuration, the order's payment status and the inputs that say which callbacks exist and what
 * state the preparation ticket is in. The remaining tests cover the size of the content, the
 * reading of option ids from stored JSON text, and the amount of an order line.
 */
#include "ui/settlement/order_details_rules.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

Order orderWith(const QString &paymentStatus)
{
    Order order;
    order.clientUuid = u"o"_s;
    order.paymentStatus = paymentStatus;
    return order;
}

// The baseline in which nothing among the inputs holds a button back: callbacks present, order
// loaded, local preparation mode. A test switches off just what it is about, so a missing button
// can be traced to that one change.
OrderDetailsInputs everything()
{
    OrderDetailsInputs inputs;
    inputs.hasCheckout = true;
    inputs.hasPrintReceipt = true;
    inputs.hasPrintLabels = true;
    inputs.showSendToPreparation = true;
    inputs.loaded = true;
    inputs.preparationPrintMode = u"local"_s;
    return inputs;
}

} // namespace

TEST(OrderDetailsRules, WhoMayTakePayment)
{
    struct Case
    {
        std::optional<Json> staff;
        bool may;
    };
    // The role is decided first: a waiter is refused even with the flag true, a cashier or manager
    // accepted even with it false. For the other roles here the flag decides, and it refuses just
    // when it is a real boolean false, so an absent flag or the text "no" still permits. With no
    // staff member at all, payment is permitted.
    const Case cases[] = {
        {Json{{"role", "waiter"}, {"can_accept_payment", true}}, false},
        {Json{{"role", "cashier"}, {"can_accept_payment", false}}, true},
        {Json{{"role", "manager"}, {"can_accept_payment", false}}, true},
        {Json{{"role", "cook"}}, true},
        {Json{{"role", "cook"}, {"can_accept_payment", false}}, false},
        {Json{{"role", "driver"}, {"can_accept_payment", "no"}}, true},
        {std::nullopt, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OrderDetailsRules::mayTakePayment(c.staff), c.may) << (c.staff ? c.staff->dump() : "none");
}

TEST(OrderDetailsRules, TheButtonsFollowTheMemberTheOrderAndTheCallbacks)
{
    const Json cashier{{"role", "cashier"}};
    const Json waiter{{"role", "waiter"}};
    const Json config = Json::object();

    // An open order: checkout, never the receipt.
    OrderDetailsOffer open = OrderDetailsRules::offer(cashier, config, orderWith(u"unpaid"_s), everything());
    EXPECT_TRUE(open.checkout);
    EXPECT_FALSE(open.printNow);
    EXPECT_TRUE(open.printLabels);
    EXPECT_TRUE(open.sendToPreparation);
    // A paid order: the receipt, never checkout.
    OrderDetailsOffer paid = OrderDetailsRules::offer(cashier, config, orderWith(u"paid"_s), everything());
    EXPECT_FALSE(paid.checkout);
    EXPECT_TRUE(paid.printNow);

    // A waiter sees neither checkout, nor the receipt, nor the kitchen; labels follow the callback.
    for (const QString &status : {u"unpaid"_s, u"paid"_s}) {
        const OrderDetailsOffer offer = OrderDetailsRules::offer(waiter, config, orderWith(status), everything());
        EXPECT_FALSE(offer.checkout);
        EXPECT_FALSE(offer.printNow);
        EXPECT_FALSE(offer.sendToPreparation);
        EXPECT_TRUE(offer.printLabels);
    }

    // No callback, no button.
    OrderDetailsInputs none = everything();
    none.hasCheckout = none.hasPrintReceipt = none.hasPrintLabels = none.showSendToPreparation = false;
    for (const QString &status : {u"unpaid"_s, u"paid"_s}) {
        const OrderDetailsOffer offer = OrderDetailsRules::offer(cashier, config, orderWith(status), none);
        EXPECT_FALSE(offer.checkout || offer.printNow || offer.printLabels || offer.sendToPreparation);
    }
}

TEST(OrderDetailsRules, SendingToPreparationNeedsALocalModeAndNoTicketYet)
{
    const Json cashier{{"role", "cashier"}};
    struct Case
    {
        const char *name;
        Json config;
        QString mode;
        bool queued;
        bool loaded;
        bool offered;
    };
    // Every row has a cashier and an unpaid order, so the columns alone decide. The button needs
    // the local mode, a loaded order and no ticket queued. The configuration can withdraw it with
    // a boolean false; a value of the wrong type, such as "no" or a settings member equal to 3, is
    // ignored and leaves the button on.
    const Case cases[] = {
        {"local", Json::object(), u"local"_s, false, true, true},
        {"not loaded yet", Json::object(), u"local"_s, false, false, false},
        {"already queued", Json::object(), u"local"_s, true, true, false},
        {"auto", Json::object(), u"auto"_s, false, true, false},
        {"direct", Json::object(), u"direct"_s, false, true, false},
        {"agent", Json::object(), u"agent"_s, false, true, false},
        {"switched off", Json{{"settings", {{"show_send_to_kitchen", false}}}}, u"local"_s, false, true, false},
        {"switch not a bool", Json{{"settings", {{"show_send_to_kitchen", "no"}}}}, u"local"_s, false, true, true},
        {"settings not a map", Json{{"settings", 3}}, u"local"_s, false, true, true},
    };
    for (const Case &c : cases) {
        OrderDetailsInputs inputs = everything();
        inputs.preparationPrintMode = c.mode;
        inputs.preparationQueued = c.queued;
        inputs.loaded = c.loaded;
        EXPECT_EQ(OrderDetailsRules::offer(cashier, c.config, orderWith(u"unpaid"_s), inputs).sendToPreparation,
                  c.offered)
            << c.name;
    }
}

TEST(OrderDetailsRules, TheContentFitsTheScreen)
{
    // Below a screen width of 520 the content takes the width less 40, so 519 gives 479 and 400
    // gives 360. From 520 on it is fixed at 460, which makes it narrower at 520 than at 519. The
    // height is 460 on screens 768 and 700 high, and drops to 330 at 600.
    EXPECT_EQ(OrderDetailsRules::contentSize({500, 900}).width(), 460);
    EXPECT_EQ(OrderDetailsRules::contentSize({520, 900}).width(), 460);
    EXPECT_EQ(OrderDetailsRules::contentSize({519, 900}).width(), 479);
    EXPECT_EQ(OrderDetailsRules::contentSize({400, 900}).width(), 360);
    EXPECT_EQ(OrderDetailsRules::contentSize({1366, 768}).height(), 460);
    EXPECT_EQ(OrderDetailsRules::contentSize({1366, 700}).height(), 460);
    EXPECT_EQ(OrderDetailsRules::contentSize({1366, 600}).height(), 330);
}

TEST(OrderDetailsRules, OptionIdsAndLineAmounts)
{
    // Ids keep the order of their first appearance: the second 3 and the second 1 are dropped, 2.9
    // is cut to 2, and the text "x" is skipped.
    EXPECT_EQ(OrderDetailsRules::optionIds(u"[3,1,3,2.9,\"x\",1]"_s), (QList<qint64>{3, 1, 2}));
    EXPECT_TRUE(OrderDetailsRules::optionIds(u"{\"a\":1}"_s).isEmpty());
    EXPECT_TRUE(OrderDetailsRules::optionIds(u"[1"_s).isEmpty());
    // 1e300 is valid JSON but does not fit a qint64, and C++ leaves such a conversion undefined,
    // so the entry must be dropped before it is cast.
    EXPECT_TRUE(OrderDetailsRules::optionIds(u"[1e300]"_s).isEmpty());

    OrderItem item;
    item.quantity = 3;
    EXPECT_EQ(OrderDetailsRules::lineAmount(item), 0) << "no total and no unit price";
    // Without a line total the amount is quantity times unit price, 3 * 250 = 750. Once a total is
    // stored it wins, even when it differs from the product, as 700 does below.
    item.unitPriceCents = 250;
    EXPECT_EQ(OrderDetailsRules::lineAmount(item), 750);
    item.lineTotalCents = 700;
    EXPECT_EQ(OrderDetailsRules::lineAmount(item), 700);
}
