#include "data/local/order_lines.h"
#include "data/local/order_list_answer.h"

#include "support/orders_fixture.h"
#include "support/wait_until.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct Watched
{
    std::vector<QStringList> answers;

    QStringList next(std::size_t count)
    {
        EXPECT_TRUE(waitUntil([&] { return answers.size() >= count; }));
        return answers.size() >= count ? answers[count - 1] : QStringList();
    }
};

OrdersCompanion orderAt(const QString &uuid, const QDateTime &at)
{
    OrdersCompanion order;
    order.clientUuid = uuid;
    order.waiterId = std::optional<qint64>(7);
    order.createdAt = at.toUTC();
    return order;
}

} // namespace

TEST(OrderListAnswers, TheWatchedListReadsItsPeriodAtEveryAnswer)
{
    const QDateTime evening(QDate(2026, 3, 14), QTime(23, 50), Qt::LocalTime);
    struct Case
    {
        const char *period;
        QDateTime old;      // listed at first, no longer once the clock has moved
        qint64 movedBy;     // seconds the clock moves
    };
    const Case cases[] = {
        {"today", evening.addSecs(-3000), 1200},            // 23:00; the clock passes midnight
        {"week", evening.addSecs(-604800 + 60), 120},       // a week less a minute; then more than a week
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.period);
        OrdersFixture f;
        f.clock.set(evening);
        await(f.db.insert(f.db.orders(), orderAt(u"old"_s, c.old)));
        OrderListFilter filter;
        filter.period = QString::fromLatin1(c.period);
        Watched watched;
        WatchHandle handle = OrderListAnswers::watch(f.db, filter, f.clock, [&](const OrderListAnswer &answer) {
            watched.answers.push_back(uuidsOf(answer.orders));
        });
        EXPECT_EQ(watched.next(1), QStringList{u"old"_s});

        f.clock.advanceSeconds(c.movedBy);
        // A sale made after the move: the list's next answer is read at the new time.
        await(f.db.insert(f.db.orders(), orderAt(u"new"_s, f.clock.nowUtc())));
        EXPECT_EQ(watched.next(2), QStringList{u"new"_s});
    }
}

namespace {

// Every job handed to the database done and every answer it gave delivered, re-runs included.
void deliverAnswers(ZantoDatabase &db)
{
    for (int round = 0; round < 2; ++round) {
        await(db.run([](Connection &) {}));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

OrderInput sale(qint64 waiterId, std::optional<qint64> tableId, std::vector<CartLine> lines)
{
    OrderInput input;
    input.items = std::move(lines);
    input.waiterId = waiterId;
    input.tableId = tableId;
    input.paymentStatus = u"unpaid"_s;
    input.preparationPrintMode = u"local"_s;
    return input;
}

OrderListAnswer freshRead(OrdersFixture &f, const OrderListFilter &filter)
{
    return await(OrderLines::run(f.db, [&f, filter, now = f.clock.nowUtc()](Connection &c, OrderLinesPass pass) {
        return OrderListAnswers::read(pass, c, f.db, filter, now);
    }));
}

} // namespace

// Whatever writes the orders or their lines, the watched list's last answer is the list a fresh read
// gives: the same orders in the same order, the same fields and the same item counts.
TEST(OrderListAnswers, TheWatchedListIsAlwaysAFreshReadOfTheDatabase)
{
    OrdersFixture f;
    f.clock.set(QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC));
    f.addSession(1, u"shift-7"_s, 7);
    f.addSession(2, u"shift-8"_s, 8);
    for (qint64 table = 1; table <= 4; ++table)
        f.addTable(table);
    // The member's own list within the open shifts, and every waiter's unpaid orders.
    OrderSessionScope scope;
    scope.loaded = true;
    scope.openSessionIds = {1, 2};
    OrderListFilter own;
    own.waiterId = 7;
    own.scope = scope;
    OrderListFilter unpaid;
    unpaid.status = u"unpaid"_s;
    unpaid.scope = scope;

    QStringList held;
    for (int i = 0; i < 4; ++i) {
        f.clock.advanceSeconds(30);
        held << await(f.orders.createOrder(
            sale(7, 1 + i % 2, {cartLine(1, u"Thé"_s, 2, 600), cartLine(2, u"Msemen"_s, 1, 900)})));
    }
    std::optional<OrderListAnswer> ownAnswer;
    std::optional<OrderListAnswer> unpaidAnswer;
    WatchHandle ownWatch = OrderListAnswers::watch(f.db, own, f.clock, [&](const OrderListAnswer &a) { ownAnswer = a; });
    WatchHandle unpaidWatch =
        OrderListAnswers::watch(f.db, unpaid, f.clock, [&](const OrderListAnswer &a) { unpaidAnswer = a; });
    deliverAnswers(f.db);

    struct Write
    {
        const char *name;
        std::function<void()> write;
    };
    const Write writes[] = {
        {"a sale", [&] { held << await(f.orders.createOrder(sale(7, 3, {cartLine(3, u"Harira"_s, 3, 2500)}))); }},
        {"a payment",
         [&] {
             OrderPayment payment;
             payment.paymentMethod = u"card"_s;
             payment.cardCents = 2100;
             ASSERT_EQ(await(f.orders.payOrder(held[0], payment)), PayOrderResult::paid);
         }},
        {"a split", [&] { held << await(f.orders.splitOrder(held[1], {cartLine(1, u"Thé"_s, 1, 600)}, 4, u"local"_s)); }},
        {"a merge", [&] { await(f.orders.mergeOrders(held[2], {held[3]})); }},
        {"a cancellation",
         [&] {
             // Every line split away empties the order, which is then cancelled.
             await(f.orders.splitOrder(held.last(), {cartLine(1, u"Thé"_s, 1, 600)}, std::nullopt, u"local"_s));
         }},
        {"another member's sale", [&] { await(f.orders.createOrder(sale(8, 2, {cartLine(3, u"Harira"_s, 1, 2500)}))); }},
        {"a pulled order",
         [&] {
             // As the pull writes an order taken on another till: the order, then its lines.
             await(f.db.transaction([&f](Connection &c) {
                 OrdersCompanion order;
                 order.clientUuid = u"pulled"_s;
                 order.serverNumber = std::optional<qint64>(77);
                 order.waiterId = std::optional<qint64>(7);
                 order.staffSessionId = std::optional<qint64>(1);
                 order.totalCents = qint64(4000);
                 order.createdAt = f.clock.nowUtc().addSecs(-45);
                 order.lineCount = qint64(2);
                 insert(c, f.db.orders(), order);
                 for (qint64 quantity : {2, 5}) {
                     OrderItemsCompanion line;
                     line.orderUuid = u"pulled"_s;
                     line.name = u"Tajine"_s;
                     line.quantity = quantity;
                     insert(c, f.db.orderItems(), line);
                 }
             }));
         }},
        {"a pulled order's lines changed",
         [&] {
             OrderItemsCompanion more;
             more.quantity = qint64(9);
             await(f.db.update(f.db.orderItems(), more, f.db.orderItems().name == u"Tajine"_s));
         }},
    };
    for (const Write &w : writes) {
        SCOPED_TRACE(w.name);
        f.clock.advanceSeconds(30);
        w.write();
        deliverAnswers(f.db);
        for (const auto &[answer, filter] : {std::pair{&ownAnswer, &own}, std::pair{&unpaidAnswer, &unpaid}}) {
            ASSERT_TRUE(answer->has_value());
            const OrderListAnswer fresh = freshRead(f, *filter);
            EXPECT_EQ(uuidsOf((*answer)->orders), uuidsOf(fresh.orders));
            EXPECT_TRUE((*answer)->orders == fresh.orders);
            EXPECT_EQ((*answer)->itemCounts, fresh.itemCounts);
        }
    }
    // The writes did reach both lists.
    EXPECT_TRUE(ownAnswer->itemCounts.value(u"pulled"_s) == 18);
    EXPECT_FALSE(uuidsOf(unpaidAnswer->orders).contains(held[0]));
}

// The item counts are read by one statement of a few lengths: a list that grows by one order at
// each sale prepares, and keeps, no new statement each time, and every count stays its order's.
TEST(OrderListAnswers, AGrowingListCountsItsItemsWithAFewStatements)
{
    OrdersFixture f;
    f.clock.set(QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC));
    OrderListFilter filter;
    filter.waiterId = 7;
    const auto statements = [&f] { return await(f.db.run([](Connection &c) { return c.cachedStatementCount(); })); };
    int before = 0;
    for (int listed = 1; listed <= 70; ++listed) {
        f.clock.advanceSeconds(30);
        const QString uuid =
            await(f.orders.createOrder(sale(7, std::nullopt, {cartLine(1, u"Thé"_s, listed, 600)})));
        const OrderListAnswer answer = freshRead(f, filter);
        ASSERT_EQ(answer.orders.size(), qsizetype(listed));
        ASSERT_EQ(answer.itemCounts.size(), listed);
        ASSERT_EQ(answer.itemCounts.value(uuid), listed);
        ASSERT_EQ(answer.itemCounts.value(answer.orders.back().clientUuid), 1);
        // From the second sale on: the first two prepare the sale's own statements.
        if (listed == 2)
            before = statements();
    }
    // One more for 17 to 64 orders, one more past 64.
    EXPECT_LE(statements(), before + 2);
}

// An order a write left as it was comes in the next answer as the very order of the last one, its
// texts shared: whoever compares the two answers finds it unchanged without reading its texts. A
// changed order, and a new one, come as read.
TEST(OrderListAnswers, AnOrderLeftAsItWasComesAsTheSameOrder)
{
    OrdersFixture f;
    f.clock.set(QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC));
    std::vector<OrderListAnswer> answers;
    OrderListFilter filter;
    filter.waiterId = 7;
    const QString kept = await(f.orders.createOrder(sale(7, 3, {cartLine(3, u"Harira"_s, 2, 2500)})));
    f.clock.advanceSeconds(30);
    const QString paid = await(f.orders.createOrder(sale(7, 4, {cartLine(1, u"Thé"_s, 1, 600)})));
    WatchHandle handle = OrderListAnswers::watch(f.db, filter, f.clock,
                                                 [&](const OrderListAnswer &answer) { answers.push_back(answer); });
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 1; }));

    f.clock.advanceSeconds(30);
    const QString sold = await(f.orders.createOrder(sale(7, 2, {cartLine(4, u"Pastilla"_s, 1, 9500)})));
    OrderPayment payment;
    payment.paymentMethod = u"cash"_s;
    payment.cashCents = 600;
    ASSERT_EQ(await(f.orders.payOrder(paid, payment)), PayOrderResult::paid);
    deliverAnswers(f.db);
    ASSERT_GE(answers.size(), 2u);
    const auto find = [](const OrderListAnswer &answer, const QString &uuid) -> const Order & {
        return *std::find_if(answer.orders.cbegin(), answer.orders.cend(),
                             [&](const Order &order) { return order.clientUuid == uuid; });
    };
    const OrderListAnswer &before = answers.front();
    const OrderListAnswer &after = answers.back();
    ASSERT_EQ(uuidsOf(after.orders), (QStringList{sold, paid, kept}));
    EXPECT_EQ(after.orders, freshRead(f, filter).orders);
    // Shared texts: the very same characters, not equal ones read again.
    EXPECT_EQ(find(after, kept).localNumber->constData(), find(before, kept).localNumber->constData());
    EXPECT_EQ(find(after, kept).clientUuid.constData(), find(before, kept).clientUuid.constData());
    EXPECT_NE(find(after, paid).clientUuid.constData(), find(before, paid).clientUuid.constData());
    EXPECT_EQ(find(after, paid).paymentStatus, u"paid"_s);
}

// A file of the last version: its orders keep no count of their lines, so the watched list has
// them confirmed first, and the till goes on writing meanwhile. A run that met them before their
// counts were kept is no disagreement: no error for sound orders, and the list then answers with
// every count.
TEST(OrderListAnswers, TheWatchedListConfirmsALastVersionFileWhileTheTillWrites)
{
    OrdersFixture f;
    f.clock.set(QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC));
    constexpr int kOrders = 250;
    await(f.db.transaction([&f](Connection &c) {
        for (int i = 0; i < kOrders; ++i) {
            OrdersCompanion order = orderAt(u"earlier-"_s + QString::number(i), f.clock.nowUtc().addSecs(-i));
            order.totalCents = qint64(3000);
            insert(c, f.db.orders(), order);
            for (const qint64 quantity : {1, 2}) {
                OrderItemsCompanion line;
                line.orderUuid = *order.clientUuid;
                line.name = u"Harira"_s;
                line.quantity = quantity;
                line.lineTotalCents = qint64(1000) * quantity;
                insert(c, f.db.orderItems(), line);
            }
        }
        OrdersCompanion other = orderAt(u"other-member"_s, f.clock.nowUtc());
        other.waiterId = std::optional<qint64>(8);
        other.lineCount = qint64(50000);
        insert(c, f.db.orders(), other);
    }));
    // Lines of another member's order, so that counting without the index takes a while.
    f.execute(u"INSERT INTO order_items (order_uuid, name, quantity)"
              " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000)"
              " SELECT 'other-member', 'Pain', 1 FROM n"_s);
    OrderListFilter filter;
    filter.waiterId = 7;
    std::optional<OrderListAnswer> answer;
    QStringList errors;
    WatchHandle watch = OrderListAnswers::watch(
        f.db, filter, f.clock, [&answer](const OrderListAnswer &a) { answer = a; },
        [&errors](const QString &error) { errors << error; });

    // Writes to the orders, each committed while the first confirmation may still be under way.
    for (int i = 0; i < 100 && !answer; ++i) {
        OrdersCompanion note;
        note.note = u"note "_s + QString::number(i);
        await(f.db.update(f.db.orders(), note, f.db.orders().waiterId == 8));
    }
    ASSERT_TRUE(waitUntil([&answer] { return answer.has_value(); }));
    EXPECT_EQ(errors, QStringList());
    EXPECT_EQ(answer->orders.size(), kOrders);
    for (const Order &order : answer->orders)
        EXPECT_EQ(answer->itemCounts.value(order.clientUuid), 3) << order.clientUuid.toStdString();
    EXPECT_EQ(f.order(u"earlier-0"_s).lineCount, 2);
}
