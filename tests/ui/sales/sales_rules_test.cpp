#include "printing/printer_diagnostic.h"
#include "ui/sales/cart_line_builder.h"
#include "ui/sales/printer_issue_notifier.h"
#include "core/money.h"
#include "ui/sales/sales_rules.h"
#include "ui/sales/scale_reader.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const AppStrings fr = AppStrings::of(u"fr"_s);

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

Item item(qint64 id, const QString &unit = u"piece"_s, std::optional<qint64> price = 800,
          const QString &options = u"[]"_s)
{
    Item row{};
    row.id = id;
    row.menuId = 3;
    row.name = u"Item "_s + QString::number(id);
    row.priceCents = price;
    row.isActive = true;
    row.optionIdsJson = options;
    row.unit = unit;
    return row;
}

ItemOption option(qint64 id, const QString &name, qint64 delta, bool active = true)
{
    ItemOption row{};
    row.id = id;
    row.menuId = 3;
    row.name = name;
    row.priceDeltaCents = delta;
    row.isActive = active;
    return row;
}

} // namespace

TEST(SalesRules, OrderTakingRulesForCashiersAndWaiters)
{
    struct Case
    {
        const char *what;
        std::optional<Json> staff;
        bool offPremise;
        bool withoutTable;
        bool dineIn;
    };
    const Case cases[] = {
        {"nobody signed in", std::nullopt, true, true, false},
        {"cashier without flags", Json{{"role", "cashier"}}, true, true, false},
        {"waiter without flags", Json{{"role", "waiter"}}, false, false, false},
        {"direct waiter", Json{{"role", "waiter"}, {"work_mode", "direct"}}, false, true, true},
        {"waiter allowed off premise but not without table",
         Json{{"role", "waiter"}, {"can_use_off_premise", true}, {"can_order_without_table", false}}, true, false, false},
        {"cashier refused off premise", Json{{"role", "cashier"}, {"can_use_off_premise", false}}, false, true, false},
        {"flags that are not booleans are ignored",
         Json{{"role", "waiter"}, {"can_use_off_premise", "yes"}, {"can_order_without_table", 1}}, false, false, false},
    };
    for (const Case &c : cases) {
        const SalesRules rules = rulesFor(c.staff);
        EXPECT_EQ(rules.canUseOffPremise(), c.offPremise) << c.what;
        EXPECT_EQ(rules.canOrderWithoutTable(), c.withoutTable) << c.what;
        EXPECT_EQ(rules.marksDineInWithoutTable(), c.dineIn) << c.what;
    }
}

TEST(SalesRules, PanelStatesForCashierAndWaiter)
{
    const CartState empty;
    const CartState filled = cartWithLine();
    CartState atTable = cartWithLine();
    atTable.tableId = 4;

    const SalesRules cashier = rulesFor(Json{{"role", "cashier"}});
    const SalesRules waiter = rulesFor(Json{{"role", "waiter"}});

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

    SalesRules::PanelState busy = expected;
    busy.scheduleEnabled = busy.sendEnabled = busy.holdEnabled = busy.checkoutEnabled = false;
    busy.destinationEnabled = busy.customerEnabled = false;
    EXPECT_EQ(cashier.panelState(filled, true), busy) << "clear stays usable while busy";

    EXPECT_FALSE(cashier.panelState(atTable, false).scheduleShown) << "a table order is not scheduled";
    EXPECT_FALSE(waiter.panelState(filled, false).scheduleShown) << "a waiter cannot take away";
    EXPECT_EQ(cashier.destinationLabel(filled), fr.takeAway());
    EXPECT_EQ(waiter.destinationLabel(filled), fr.table());

    const SalesRules hidden = rulesFor(Json{{"role", "cashier"}},
                                       Json{{"settings",
                                             {{"show_hold_order", false},
                                              {"show_send_to_kitchen", false},
                                              {"scheduled_orders", {{"enabled", false}}}}}});
    const auto state = hidden.panelState(filled, false);
    EXPECT_FALSE(state.holdShown);
    EXPECT_FALSE(state.sendShown);
    EXPECT_FALSE(state.scheduleShown);
    const SalesRules notFalse = rulesFor(std::nullopt, Json{{"settings", {{"show_hold_order", 0}}}});
    EXPECT_TRUE(notFalse.showHoldOrder()) << "only the boolean false hides it";
}

TEST(SalesRules, MoneyTakesTheBaseCurrencyDecimalsAndTheLanguage)
{
    const Json threeDecimals{{"currency", "MAD"}, {"currencies", Json::array({{{"code", "MAD"}, {"decimals", 3}}})}};
    EXPECT_EQ(rulesFor(std::nullopt, threeDecimals).baseDecimals(), 3);
    const QString french = rulesFor(std::nullopt, threeDecimals).money(123456);
    EXPECT_TRUE(french.contains(u"234,560"_s)) << french.toStdString();
    const QString arabic = rulesFor(std::nullopt, threeDecimals, u"ar"_s).money(123456);
    EXPECT_NE(arabic, french);
    EXPECT_EQ(rulesFor(std::nullopt).currency(), u"MAD"_s);
    EXPECT_EQ(rulesFor(std::nullopt).baseDecimals(), 2);
    const Json absurd{{"currency", "EUR"}, {"currencies", Json::array({{{"code", "EUR"}, {"decimals", 400}}})}};
    EXPECT_EQ(rulesFor(std::nullopt, absurd).baseDecimals(), 2) << "an unusable count falls back";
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
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST(SalesRules, FulfillmentLinesAndIcons)
{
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

    CartState collect;
    collect.delivery.deliveryMethodId = 2;
    collect.delivery.deliveryMethodName = u"Click & collect"_s;
    EXPECT_EQ(rules.fulfillmentLines(collect), (QStringList{fr.pickupOnSite(), u"Click & collect"_s}));
    EXPECT_EQ(rules.fulfillmentIcon(collect), Icon::Shop);

    CartState sameName;
    sameName.delivery.deliveryMethodId = 3;
    sameName.delivery.deliveryMethodName = fr.takeAway();
    EXPECT_EQ(rules.fulfillmentLines(sameName), QStringList{fr.pickupOnSite()}) << "the name is not repeated";

    CartState unknownWithAddress = collect;
    unknownWithAddress.delivery.deliveryMethodId = 9;
    unknownWithAddress.delivery.deliveryAddress = u"Route d'El Jadida"_s;
    EXPECT_TRUE(rules.cartIsRealDelivery(unknownWithAddress)) << "an address makes it a delivery";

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
    ASSERT_EQ(chips.size(), 4);
    EXPECT_EQ(chips[0], (SalesRules::ContextChip{Kind::Table, fr.table(), fr.takeAway()}));
    EXPECT_EQ(chips[1].value, u"—"_s);
    EXPECT_EQ(chips[2].value, u"—"_s);
    EXPECT_EQ(chips[3].value, fr.noDay());

    cart.tableId = 12;
    EXPECT_EQ(nobody.contextChips(cart, std::nullopt, std::nullopt, std::nullopt)[0].value, fr.table() + u" 12"_s);
    EXPECT_EQ(nobody.contextChips(cart, u"Terrasse"_s, std::nullopt, std::nullopt)[0].value, u"Terrasse"_s);

    const SalesRules amal = rulesFor(Json{{"id", 7}, {"name", "Amal"}});
    CartState delivery;
    delivery.delivery.deliveryMethodId = 1;
    delivery.delivery.deliveryPhone = u"0612"_s;
    chips = amal.contextChips(delivery, std::nullopt, 12, u"2026-03-14"_s);
    ASSERT_EQ(chips.size(), 5);
    EXPECT_EQ(chips[0], (SalesRules::ContextChip{Kind::Delivery, fr.delivery(), u"—"_s}));
    EXPECT_EQ(chips[1].value, u"Amal #7"_s);
    EXPECT_EQ(chips[2], (SalesRules::ContextChip{Kind::Contact, fr.customerName(), u"0612"_s}));
    EXPECT_EQ(chips[3].value, u"12"_s);
    EXPECT_EQ(chips[4].value, u"2026-03-14"_s);
}

TEST(CartLineBuilder, WeighedOnlyWithScaleOnExactUnitAndAPositiveWeight)
{
    EXPECT_EQ(CartLineBuilder::weightAtTap(item(1, u"kg"_s), true, 1.25), std::optional<double>(1.25));
    EXPECT_EQ(CartLineBuilder::weightAtTap(item(1, u"kg"_s), true, 0.0), std::nullopt);
    EXPECT_EQ(CartLineBuilder::weightAtTap(item(1, u"kg"_s), false, 1.25), std::nullopt);
    EXPECT_EQ(CartLineBuilder::weightAtTap(item(1, u"KG"_s), true, 1.25), std::nullopt) << "units compare exactly";
    EXPECT_EQ(CartLineBuilder::weightAtTap(item(1, u"piece"_s), true, 1.25), std::nullopt);
    for (const QString &unit : {u"g"_s, u"lb"_s, u"oz"_s})
        EXPECT_TRUE(CartLineBuilder::isWeighted(item(1, unit)));

    const CartLineModel line = CartLineBuilder::plainLine(item(5, u"kg"_s, std::nullopt), 1.25);
    EXPECT_EQ(line.itemId, std::optional<qint64>(5));
    EXPECT_EQ(line.unitPriceCents, std::optional<qint64>(0));
    EXPECT_EQ(line.quantity, 1);
    EXPECT_EQ(line.weight, std::optional<double>(1.25));
    EXPECT_EQ(line.unit, std::optional<QString>(u"kg"_s));
    EXPECT_EQ(line.menuId, std::optional<qint64>(3));
}

TEST(CartLineBuilder, DecodesOptionIdsLeniently)
{
    EXPECT_EQ(CartLineBuilder::decodeOptionIds(u"[3, 1, 2]"_s), (QList<qint64>{3, 1, 2}));
    EXPECT_TRUE(CartLineBuilder::decodeOptionIds(u"not json"_s).isEmpty());
    EXPECT_TRUE(CartLineBuilder::decodeOptionIds(u"{\"a\":1}"_s).isEmpty());
    EXPECT_EQ(CartLineBuilder::decodeOptionIds(u"[4.0, \"x\", 2.5, 7]"_s), (QList<qint64>{4, 7}));
}

TEST(CartLineBuilder, OptionDeltasAndLabelsInTheOfferedOrder)
{
    const std::vector<ItemOption> offered{option(10, u"Fromage"_s, 150), option(11, u"Sans sauce"_s, -50),
                                          option(12, u"Frites"_s, 200)};
    const CartLineModel line =
        CartLineBuilder::pickedLine(item(1), offered, {11, 10}, u"  bien cuit  "_s, std::nullopt);
    EXPECT_EQ(line.unitPriceCents, std::optional<qint64>(900));
    EXPECT_EQ(line.optionLabels, (QStringList{u"Fromage"_s, u"Sans sauce"_s}));
    EXPECT_EQ(line.optionIds, (QList<qint64>{11, 10})) << "ids in the order ticked";
    EXPECT_EQ(line.comment, std::optional<QString>(u"bien cuit"_s));

    const CartLineModel bare = CartLineBuilder::pickedLine(item(1), offered, {}, u"   "_s, std::nullopt);
    EXPECT_EQ(bare, CartLineBuilder::plainLine(item(1), std::nullopt)) << "nothing ticked, blank comment";

    const auto active = CartLineBuilder::activeOptions({option(1, u"a"_s, 0, false), option(2, u"b"_s, 0)});
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].id, 2);
}

TEST(PrinterIssueNotifier, MessageByConnection)
{
    PrinterDiagnostic usb;
    usb.connection = u"usb"_s;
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
    EXPECT_EQ(PrinterIssueNotifier::message(network, fr).split(u'\n').mid(2),
              (QStringList{fr.printerDifferentNetwork(), fr.terminalIpLabel() + u": 192.168.1.20"_s,
                           fr.printerIpLabel() + u": caisse.local"_s}));
    network.printerIp = u"192.168.1.50"_s;
    network.sameSubnet = true;
    network.localIp.reset();
    EXPECT_EQ(PrinterIssueNotifier::message(network, fr).split(u'\n').mid(2),
              (QStringList{fr.printerSameNetwork(), fr.printerIpLabel() + u": 192.168.1.50"_s}));
    network.sameSubnet.reset();
    EXPECT_EQ(PrinterIssueNotifier::message(network, fr).split(u'\n').at(2), fr.printerNetworkUnknown());
}

TEST(ScaleReader, ReadsTheBridgeAnswer)
{
    using Verdict = ScaleReader::Verdict;
    struct Case
    {
        const char *body;
        Verdict verdict;
        double weight;
        const char16_t *text;
    };
    const Case cases[] = {
        {R"({"weight": 1.25, "unit": "kg", "status": "stable"})", Verdict::Reading, 1.25, u"1.250 kg (stable)"},
        {R"({"weight": "0.5", "unit": "kg"})", Verdict::Reading, 0.5, u"0.500 kg ()"},
        {R"({"weight": "1,25"})", Verdict::Reading, 0, u"0.000  ()"},
        {R"({"unit": "g", "status": 3})", Verdict::Reading, 0, u"0.000 g (3)"},
        {R"([1, 2])", Verdict::Unchanged, 0, u""},
        {R"(not json)", Verdict::Unavailable, 0, u""},
        {R"({"weight": 1e300})", Verdict::Unavailable, 0, u""},
        {R"({"weight": "nan"})", Verdict::Unavailable, 0, u""},
        {R"({"weight": "-inf"})", Verdict::Unavailable, 0, u""},
    };
    for (const Case &c : cases) {
        const ScaleReader::Parsed parsed = ScaleReader::parse(QByteArray(c.body));
        EXPECT_EQ(parsed.verdict, c.verdict) << c.body;
        if (c.verdict != Verdict::Reading)
            continue;
        EXPECT_DOUBLE_EQ(parsed.reading.weight, c.weight) << c.body;
        EXPECT_EQ(parsed.reading.text, QString::fromUtf16(c.text)) << c.body;
    }
    EXPECT_EQ(ScaleReader::parse(QByteArray(200, '[') + QByteArray(200, ']')).verdict, Verdict::Unavailable)
        << "deep nesting is refused before parsing";
}

TEST(ScaleReader, TheProductionTimingsLeaveNoOverlap)
{
    EXPECT_EQ(ScaleReader::defaultPeriod, std::chrono::milliseconds(1000));
    EXPECT_EQ(ScaleReader::defaultConnectTimeout, std::chrono::milliseconds(2000));
    EXPECT_LT(ScaleReader::defaultTransferTimeout, ScaleReader::defaultPeriod);
}
