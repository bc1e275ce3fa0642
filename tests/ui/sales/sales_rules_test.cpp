/*
 * Checks what the sales screen decides and writes, from values alone: which cart buttons are shown
 * and enabled, how money reads, which lines, icon and chips describe a cart, and what a printer
 * problem says. A test builds a rules object from staff, configuration and language, gives it a
 * hand-made cart and compares what comes back. Expected labels come from the same French strings
 * the rules get by default, so rewording a label does not break a comparison. The price test also
 * depends on the application-wide layout direction, which it has to put back.
 */
#include "printing/printer_diagnostic.h"
#include "ui/sales/printer_issue_notifier.h"
#include "core/money.h"
#include "ui/sales/sales_rules.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const AppStrings fr = AppStrings::of(u"fr"_s);

// The default language must stay the one `fr` is built from, or the label comparisons below would
// fail. A null `staff` stands for nobody signed in, and the default empty object makes the rules
// use their fallbacks.
SalesRules rulesFor(std::optional<Json> staff, Json config = Json::object(), const QString &language = u"fr"_s)
{
    return SalesRules(std::move(staff), std::move(config), AppStrings::of(language));
}

CartState cartWithLine()
{
    CartState cart;
    CartLineModel line;
    line.itemId = 1;
    line.name = u"Tajine"_s;
    line.unitPriceCents = 8000;
    cart.lines << line;
    return cart;
}

} // namespace

TEST(SalesRules, PanelStatesForCashierAndWaiter)
{
    const CartState empty;
    const CartState filled = cartWithLine();
    CartState atTable = cartWithLine();
    atTable.tableId = 4;

    const SalesRules cashier = rulesFor(Json{{"role", "cashier"}});
    const SalesRules waiter = rulesFor(Json{{"role", "waiter"}});

    // Only the flags that are true for an empty cart are set. The others keep the defaults of
    // PanelState, so a new flag whose default differs from what panelState returns shows up here.
    SalesRules::PanelState expected;
    expected.scheduleShown = true;
    expected.sendShown = true;
    expected.holdShown = true;
    expected.destinationEnabled = true;
    expected.customerEnabled = true;
    EXPECT_EQ(cashier.panelState(empty, false), expected) << "empty cart: nothing to record or clear";

    expected.scheduleEnabled = expected.sendEnabled = expected.holdEnabled = true;
    expected.clearEnabled = expected.checkoutEnabled = true;
    EXPECT_EQ(cashier.panelState(filled, false), expected);

    // Copied from the filled state, so clearEnabled and the three shown flags stay true: being
    // busy disables buttons but does not hide them.
    SalesRules::PanelState busy = expected;
    busy.scheduleEnabled = busy.sendEnabled = busy.holdEnabled = busy.checkoutEnabled = false;
    busy.destinationEnabled = busy.customerEnabled = false;
    EXPECT_EQ(cashier.panelState(filled, true), busy) << "clear stays usable while busy";

    EXPECT_FALSE(cashier.panelState(atTable, false).scheduleShown) << "a table order is not scheduled";
    EXPECT_FALSE(waiter.panelState(filled, false).scheduleShown) << "a waiter cannot take away";
    EXPECT_EQ(cashier.destinationLabel(filled), fr.takeAway());
    EXPECT_EQ(waiter.destinationLabel(filled), fr.table());

    // Same cashier and same filled cart as above, where all three buttons were shown, so only the
    // settings can account for their absence.
    const SalesRules hidden = rulesFor(Json{{"role", "cashier"}},
                                       Json{{"settings",
                                             {{"show_hold_order", false},
                                              {"show_send_to_kitchen", false},
                                              {"scheduled_orders", {{"enabled", false}}}}}});
    const auto state = hidden.panelState(filled, false);
    EXPECT_FALSE(state.holdShown);
    EXPECT_FALSE(state.sendShown);
    EXPECT_FALSE(state.scheduleShown);
    // The number 0 is not the JSON boolean false, so the button stays visible; a plain truthiness
    // test would hide it.
    const SalesRules notFalse = rulesFor(std::nullopt, Json{{"settings", {{"show_hold_order", 0}}}});
    EXPECT_TRUE(notFalse.showHoldOrder()) << "only the boolean false hides it";
}

TEST(SalesRules, MoneyTakesTheBaseCurrencyDecimalsAndTheLanguage)
{
    // Amounts stay in hundredths whatever the number of decimals shown: 123456 is 1234.56, written
    // with three decimals as 1 234,560. Dividing by 1000 would give 123,456 instead. The check
    // starts after the thousands separator, so it does not depend on which character that is.
    const Json threeDecimals{{"currency", "MAD"}, {"currencies", Json::array({{{"code", "MAD"}, {"decimals", 3}}})}};
    EXPECT_EQ(rulesFor(std::nullopt, threeDecimals).baseDecimals(), 3);
    const QString french = rulesFor(std::nullopt, threeDecimals).money(123456);
    EXPECT_TRUE(french.contains(u"234,560"_s)) << french.toStdString();
    const QString arabic = rulesFor(std::nullopt, threeDecimals, u"ar"_s).money(123456);
    EXPECT_NE(arabic, french);
    // An empty configuration falls back to MAD with two decimals.
    EXPECT_EQ(rulesFor(std::nullopt).currency(), u"MAD"_s);
    EXPECT_EQ(rulesFor(std::nullopt).baseDecimals(), 2);
    const Json absurd{{"currency", "EUR"}, {"currencies", Json::array({{{"code", "EUR"}, {"decimals", 400}}})}};
    EXPECT_EQ(rulesFor(std::nullopt, absurd).baseDecimals(), 2) << "an unusable count falls back";
    // A string where the array belongs gives an empty list rather than an exception.
    EXPECT_TRUE(rulesFor(std::nullopt, Json{{"currencies", "MAD"}}).currencies().empty());
}

// An option's price reads "+" and the amount as the screen writes money, in every language; on a
// right-to-left screen the whole is marked left to right, so the plus stays on the amount's left.
TEST(SalesRules, PriceDeltasArePlusBeforeTheAmount)
{
    const struct
    {
        const char16_t *language;
        Qt::LayoutDirection direction;
        qint64 cents;
        // Positive rows spell out the exact text, including the no-break space and the trailing
        // space. Zero and negative rows take Money::format as it is, since no plus is added to
        // them: -50 keeps its own minus sign.
        QString expected;
    } cases[] = {
        {u"fr", Qt::LeftToRight, 300, u"+3,00\u00a0MAD "_s},
        {u"fr", Qt::LeftToRight, 1, u"+0,01\u00a0MAD "_s},
        {u"ar", Qt::LeftToRight, 300, u"+MAD 3,00"_s},
        {u"ar", Qt::RightToLeft, 300, u"\u200e+MAD 3,00\u200e"_s},
        {u"ar", Qt::RightToLeft, 123456, u"\u200e+MAD 1.234,56\u200e"_s},
        {u"fr", Qt::LeftToRight, -50, Money::format(-50, u"MAD"_s, 2, u"fr_MA"_s)},
        {u"ar", Qt::LeftToRight, -50, Money::format(-50, u"MAD"_s, 2, u"ar_MA"_s)},
        {u"ar", Qt::LeftToRight, 0, Money::format(0, u"MAD"_s, 2, u"ar_MA"_s)},
    };
    for (const auto &c : cases) {
        const QString language = QString::fromUtf16(c.language);
        QGuiApplication::setLayoutDirection(c.direction);
        EXPECT_EQ(rulesFor(std::nullopt, Json::object(), language).signedMoney(c.cents), c.expected)
            << language.toStdString() << " " << c.cents;
    }
    // Other tests in the same process would otherwise inherit the last direction used. The loop
    // uses EXPECT, which does not return early, so a failed row still reaches this line.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST(SalesRules, FulfillmentLinesAndIcons)
{
    // One real delivery method and two that are not. The third is named like the take-away label
    // on purpose, for the duplicate check below.
    const Json config{{"delivery_methods",
                       Json::array({{{"id", 1}, {"name", "Livreur"}, {"is_delivery", true}},
                                    {{"id", 2}, {"name", "Click & collect"}, {"is_delivery", false}},
                                    {{"id", 3}, {"name", toStd(fr.takeAway())}, {"is_delivery", false}}})}};
    const SalesRules rules = rulesFor(std::nullopt, config);
    using Icon = SalesRules::FulfillmentIcon;

    CartState delivery;
    delivery.delivery.deliveryMethodId = 1;
    delivery.delivery.deliveryMethodName = u"Livreur"_s;
    delivery.delivery.deliveryCustomerName = u"Amine"_s;
    delivery.delivery.deliveryPhone = u"0612"_s;
    delivery.delivery.deliveryAddress = u"12 rue des Orangers"_s;
    EXPECT_EQ(rules.fulfillmentLines(delivery),
              (QStringList{u"Livreur"_s, u"Amine"_s, u"0612"_s, u"12 rue des Orangers"_s}));
    EXPECT_EQ(rules.fulfillmentIcon(delivery), Icon::Delivery);

    // For a method that is not a delivery, the pickup text comes first and the method's name
    // second.
    CartState collect;
    collect.delivery.deliveryMethodId = 2;
    collect.delivery.deliveryMethodName = u"Click & collect"_s;
    EXPECT_EQ(rules.fulfillmentLines(collect), (QStringList{fr.pickupOnSite(), u"Click & collect"_s}));
    EXPECT_EQ(rules.fulfillmentIcon(collect), Icon::Shop);

    CartState sameName;
    sameName.delivery.deliveryMethodId = 3;
    sameName.delivery.deliveryMethodName = fr.takeAway();
    EXPECT_EQ(rules.fulfillmentLines(sameName), QStringList{fr.pickupOnSite()}) << "the name is not repeated";

    // Method 9 is not in the configuration, so there is no is_delivery flag to look up and the
    // address has to decide.
    CartState unknownWithAddress = collect;
    unknownWithAddress.delivery.deliveryMethodId = 9;
    unknownWithAddress.delivery.deliveryAddress = u"Route d'El Jadida"_s;
    EXPECT_TRUE(rules.cartIsRealDelivery(unknownWithAddress)) << "an address makes it a delivery";

    // A table order has no pickup line, so without a customer the list is empty. The contact is
    // read from `customer` here, not from the delivery fields, and the name precedes the phone
    // although it is set later.
    CartState table;
    table.tableId = 4;
    EXPECT_TRUE(rules.fulfillmentLines(table).isEmpty());
    table.customer.customerPhone = u"0655"_s;
    table.customer.customerName = u"Salma"_s;
    EXPECT_EQ(rules.fulfillmentLines(table), (QStringList{u"Salma"_s, u"0655"_s}));
    EXPECT_EQ(rules.fulfillmentIcon(table), Icon::Person);

    EXPECT_EQ(rules.fulfillmentLines(CartState()), QStringList{fr.pickupOnSite()});
}

TEST(SalesRules, ContextChips)
{
    using Kind = SalesRules::ContextChip::Kind;
    const SalesRules nobody = rulesFor(std::nullopt);
    CartState cart;
    auto chips = nobody.contextChips(cart, std::nullopt, std::nullopt, std::nullopt);
    // ASSERT rather than EXPECT: indexing past the end of a shorter list would crash the test
    // program.
    ASSERT_EQ(chips.size(), 4);
    EXPECT_EQ(chips[0], (SalesRules::ContextChip{Kind::Table, fr.table(), fr.takeAway()}));
    EXPECT_EQ(chips[1].value, u"—"_s);
    EXPECT_EQ(chips[2].value, u"—"_s);
    EXPECT_EQ(chips[3].value, fr.noDay());

    cart.tableId = 12;
    // The table's name wins when it is given; without it the chip falls back to the label and the
    // id, here the French word for table followed by 12.
    EXPECT_EQ(nobody.contextChips(cart, std::nullopt, std::nullopt, std::nullopt)[0].value, fr.table() + u" 12"_s);
    EXPECT_EQ(nobody.contextChips(cart, u"Terrasse"_s, std::nullopt, std::nullopt)[0].value, u"Terrasse"_s);

    const SalesRules amal = rulesFor(Json{{"id", 7}, {"name", "Amal"}});
    CartState delivery;
    delivery.delivery.deliveryMethodId = 1;
    delivery.delivery.deliveryPhone = u"0612"_s;
    // A delivery cart gets a fifth chip, the contact, in third place, which moves the last two
    // along by one. With no customer name the phone fills it, and the missing method name leaves a
    // dash in the first chip.
    chips = amal.contextChips(delivery, std::nullopt, 12, u"2026-03-14"_s);
    ASSERT_EQ(chips.size(), 5);
    EXPECT_EQ(chips[0], (SalesRules::ContextChip{Kind::Delivery, fr.delivery(), u"—"_s}));
    EXPECT_EQ(chips[1].value, u"Amal #7"_s);
    EXPECT_EQ(chips[2], (SalesRules::ContextChip{Kind::Contact, fr.customerName(), u"0612"_s}));
    EXPECT_EQ(chips[3].value, u"12"_s);
    EXPECT_EQ(chips[4].value, u"2026-03-14"_s);
}

TEST(PrinterIssueNotifier, MessageByConnection)
{
    PrinterDiagnostic usb;
    usb.connection = u"usb"_s;
    // Two opening lines are common to the connections, then comes advice that depends on the
    // connection. The tests below rely on this layout when they skip two lines.
    EXPECT_EQ(PrinterIssueNotifier::message(usb, fr),
              QStringList({fr.printerUnreachable(), fr.printerTicketQueued(), fr.printerUsbHint()}).join(u'\n'));

    PrinterDiagnostic bluetooth;
    bluetooth.connection = u"bluetooth"_s;
    EXPECT_TRUE(PrinterIssueNotifier::message(bluetooth, fr).endsWith(fr.printerBluetoothHint()));

    PrinterDiagnostic noHost;
    noHost.connection = u"network"_s;
    noHost.host = u""_s;
    const QStringList lines = PrinterIssueNotifier::message(noHost, fr).split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.last(), fr.printerNoHost());

    PrinterDiagnostic network;
    network.connection = u"network"_s;
    network.host = u"caisse.local"_s;
    network.localIp = u"192.168.1.20"_s;
    network.sameSubnet = false;
    // mid(2) drops the common opening. What remains is ordered: the network verdict, this
    // terminal's address, then the printer's, for which the host name stands in while no printerIp
    // is known.
    EXPECT_EQ(PrinterIssueNotifier::message(network, fr).split(u'\n').mid(2),
              (QStringList{fr.printerDifferentNetwork(), fr.terminalIpLabel() + u": 192.168.1.20"_s,
                           fr.printerIpLabel() + u": caisse.local"_s}));
    // The host is still set, yet the resolved address replaces it. Resetting localIp removes the
    // terminal's line entirely instead of leaving an empty one.
    network.printerIp = u"192.168.1.50"_s;
    network.sameSubnet = true;
    network.localIp.reset();
    EXPECT_EQ(PrinterIssueNotifier::message(network, fr).split(u'\n').mid(2),
              (QStringList{fr.printerSameNetwork(), fr.printerIpLabel() + u": 192.168.1.50"_s}));
    // sameSubnet has three states: true and false each have a sentence, and unset means the
    // comparison could not be made.
    network.sameSubnet.reset();
    EXPECT_EQ(PrinterIssueNotifier::message(network, fr).split(u'\n').at(2), fr.printerNetworkUnknown());
}
