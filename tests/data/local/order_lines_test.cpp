#include "data/local/closing_figures.h"
#include "data/local/order_lines.h"
#include "data/local/order_list_answer.h"
#include "data/local/order_queries.h"
#include "data/local/orders_repository.h"
#include "data/sync/outbox_repository.h"
#include "i18n/app_strings.h"

#include "damaged_file.h"
#include "support/orders_fixture.h"
#include "support/print_service_fixture.h"
#include "support/sequence_uuid_generator.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>
#include <utility>

using namespace Qt::StringLiterals;

// A read of lines may end with orders to confirm first, so only a driver (OrderLines::confirming,
// OrderLines::run, the watched orders list) reads them: a read without the pass a driver hands its
// job does not compile, and nobody else can make one.
template<typename... Args>
concept ReadsLines = requires(Args &&...args) { OrderLines::of(std::forward<Args>(args)...); };
static_assert(!ReadsLines<Connection &, const ZantoDatabase &, const Order &>);
static_assert(!ReadsLines<Connection &, const ZantoDatabase &, const std::vector<Order> &>);
static_assert(!std::is_default_constructible_v<OrderLinesPass>);
static_assert(ReadsLines<OrderLinesPass, Connection &, const ZantoDatabase &, const Order &>);
static_assert(ReadsLines<OrderLinesPass, Connection &, const ZantoDatabase &, const std::vector<Order> &>);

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
             const std::vector<SoldItem> items = await(t.orders.soldItemsForSession(1)).items;
             QStringList names;
             for (const SoldItem &item : items)
                 names << item.name + u" x"_s + QString::number(item.quantity);
             EXPECT_EQ(names, kDishes);
         }},
        {"the day's sold items", true,
         [](Till &t, const Sold &) {
             ClosingFigures figures(t.db, t.orders, t.settings);
             EXPECT_EQ(namesOf(await(figures.currentDayItems()).itemsJson()), kDishes);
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

namespace {

// Two orders held open: A, 2 x Tajine and 1 x Harira (125,00), and B, 1 x Couscous and 1 x Thé
// (127,00).
struct TwoOrders
{
    QString a;
    QString b;
    qint64 tajineLine = 0;
};

TwoOrders holdTwo(Till &t)
{
    TwoOrders held;
    held.a = t.sell({cartLine(1, u"Tajine"_s, 2, 5500), cartLine(2, u"Harira"_s, 1, 1500)}, false);
    held.b = t.sell({cartLine(4, u"Couscous"_s, 1, 12000), cartLine(5, u"Thé"_s, 1, 700)}, false);
    held.tajineLine = t.lines(held.a).front().id;
    return held;
}

// The last receipt queued for the order.
Json lastReceipt(Till &t)
{
    Json receipt;
    for (const PrintOutboxData &row : t.rows())
        if (row.type == u"receipt")
            receipt = Json::parse(toStd(row.payloadJson));
    return receipt;
}

} // namespace

// Lines that disagree with their order, its count and its total alike, are damage, not a count an
// older build left stale: the lines found are kept, the order is named at error level once, and it
// keeps a mark that its receipt and its kitchen ticket print, so that a later start still tells it.
TEST(OrderLines, LinesThatDisagreeWithTheirOrderAreNamedAndMarkedNeverSetQuietly)
{
    struct Damage
    {
        const char *name;
        std::function<void(Till &, const QString &path, const TwoOrders &)> make;
        bool onA;  // which order it hits: A, else both
        QStringList linesOfA;
        bool indexRemade;
    };
    const Damage damages[] = {
        {"a line deleted, an older index page still pointing at it",
         [](Till &, const QString &path, const TwoOrders &held) {
             keepIndexAsItIs(path, u"order_items_order"_s);
             {
                 Connection c;
                 c.open(path);
                 c.execute(u"DELETE FROM order_items WHERE id = ?"_s, {held.tajineLine});
             }
             putBackIndexKept(path, u"order_items_order"_s);
         },
         true, {u"Harira x1"_s}, true},
        {"the orders' rows from before a merge written back",
         [](Till &t, const QString &path, const TwoOrders &held) {
             await(t.orders.mergeOrders(held.a, {held.b}));
             Connection c;
             c.open(path);
             c.execute(u"UPDATE orders SET status = 'pending', merged_into_uuid = NULL, line_count = 2,"
                       " total_cents = ? WHERE client_uuid = ?"_s,
                       {qint64(12500), held.a});
             c.execute(u"UPDATE orders SET status = 'pending', merged_into_uuid = NULL, line_count = 2,"
                       " total_cents = ? WHERE client_uuid = ?"_s,
                       {qint64(12700), held.b});
         },
         false, kDishes + QStringList{u"Couscous x1"_s, u"Thé x1"_s}, false},
    };
    const QString warning = AppStrings::of(u"fr"_s).orderLinesDamaged();

    for (const Damage &damage : damages) {
        SCOPED_TRACE(damage.name);
        Till t;
        const TwoOrders held = holdTwo(t);
        damage.make(t, databasePath(t.dir), held);
        DatabaseLog log;

        EXPECT_TRUE(await(t.print().printOrderReceipt(held.a, true)));
        const Json receipt = lastReceipt(t);
        EXPECT_EQ(namesOf(receipt["order"]["items"]), damage.linesOfA);
        EXPECT_EQ(receipt["order"]["total"], 125.0);
        EXPECT_EQ(receipt["order"].value("lines_warning", ""), toStd(warning));
        EXPECT_TRUE(await(t.print().printPreparation(held.a, true)));
        const Json kitchen = Json::parse(toStd(t.rows().back().payloadJson));
        EXPECT_EQ(namesOf(kitchen["items"]), damage.linesOfA);
        EXPECT_EQ(kitchen["order"].value("lines_warning", ""), toStd(warning));

        const Order a = orderHeld(t.db, held.a);
        EXPECT_TRUE(a.linesDamaged);
        EXPECT_EQ(a.lineCount, qint64(damage.linesOfA.size()));
        EXPECT_EQ(log.countAt(QtCriticalMsg, *a.localNumber + u" (key "_s + held.a + u")"_s), 1);
        EXPECT_EQ(log.count(u"indexes are made again"_s), damage.indexRemade ? 1 : 0);

        // B: nothing of it is left under it, while its row still asks 127,00.
        EXPECT_TRUE(await(OrderQueries::lines(t.db, held.b)).size() == (damage.onA ? 2u : 0u));
        const Order b = orderHeld(t.db, held.b);
        EXPECT_EQ(b.linesDamaged, !damage.onA);
        EXPECT_EQ(log.countAt(QtCriticalMsg, u"(key "_s + held.b + u")"_s), damage.onA ? 0 : 1);
        if (!damage.onA) {
            EXPECT_FALSE(await(t.print().printPreparation(held.b, true)));
            EXPECT_FALSE(await(t.print().preparationAlreadyQueued(held.b)));
        }

        // Read again, as at the next start: the mark is kept, nothing is logged again.
        EXPECT_TRUE(await(t.print().printOrderReceipt(held.a, true)));
        EXPECT_EQ(lastReceipt(t)["order"].value("lines_warning", ""), toStd(warning));
        EXPECT_EQ(log.countAt(QtCriticalMsg, u"disagree"_s), damage.onA ? 1 : 2);
    }
}

// A count an older build left stale as it wrote lines (it keeps none, but makes the order's total
// from its lines): the lines are counted again and the count kept quietly, with no mark.
TEST(OrderLines, ACountAnOlderBuildLeftStaleIsKeptQuietly)
{
    struct Write
    {
        const char *name;
        QString sql;  // ?1: A, ?2: B
        QStringList linesOfA;
    };
    const Write writes[] = {
        {"a merge of B into A",
         u"UPDATE order_items SET order_uuid = ?1 WHERE order_uuid = ?2;"
         " UPDATE orders SET total_cents = 25200 WHERE client_uuid = ?1;"
         " UPDATE orders SET status = 'merged', merged_into_uuid = ?1 WHERE client_uuid = ?2"_s,
         kDishes + QStringList{u"Couscous x1"_s, u"Thé x1"_s}},
        {"a split of the Harira out of A",
         u"INSERT INTO orders (client_uuid, local_number, total_cents, created_at, split_from_uuid)"
         " VALUES ('split-1', 'T3F9A-9', 1500, 1773400000, ?1);"
         " UPDATE order_items SET order_uuid = 'split-1' WHERE order_uuid = ?1 AND name = 'Harira';"
         " UPDATE orders SET total_cents = 11000 WHERE client_uuid = ?1"_s,
         {u"Tajine x2"_s}},
    };
    for (const Write &write : writes) {
        SCOPED_TRACE(write.name);
        Till t;
        const TwoOrders held = holdTwo(t);
        {
            Connection c;
            c.open(databasePath(t.dir));
            c.executeScript(QString(write.sql)
                                .replace(u"?1"_s, u"'"_s + held.a + u"'"_s)
                                .replace(u"?2"_s, u"'"_s + held.b + u"'"_s));
        }
        DatabaseLog log;

        EXPECT_TRUE(await(t.print().printOrderReceipt(held.a, true)));
        EXPECT_EQ(namesOf(lastReceipt(t)["order"]["items"]), write.linesOfA);
        EXPECT_FALSE(lastReceipt(t)["order"].contains("lines_warning"));
        EXPECT_TRUE(await(OrderQueries::lines(t.db, held.b)).size() == (write.linesOfA.size() > 1 ? 0u : 2u));
        for (const QString &order : {held.a, held.b}) {
            EXPECT_FALSE(orderHeld(t.db, order).linesDamaged);
            EXPECT_EQ(orderHeld(t.db, order).lineCount, qint64(t.lines(order).size()));
        }
        EXPECT_EQ(log.countAt(QtCriticalMsg, u"disagree"_s), 0);
    }
}

// Two damages that agree: the order's count lowered with the line it lost. The count agrees with
// the lines, but the total the till made from them does not. A line gone from the table is damage:
// the order is named at error level once and marked, and its receipt, its kitchen ticket and the
// sold products of its session and day say so, at the first read. A line lost from the lines' index
// alone is found again: the index is made again, and the order is whole and unmarked.
TEST(OrderLines, LinesThatAgreeWithTheirCountButNotWithTheTotalTheTillMadeAreTold)
{
    struct Loss
    {
        const char *name;
        std::function<void(const QString &path, qint64 line)> make;
        QStringList lines;
        bool warned;
    };
    const Loss losses[] = {
        {"a line deleted",
         [](const QString &path, qint64 line) {
             Connection c;
             c.open(path);
             c.execute(u"DELETE FROM order_items WHERE id = ?"_s, {line});
         },
         {u"Harira x1"_s}, true},
        {"a line's entry lost from the lines' index",
         [](const QString &path, qint64 line) {
             keepIndexEntries(path, u"order_items_order"_s, u"id <> "_s + QString::number(line));
         },
         kDishes, false},
    };
    const std::string warning = toStd(AppStrings::of(u"fr"_s).orderLinesDamaged());
    for (const Loss &loss : losses) {
        SCOPED_TRACE(loss.name);
        Till t;
        const QString order = t.sell({cartLine(1, u"Tajine"_s, 2, 5500), cartLine(2, u"Harira"_s, 1, 1500)}, true);
        loss.make(databasePath(t.dir), t.lines(order).front().id);
        executeSql(t.db, u"UPDATE orders SET line_count = line_count - 1"_s);
        DatabaseLog log;

        const SoldItems session = await(t.orders.soldItemsForSession(1));
        EXPECT_EQ(session.linesWarned, loss.warned) << "the first read of the session's sold products";
        QStringList names;
        for (const SoldItem &item : session.items)
            names << item.name + u" x"_s + QString::number(item.quantity);
        EXPECT_EQ(names, loss.lines);
        ClosingFigures figures(t.db, t.orders, t.settings);
        EXPECT_EQ(await(figures.currentDayItems()).linesWarned, loss.warned);

        EXPECT_TRUE(await(t.print().printOrderReceipt(order, true)));
        const Json receipt = lastReceipt(t);
        EXPECT_EQ(namesOf(receipt["order"]["items"]), loss.lines);
        EXPECT_EQ(receipt["order"]["total"], 125.0);
        EXPECT_EQ(receipt["order"].value("lines_warning", ""), loss.warned ? warning : "");
        EXPECT_TRUE(await(t.print().printPreparation(order, true)));
        const Json kitchen = Json::parse(toStd(t.rows().back().payloadJson));
        EXPECT_EQ(namesOf(kitchen["items"]), loss.lines);
        EXPECT_EQ(kitchen["order"].value("lines_warning", ""), loss.warned ? warning : "");

        const Order held = orderHeld(t.db, order);
        EXPECT_EQ(held.linesDamaged, loss.warned);
        EXPECT_EQ(held.lineCount, qint64(loss.lines.size()));
        EXPECT_EQ(log.countAt(QtCriticalMsg, u"(key "_s + order + u")"_s), loss.warned ? 1 : 0);
        EXPECT_TRUE(t.indexWhole());
    }
}
