#include "printing/preparation_timing.h"

#include "support/database_helpers.h"
#include "support/print_service_fixture.h"

#include "data/local/damaged_file.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr auto kOrder = "5e2a0c44-0000-4000-8000-000000000001";

class PreparationRoutingTest : public ::testing::Test, public PrintServiceFixture
{
protected:
    FakePrinter drinks;
    FakePrinter food;

    void SetUp() override
    {
        drinks.start();
        food.start();
        await(db.transaction([this](Connection &c) {
            for (const auto &[id, minutes] : {std::pair<qint64, std::optional<qint64>>{1, 1}, {2, 10}, {3, std::nullopt}}) {
                CategoriesCompanion category;
                category.id = id;
                category.menuId = 1;
                category.name = u"C"_s + QString::number(id);
                category.prepMinutes = minutes;
                insert(c, db.categories(), category);
            }
            // Item 10: a drink; 20: a main dish; 30: a dessert of neither station.
            for (const auto &[id, category] : {std::pair<qint64, qint64>{10, 1}, {20, 2}, {30, 3}}) {
                ItemsCompanion item;
                item.id = id;
                item.menuId = 1;
                item.categoryId = category;
                item.name = u"I"_s + QString::number(id);
                insert(c, db.items(), item);
            }
        }));
        await(settings.setPreparationPrintMode(u"local"_s));
    }

    void addStation(qint64 id, const QString &name, quint16 port, const QString &categories)
    {
        PrintersCompanion station;
        station.id = id;
        station.name = name;
        station.isPreparation = true;
        station.host = u"127.0.0.1"_s;
        station.port = port;
        station.categoryIdsJson = categories;
        await(db.insert(db.printers(), station));
    }
    void addOrder(const QString &uuid, const std::vector<std::pair<std::optional<qint64>, qint64>> &lines,
                  QDateTime createdAt, const QString &status = u"pending"_s)
    {
        OrdersCompanion order;
        order.clientUuid = uuid;
        order.localNumber = u"T1-" + uuid.left(4);
        order.status = status;
        order.createdAt = createdAt;
        await(db.insert(db.orders(), order));
        for (const auto &[item, quantity] : lines) {
            OrderItemsCompanion line;
            line.orderUuid = uuid;
            line.itemId = item;
            line.name = u"Ligne "_s + QString::number(item.value_or(0));
            line.quantity = quantity;
            await(db.insert(db.orderItems(), line));
        }
    }
    Order order(const QString &uuid)
    {
        return orderHeld(db, uuid);
    }
    quint16 closedPort()
    {
        FakePrinter closed;
        closed.start();
        const quint16 port = closed.serverPort();
        closed.refuse();
        return port;
    }
};

TEST_F(PreparationRoutingTest, StationsTakeTheirLinesAndTheReceiptPrinterCoversWhenNoneCanPrint)
{
    const QString uuid = QString::fromLatin1(kOrder);
    addOrder(uuid, {{10, 1}, {20, 2}, {30, 1}}, clock.nowUtc());

    const struct
    {
        const char *name;
        bool drinksUp;
        bool foodUp;
        bool expected;
        int receiptJobs;   // whole tickets sent to the effective printer
        int pendingRows;
    } cases[] = {
        {"both stations print: the dessert prints nowhere", true, true, true, 0, 0},
        {"one station down: false, and no whole ticket", true, false, false, 0, 1},
        {"both down: two kept copies and the whole ticket at the receipt printer", false, false, true, 1, 2},
    };
    qint64 copy = 0;
    for (const auto &c : cases) {
        await(print().clearQueue());
        await(db.deleteWhere(db.printers()));
        addStation(1, u"Bar"_s, c.drinksUp ? drinks.serverPort() : closedPort(), u"[1]"_s);
        addStation(2, u"Cuisine"_s, c.foodUp ? food.serverPort() : closedPort(), u"[2]"_s);
        const int drinksBefore = drinks.accepted();
        const int foodBefore = food.accepted();
        const int receiptBefore = printer.accepted();

        EXPECT_EQ(await(print().printPreparation(uuid)), c.expected) << c.name;
        EXPECT_EQ(order(uuid).prepPrintCount, ++copy) << c.name;
        EXPECT_EQ(drinks.accepted() - drinksBefore, c.drinksUp ? 1 : 0) << c.name;
        EXPECT_EQ(food.accepted() - foodBefore, c.foodUp ? 1 : 0) << c.name;
        EXPECT_EQ(printer.accepted() - receiptBefore, c.receiptJobs) << c.name;
        int pending = 0;
        for (const auto &row : rows()) {
            pending += row.status == u"pending"_s;
            const Json payload = Json::parse(toStd(row.payloadJson));
            EXPECT_EQ(payload["order"]["copy_number"], copy) << c.name;
            if (payload["printer"].contains("host")) {
                // A station copy: only its lines, its own printer.
                const bool bar = payload["printer"]["name"] == "Bar";
                EXPECT_EQ(payload["items"].size(), 1u) << c.name;
                EXPECT_EQ(payload["items"][0]["name"], bar ? "Ligne 10" : "Ligne 20") << c.name;
            } else {
                EXPECT_EQ(payload["items"].size(), 3u) << c.name;
            }
        }
        EXPECT_EQ(pending, c.pendingRows) << c.name;
    }
}

TEST_F(PreparationRoutingTest, WithoutStationsTheWholeTicketGoesToTheReceiptPrinterAndTheModeIsObeyed)
{
    const QString uuid = QString::fromLatin1(kOrder);
    addOrder(uuid, {{10, 1}, {std::nullopt, 1}}, clock.nowUtc());
    EXPECT_TRUE(await(print().printPreparation(uuid)));
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_TRUE(decodedJobs(printer).first().contains(u"Ligne 0"_s));

    await(settings.setPreparationPrintMode(u"agent"_s));
    EXPECT_TRUE(await(print().printPreparation(uuid)));
    EXPECT_EQ(order(uuid).prepPrintCount, 1);
    EXPECT_TRUE(await(print().printPreparation(uuid, true)));
    EXPECT_EQ(order(uuid).prepPrintCount, 2);
    EXPECT_FALSE(await(print().printPreparation(u"missing"_s, true)));
}

TEST_F(PreparationRoutingTest, ScheduledTicketsWaitInTheOutboxUntilTheirPrintTime)
{
    // 20:00 local is the slot; defaults: 12 base minutes, 2 per unit without category minutes.
    const QString uuid = QString::fromLatin1(kOrder);
    addOrder(uuid, {{std::nullopt, 3}}, clock.nowUtc());
    EXPECT_EQ(await(print().previewPreparationMinutes(Json::parse(R"([{"quantity":3}])"))), 12 + 6 + 6);

    const QDateTime slot = clock.nowLocal().addSecs(3 * 3600);
    const QDateTime printAt = await(print().localPreparationPrintAt(uuid, slot));
    EXPECT_EQ(printAt, slot.addSecs(-(6 + 12 + 6) * 60));

    EXPECT_TRUE(await(print().printPreparation(uuid, false, slot)));
    EXPECT_EQ(printer.accepted(), 0);
    auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].notBefore, printAt.toUTC());
    EXPECT_EQ(await(print().flush()), 0);
    EXPECT_TRUE(await(print().preparationAlreadyQueued(uuid)));

    clock.set(printAt);
    EXPECT_EQ(await(print().flush()), 1);
    ASSERT_TRUE(printer.waitForJobs(1));

    // A slot already too close prints at the current server time, that is at once.
    EXPECT_EQ(await(print().localPreparationPrintAt(uuid, clock.nowLocal().addSecs(60))), clock.nowLocal());
}

TEST_F(PreparationRoutingTest, KitchenLoadCountsRecentPendingOrdersSpreadOverStations)
{
    await(settings.saveTerminalConfig(
        Json::parse(R"({"settings":{"scheduled_orders":{"base_minutes":5,"minutes_per_item":3,"parallel_stations":2}}})")));
    // Weights: item 20 has 10 minutes, item 10 has 1, item 30 (no minutes) and unknown items 3.
    addOrder(u"a"_s, {{20, 2}, {10, 1}}, clock.nowUtc().addSecs(-3600));                 // 21
    addOrder(u"b"_s, {{30, 1}, {999, 2}, {20, -4}}, clock.nowUtc().addSecs(-6 * 3600));  // 9, at the limit
    addOrder(u"c"_s, {{20, 50}}, clock.nowUtc().addSecs(-6 * 3600 - 60));                 // too old
    addOrder(u"d"_s, {{20, 50}}, clock.nowUtc(), u"cancelled"_s);                         // not pending
    // (21 + 9) / 2 = 15 of load; the lines below weigh 10 + 3.
    EXPECT_EQ(await(print().previewPreparationMinutes(
                  Json::parse(R"([{"item_id":20,"quantity":1},{"item_id":30},{"quantity":0}])"))),
              5 + 13 + 15);

    _PreparationContext context;
    context.parallelStations = 2;
    context.minutesPerItem = 181;
    std::vector<OrderItem> heavy(1);
    heavy[0].quantity = 1;
    EXPECT_EQ(context.loadFor(heavy), 90);
    context.parallelStations = 0;
    context.minutesPerItem = 7;
    EXPECT_EQ(context.loadFor(heavy), 7);
}

TEST_F(PreparationRoutingTest, AlreadyQueuedFindsTheExactReferenceInAnyStatus)
{
    await(settings.setTicketNumberMode(u"local"_s));
    addOrder(u"a_1"_s, {{10, 1}}, clock.nowUtc());
    addOrder(u"a%1"_s, {{10, 1}}, clock.nowUtc());
    const QString first = u"a_1"_s;
    EXPECT_FALSE(await(print().preparationAlreadyQueued(first)));

    // A failed row carrying the reference of "a%1" must not count for "a_1" (no wildcard).
    PrintOutboxCompanion failed;
    failed.type = u"preparation"_s;
    failed.payloadJson = u"{\"type\":\"preparation\",\"order\":{\"reference\":\"T1-a%1\"}}"_s;
    failed.status = u"failed"_s;
    failed.createdAt = clock.nowUtc();
    await(db.insert(db.printOutbox(), failed));
    EXPECT_FALSE(await(print().preparationAlreadyQueued(first)));
    EXPECT_TRUE(await(print().preparationAlreadyQueued(u"a%1"_s)));
    EXPECT_FALSE(await(print().preparationAlreadyQueued(u"missing"_s)));
}

// A kitchen ticket queued while the lines' index hid the order's lines (before they were confirmed)
// went out with no item: the kitchen got nothing, so "already queued" says no for it, and the
// ticket then printed holds every dish. A ticket is never queued empty: an order without a line
// has nothing for the kitchen.
TEST_F(PreparationRoutingTest, AnEmptyKitchenTicketIsNeverTheOrdersTicket)
{
    await(settings.setTicketNumberMode(u"local"_s));
    const QString uuid = QString::fromLatin1(kOrder);
    addOrder(uuid, {{20, 2}, {30, 1}}, clock.nowUtc());
    OrdersCompanion counted;
    counted.prepPrintCount = qint64(1);
    updateStoredOrder(db, uuid, counted);
    PrintOutboxCompanion empty;
    empty.type = u"preparation"_s;
    empty.payloadJson = u"{\"type\":\"preparation\",\"order\":{\"reference\":\"T1-5e2a\"},\"items\":[]}"_s;
    empty.createdAt = clock.nowUtc();
    await(db.insert(db.printOutbox(), empty));

    EXPECT_FALSE(await(print().preparationAlreadyQueued(uuid)));
    EXPECT_TRUE(await(print().printPreparation(uuid, true)));
    const Json whole = Json::parse(toStd(rows().back().payloadJson));
    EXPECT_EQ(whole["items"].size(), 2u);
    EXPECT_TRUE(await(print().preparationAlreadyQueued(uuid)));

    addOrder(u"no-line"_s, {}, clock.nowUtc());
    const std::size_t queued = rows().size();
    EXPECT_FALSE(await(print().printPreparation(u"no-line"_s, true)));
    EXPECT_EQ(rows().size(), queued);
    EXPECT_EQ(printer.accepted(), 1);
}

// An order whose lines hold nothing for the kitchen (none left, or none found): the call answers
// that nothing was printed, the copy counter stays as it was and no ticket is queued, so "already
// queued" keeps saying no, even beside an empty ticket an earlier build queued for it.
TEST_F(PreparationRoutingTest, AKitchenTicketWithoutAnItemIsNeitherCountedQueuedNorPrinted)
{
    await(settings.setTicketNumberMode(u"local"_s));
    for (const bool earlierEmptyTicket : {false, true}) {
        SCOPED_TRACE(earlierEmptyTicket ? "an empty ticket queued earlier" : "nothing queued");
        const QString uuid = earlierEmptyTicket ? u"b0b0-empty"_s : u"a0a0-none"_s;
        addOrder(uuid, {}, clock.nowUtc());
        const std::size_t queuedBefore = rows().size();
        if (earlierEmptyTicket) {
            PrintOutboxCompanion empty;
            empty.type = u"preparation"_s;
            empty.payloadJson = u"{\"type\":\"preparation\",\"order\":{\"reference\":\"T1-b0b0\"},\"items\":[]}"_s;
            empty.createdAt = clock.nowUtc();
            await(db.insert(db.printOutbox(), empty));
        }
        const std::size_t queued = rows().size();

        EXPECT_FALSE(await(print().printPreparation(uuid, true)));
        EXPECT_FALSE(await(print().printPreparation(uuid, false)));
        EXPECT_EQ(order(uuid).prepPrintCount, 0);
        EXPECT_EQ(rows().size(), queued);
        EXPECT_EQ(queued - queuedBefore, earlierEmptyTicket ? 1u : 0u);
        EXPECT_FALSE(await(print().preparationAlreadyQueued(uuid)));
    }
    EXPECT_EQ(printer.accepted(), 0);
}

// An order whose ticket went to the kitchen, its key entry lost while the till runs: it read as not
// found, so "already queued" said no and a second kitchen ticket could follow.
TEST_F(PreparationRoutingTest, AlreadyQueuedFindsAnOrderItsKeyIndexLost)
{
    addOrder(QString::fromLatin1(kOrder), {{20, 1}}, clock.nowUtc());
    OrdersCompanion printed;
    printed.prepPrintCount = 1;
    updateStoredOrder(db, QString::fromLatin1(kOrder), printed);
    keepIndexEntries(databasePath(dir), u"sqlite_autoindex_orders_1"_s, u"false"_s);
    EXPECT_TRUE(await(print().preparationAlreadyQueued(QString::fromLatin1(kOrder))));
    EXPECT_FALSE(await(print().preparationAlreadyQueued(u"missing"_s)));
}

// With the entries of an order and one already printed pointing at each other's rows, the order
// read as printed, and its kitchen ticket would never go.
TEST_F(PreparationRoutingTest, AlreadyQueuedReadsTheOrderOfItsKeyWhenItsEntryPointsAtAnother)
{
    addOrder(QString::fromLatin1(kOrder), {{20, 1}}, clock.nowUtc());
    addOrder(u"printed"_s, {{20, 1}}, clock.nowUtc());
    OrdersCompanion printed;
    printed.prepPrintCount = 1;
    updateStoredOrder(db, u"printed"_s, printed);
    swapIndexEntries(databasePath(dir), u"sqlite_autoindex_orders_1"_s, QString::fromLatin1(kOrder), u"printed"_s);
    EXPECT_FALSE(await(print().preparationAlreadyQueued(QString::fromLatin1(kOrder))));
    EXPECT_TRUE(await(print().preparationAlreadyQueued(u"printed"_s)));
}

} // namespace
