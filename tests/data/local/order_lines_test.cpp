#include "data/local/closing_figures.h"
#include "data/local/order_lines.h"
#include "data/local/order_list_answer.h"
#include "data/local/order_queries.h"
#include "data/local/orders_repository.h"
#include "data/sync/outbox_repository.h"

#include "damaged_file.h"
#include "support/orders_fixture.h"
#include "support/print_service_fixture.h"
#include "support/sequence_uuid_generator.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A till with its printing, its session open: orders are sold and held as the screens record them.
struct Till : PrintServiceFixture
{
    SequenceUuidGenerator uuids;
    OutboxRepository outbox{db, uuids, clock};
    OrdersRepository orders{db, outbox, OrdersFixture::terminalUuid(), uuids, clock};

    Till()
    {
        clock.set(QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC));
        SessionsCompanion session;
        session.id = 1;
        session.clientUuid = u"shift-7"_s;
        session.waiterId = 7;
        session.status = u"open"_s;
        session.openedAt = clock.nowUtc().addSecs(-3600);
        await(db.insert(db.sessions(), session));
    }

    QString sell(std::vector<CartLine> lines, bool paid)
    {
        OrderInput input;
        input.items = std::move(lines);
        input.waiterId = 7;
        input.preparationPrintMode = u"local"_s;
        qint64 total = 0;
        for (const CartLine &line : input.items)
            total += line.lineTotalCents();
        if (paid)
            input.applyPayment({PaymentMethod::cash, total, 0, {}, {}, {}});
        else
            input.paymentStatus = u"unpaid"_s;
        clock.advanceSeconds(30);
        return await(orders.createOrder(input));
    }

    std::vector<OrderItem> lines(const QString &order) { return storedLines(db, order); }

    // Whether the lines' index holds every line of the table again.
    bool indexWhole()
    {
        return await(db.run([](Connection &c) {
            const auto count = [&c](const QString &sql) { return std::get<qint64>(c.query(sql).front().at(0)); };
            return count(u"SELECT count(*) FROM order_items INDEXED BY order_items_order WHERE order_uuid > ''"_s)
                   == count(u"SELECT count(*) FROM order_items NOT INDEXED"_s);
        }));
    }

    // The items of the last ticket of `type` queued.
    Json lastTicketItems(const QString &type)
    {
        Json items = Json::array();
        for (const PrintOutboxData &row : rows()) {
            if (row.type != type)
                continue;
            const Json payload = Json::parse(toStd(row.payloadJson));
            items = payload.contains("items") ? payload["items"] : payload["order"]["items"];
        }
        return items;
    }
};

QStringList namesOf(const Json &items)
{
    QStringList names;
    for (const Json &item : items)
        names << fromStd(item["name"].get<std::string>()) + u" x"_s + QString::number(item["quantity"].get<qint64>());
    return names;
}

QStringList namesOf(const std::vector<OrderItem> &lines)
{
    QStringList names;
    for (const OrderItem &line : lines)
        names << line.name + u" x"_s + QString::number(line.quantity);
    return names;
}

const QStringList kDishes = {u"Tajine x2"_s, u"Harira x1"_s};

// What was sold before the damage (an order held earlier) and the order whose entries it hit.
struct Sold
{
    QString earlier;
    QString order;
    qint64 tajineLine = 0;
};

} // namespace

// The lines' index loses entries with no read failing, while the till runs. Whatever reads an
// order's lines holds every one of them all the same: the index is made again and the read runs
// once more. The order: 2 x Tajine (110,00) and 1 x Harira (15,00).
TEST(OrderLines, EveryReadOfAnOrderHoldsEveryLineWhateverTheIndexLost)
{
    struct Damage
    {
        const char *name;
        std::function<void(const QString &path)> before;  // before the order is recorded
        std::function<void(const QString &path, const Sold &)> after;
    };
    const Damage damages[] = {
        {"one entry lost", {},
         [](const QString &path, const Sold &sold) {
             keepIndexEntries(path, u"order_items_order"_s, u"id <> "_s + QString::number(sold.tajineLine));
         }},
        {"both entries lost", {},
         [](const QString &path, const Sold &sold) {
             keepIndexEntries(path, u"order_items_order"_s, u"order_uuid <> '"_s + sold.order + u"'"_s);
         }},
        {"an older copy of the index's pages put back",
         [](const QString &path) { keepIndexAsItIs(path, u"order_items_order"_s); },
         [](const QString &path, const Sold &) { putBackIndexKept(path, u"order_items_order"_s); }},
    };

    struct Read
    {
        const char *name;
        bool paid;  // the sold items count paid orders; a merge and a split move open ones
        std::function<void(Till &, const Sold &)> check;
    };
    const Read reads[] = {
        {"the kitchen ticket", false,
         [](Till &t, const Sold &sold) {
             EXPECT_TRUE(await(t.print().printPreparation(sold.order, true)));
             EXPECT_EQ(namesOf(t.lastTicketItems(u"preparation"_s)), kDishes);
             EXPECT_TRUE(await(t.print().preparationAlreadyQueued(sold.order)));
         }},
        {"the receipt", true,
         [](Till &t, const Sold &sold) {
             EXPECT_TRUE(await(t.print().printOrderReceipt(sold.order, true)));
             EXPECT_EQ(namesOf(t.lastTicketItems(u"receipt"_s)), kDishes);
         }},
        {"the order's details", false,
         [](Till &t, const Sold &sold) { EXPECT_EQ(namesOf(await(OrderQueries::lines(t.db, sold.order))), kDishes); }},
        {"the orders list", false,
         [](Till &t, const Sold &sold) {
             OrderListFilter filter;
             filter.waiterId = 7;
             const ScopedOrderList list = await(OrderListAnswers::readScoped(t.db, filter, 7, t.clock.nowUtc()));
             EXPECT_EQ(list.answer.itemCounts.value(sold.order), 3);
         }},
        {"the orders list watched", false,
         [](Till &t, const Sold &sold) {
             OrderListFilter filter;
             filter.waiterId = 7;
             std::optional<OrderListAnswer> answer;
             WatchHandle watch =
                 OrderListAnswers::watch(t.db, filter, t.clock, [&answer](const OrderListAnswer &a) { answer = a; });
             ASSERT_TRUE(waitUntil([&answer] { return answer.has_value(); }));
             EXPECT_EQ(answer->itemCounts.value(sold.order), 3);
         }},
        {"the session's sold items", true,
         [](Till &t, const Sold &) {
             const std::vector<SoldItem> items = await(t.orders.soldItemsForSession(1));
             QStringList names;
             for (const SoldItem &item : items)
                 names << item.name + u" x"_s + QString::number(item.quantity);
             EXPECT_EQ(names, kDishes);
         }},
        {"the day's sold items", true,
         [](Till &t, const Sold &) {
             ClosingFigures figures(t.db, t.orders, t.settings);
             EXPECT_EQ(namesOf(await(figures.currentDayItems())), kDishes);
         }},
        {"a merge", false,
         [](Till &t, const Sold &sold) {
             await(t.orders.mergeOrders(sold.earlier, {sold.order}));
             EXPECT_EQ(namesOf(t.lines(sold.earlier)), (QStringList{u"Msemen x1"_s} + kDishes));
             EXPECT_TRUE(t.lines(sold.order).empty());
             EXPECT_EQ(orderHeld(t.db, sold.earlier).totalCents, 900 + 12500);
             EXPECT_EQ(orderHeld(t.db, sold.earlier).lineCount, 3);
         }},
        {"a split", false,
         [](Till &t, const Sold &sold) {
             const QString split =
                 await(t.orders.splitOrder(sold.order, {cartLine(2, u"Harira"_s, 1, 1500)}, std::nullopt, u"local"_s));
             EXPECT_EQ(namesOf(t.lines(sold.order)), QStringList{u"Tajine x2"_s});
             EXPECT_EQ(namesOf(t.lines(split)), QStringList{u"Harira x1"_s});
             EXPECT_EQ(orderHeld(t.db, sold.order).totalCents, 11000);
             EXPECT_EQ(orderHeld(t.db, sold.order).lineCount, 1);
         }},
    };

    for (const Damage &damage : damages) {
        for (const Read &read : reads) {
            SCOPED_TRACE(std::string(damage.name) + ", " + read.name);
            Till t;
            const QString path = databasePath(t.dir);
            Sold sold;
            sold.earlier = t.sell({cartLine(3, u"Msemen"_s, 1, 900)}, false);
            if (damage.before)
                damage.before(path);
            sold.order = t.sell({cartLine(1, u"Tajine"_s, 2, 5500), cartLine(2, u"Harira"_s, 1, 1500)}, read.paid);
            sold.tajineLine = t.lines(sold.order).front().id;
            damage.after(path, sold);
            ASSERT_FALSE(t.indexWhole());
            DatabaseLog log;

            read.check(t, sold);
            EXPECT_TRUE(t.indexWhole());
            EXPECT_EQ(log.count(u"indexes are made again"_s), 1);
        }
    }
}

// A data folder of the last version: its orders keep no count of their lines. Such an order reads
// whole, its lines counted once beside the writer (an entry its index lost is made again first),
// and then keeps its count, which the next reads compare with.
TEST(OrderLines, AnOrderOfTheLastVersionReadsWholeThenKeepsItsCount)
{
    for (const bool entryLost : {false, true}) {
        SCOPED_TRACE(entryLost ? "one entry lost" : "sound");
        OrdersFixture f;
        const QString path = databasePath(f.dir);
        QString order;
        {
            ZantoDatabase earlier(_openConnection());
            SequenceUuidGenerator uuids;
            FakeClock clock;
            OutboxRepository outbox(earlier, uuids, clock);
            OrdersRepository orders(earlier, outbox, OrdersFixture::terminalUuid(), uuids, clock);
            order = await(orders.createOrder(cashSale(1, u"Tajine"_s, 5500)));
            earlier.close();
        }
        {
            // As the last version wrote it: two lines, and no count beside them.
            Connection c;
            c.open(path);
            c.executeScript(u"DELETE FROM order_items; ALTER TABLE orders DROP COLUMN line_count"_s);
            c.execute(u"INSERT INTO order_items (order_uuid, name, quantity)"
                      " VALUES (?1, 'Tajine', 2), (?1, 'Harira', 1)"_s,
                      {order});
        }
        if (entryLost)
            keepIndexEntries(path, u"order_items_order"_s, u"name <> 'Tajine'"_s);
        DatabaseLog log;

        EXPECT_EQ(namesOf(await(OrderQueries::lines(f.db, order))), kDishes);
        EXPECT_EQ(f.order(order).lineCount, 2);
        EXPECT_EQ(log.count(u"indexes are made again"_s), entryLost ? 1 : 0);
        // A count gone stale (a line written by a build that keeps none) is counted again beside the
        // writer: the read is neither short nor failed.
        f.execute(u"INSERT INTO order_items (order_uuid, name, quantity) VALUES ('"_s + order + u"', 'Thé', 1)"_s);
        EXPECT_EQ(namesOf(await(OrderQueries::lines(f.db, order))), kDishes + QStringList{u"Thé x1"_s});
        EXPECT_EQ(f.order(order).lineCount, 3);
    }
}
