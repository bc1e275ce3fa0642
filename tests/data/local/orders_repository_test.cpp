/*
 * Checks how the till creates, pays, splits and merges orders, looking both at the rows left in
 * the database and at the operations queued in the outbox. Every test works on a fresh
 * OrdersFixture, so numbering starts anew and rows can be counted exactly. The last tests damage
 * an SQLite index after the orders are created and while the database is open, then act on the
 * orders. They read the result without indexes, so the damage cannot hide a wrong row, and finally
 * require the closed file to pass an integrity check.
 */
#include "data/local/orders_repository.h"

#include "data/local/app_state_repository.h"
#include "data/local/till_queries.h"
#include "damaged_file.h"
#include "support/orders_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// An unpaid order, by default without lines. Tests that need a paid sale call applyPayment on the
// result.
OrderInput heldOrder(std::vector<CartLine> items = {})
{
    OrderInput input;
    input.items = std::move(items);
    input.paymentStatus = u"unpaid"_s;
    input.preparationPrintMode = u"local"_s;
    return input;
}

// Parsed, so a test can look at one key without depending on the spacing or key order of the
// stored text.
Json payloadOf(const OutboxData &operation)
{
    return Json::parse(toStd(operation.payloadJson));
}

} // namespace

TEST(CartLineTotal, CountedWeighedAndUnpricedLines)
{
    struct Case
    {
        std::optional<qint64> price;
        qint64 quantity;
        std::optional<double> weight;
        qint64 expected;
    };
    // Without a weight the total is price times count: 450 x 3 = 1350. With one it is price times
    // weight, rounded to the cent. A missing price, a weight that is not a number and a product
    // beyond the range of qint64 all give 0, not a wrapped amount.
    const Case cases[] = {
        {450, 3, std::nullopt, 1350},
        {std::nullopt, 4, std::nullopt, 0},
        {999, 1, 0.5, 500},      // 499.5 rounds away from zero
        {999, 3, 0.5, 500},      // the weight prices the line, not the count
        {-999, 1, 0.5, -500},
        {100, 1, std::numeric_limits<double>::quiet_NaN(), 0},
        {100, 1, 1e300, 0},
        {std::numeric_limits<qint64>::max(), 2, std::nullopt, 0},
    };
    for (const Case &c : cases) {
        CartLine line = cartLine(1, u"x"_s, c.quantity, c.price);
        line.weight = c.weight;
        EXPECT_EQ(line.lineTotalCents(), c.expected) << c.quantity;
    }
}

TEST(LocalNumbers, FollowTheTerminalCounterAndNeverReset)
{
    struct Case
    {
        // No value means that the setting has no row at all, which is a different start from a row
        // holding unusable text.
        std::optional<QString> stored;
        QString first;
        QString second;
    };
    // After a stored 41 come 42 and 43. Text that is not a number starts the count at 1, and so
    // does the largest qint64, to which nothing can be added.
    const Case cases[] = {
        {std::nullopt, u"T3F9A-1"_s, u"T3F9A-2"_s},
        {u"41"_s, u"T3F9A-42"_s, u"T3F9A-43"_s},
        {u"abc"_s, u"T3F9A-1"_s, u"T3F9A-2"_s},
        {u""_s, u"T3F9A-1"_s, u"T3F9A-2"_s},
        {u"9223372036854775807"_s, u"T3F9A-1"_s, u"T3F9A-2"_s},
    };
    for (const Case &c : cases) {
        OrdersFixture f;
        // The counter is kept per terminal, under a key that ends in the terminal's uuid.
        const QString key = u"local_sequence:"_s + OrdersFixture::terminalUuid();
        if (c.stored)
            f.setSetting(key, *c.stored);
        const QString a = await(f.orders.createOrder(heldOrder()));
        // A split takes its number from the same counter.
        const QString b = await(f.orders.splitOrder(a, {}, std::nullopt, u"local"_s));
        EXPECT_EQ(f.order(a).localNumber, c.first);
        EXPECT_EQ(f.order(b).localNumber, c.second);
        // The setting holds the last number given out, not the next one: after T3F9A-43 the part
        // behind the dash is 43.
        EXPECT_EQ(f.setting(key), c.second.section(u'-', 1));
        EXPECT_EQ(payloadOf(f.operations().back())["local_reference"], toStd(c.second));
    }
}

TEST(CreateOrder, WritesOrderLinesTableAndOperationTogether)
{
    OrdersFixture f;
    f.addTable(4);
    // Waiter 5 has sessions 12 and 15 open and 16 closed, and session 20 belongs to waiter 6. The
    // order must get 15, so the choice skips closed sessions and other waiters' sessions and takes
    // the later of the two left.
    f.addSession(12, u"s-12"_s, 5);
    f.addSession(15, u"s-15"_s, 5);
    f.addSession(16, u"s-16"_s, 5, u"closed"_s);
    f.addSession(20, u"s-20"_s, 6);

    // Priced by weight: 999 x 0.5 = 499.5, stored as 500. The count of 2 plays no part in the
    // amount.
    CartLine weighed = cartLine(7, u"Olives"_s, 2, 999, {3, 1, 1});
    weighed.weight = 0.5;
    weighed.unit = u"kg"_s;
    weighed.comment = u"sans noyau"_s;
    // The lines come to 3000, 500 and, for the one without a price, 0. That makes 3500, which the
    // mixed payment below covers with 1500 in cash and 2000 by card.
    OrderInput input = heldOrder({cartLine(8, u"Thé"_s, 2, 1500), weighed, cartLine(std::nullopt, u"Eau"_s, 1, std::nullopt)});
    input.tableId = 4;
    input.waiterId = 5;
    input.customer.customerId = 77;
    input.delivery.deliveryMethodName = u"Coursier"_s;
    // The 250 milliseconds are there to be lost: the stored time is expected in whole seconds.
    input.scheduledFor = QDateTime(QDate(2026, 3, 14), QTime(19, 30, 15, 250), Qt::UTC);
    PaymentOutcome outcome{PaymentMethod::mixed, 1500, 2000, std::nullopt, std::nullopt, std::nullopt};
    input.applyPayment(outcome);
    input.storedCartAfter = u"{\"lines\":[]}"_s;

    const QString uuid = await(f.orders.createOrder(input));
    const Order order = f.order(uuid);
    EXPECT_EQ(order.localNumber, u"T3F9A-1"_s);
    EXPECT_EQ(order.staffSessionId, 15);
    EXPECT_EQ(order.totalCents, 3500);
    EXPECT_EQ(order.status, u"pending"_s);
    EXPECT_EQ(order.paymentStatus, u"paid"_s);
    EXPECT_EQ(order.paymentMethod, u"mixed"_s);
    EXPECT_EQ(order.cashCents, 1500);
    EXPECT_EQ(order.cardCents, 2000);
    EXPECT_EQ(order.customerId, 77);
    EXPECT_EQ(order.deliveryMethodName, u"Coursier"_s);
    EXPECT_EQ(order.scheduledFor->toUTC(), QDateTime(QDate(2026, 3, 14), QTime(19, 30, 15), Qt::UTC));
    // The fixture's clock is a fake one, so the creation time can be compared exactly.
    EXPECT_EQ(order.createdAt.toUTC(), f.clock.nowUtc());
    EXPECT_FALSE(order.synced);

    const auto lines = f.lines(uuid);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].lineTotalCents, 3000);
    EXPECT_EQ(lines[1].quantity, 2);  // the count stays; the weight goes to the server only
    EXPECT_EQ(lines[1].lineTotalCents, 500);
    // The options are stored in the order given and with their repetitions. Sorting or removing
    // duplicates here would change what was ordered.
    EXPECT_EQ(lines[1].optionIdsJson, u"[3,1,1]"_s);
    EXPECT_EQ(lines[1].unit, u"piece"_s);
    EXPECT_EQ(lines[1].comment, u"sans noyau"_s);
    EXPECT_EQ(lines[2].lineTotalCents, 0);
    EXPECT_EQ(lines[2].optionIdsJson, u"[]"_s);

    const auto table = await(f.db.select(f.db.zantoTables()).getSingle());
    EXPECT_EQ(table.status, u"occupied"_s);
    const auto ops = f.operations();
    // The whole sale queues a single operation, not one for each line or for the table.
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].type, u"order.created"_s);
    EXPECT_EQ(payloadOf(ops[0])["client_uuid"], toStd(uuid));

    EXPECT_EQ(await(AppStateRepository(f.db).get()), u"{\"lines\":[]}"_s)
            << "the sale stores the cart it leaves behind";

    // No waiter, and a waiter without an open session: no session. An order that is not a sale of
    // the cart leaves the stored cart alone.
    OrderInput noWaiter = heldOrder();
    EXPECT_EQ(f.order(await(f.orders.createOrder(noWaiter))).staffSessionId, std::nullopt);
    // Waiter 9 has no session at all, so the order is recorded without one instead of being
    // refused.
    noWaiter.waiterId = 9;
    EXPECT_EQ(f.order(await(f.orders.createOrder(noWaiter))).staffSessionId, std::nullopt);
    EXPECT_EQ(await(AppStateRepository(f.db).get()), u"{\"lines\":[]}"_s);
}

TEST(CreateOrder, AFailureInsideLeavesNothingBehind)
{
    struct Case
    {
        // Where the write is made to fail, shown in the messages.
        const char *where;
        QString trigger;
    };
    // Each trigger stops the write at a different point. The first fires only for the line named
    // boom, so the order's other line gets past it, and the rollback has to undo more than the
    // failing statement.
    const Case cases[] = {
        {"a line", u"CREATE TRIGGER boom BEFORE INSERT ON order_items WHEN NEW.name = 'boom' "
                   "BEGIN SELECT RAISE(ABORT, 'injected'); END;"_s},
        {"the operation", u"CREATE TRIGGER boom BEFORE INSERT ON outbox "
                          "BEGIN SELECT RAISE(ABORT, 'injected'); END;"_s},
        {"the emptied cart", u"CREATE TRIGGER boom BEFORE INSERT ON app_state_entries "
                             "BEGIN SELECT RAISE(ABORT, 'injected'); END;"_s},
    };
    for (const Case &c : cases) {
        OrdersFixture f;
        f.addTable(4);
        const QString key = u"local_sequence:"_s + OrdersFixture::terminalUuid();
        f.setSetting(key, u"41"_s);
        f.execute(u"INSERT INTO app_state_entries (key, value, updated_at) VALUES ('active_cart', 'the cart', 0)"_s);
        // Installed only once the cart is in place, because the third trigger would refuse that
        // insert as well.
        f.execute(c.trigger);
        OrderInput input = heldOrder({cartLine(1, u"Thé"_s, 1, 100), cartLine(2, u"boom"_s, 1, 100)});
        input.tableId = 4;
        input.storedCartAfter = u"{\"lines\":[]}"_s;
        EXPECT_THROW(await(f.orders.createOrder(input)), DatabaseError) << c.where;
        EXPECT_EQ(await(AppStateRepository(f.db).get()), u"the cart"_s)
                << c.where << ": the cart of a sale not recorded stays";
        // The number taken by the failed sale is given back, so the next sale becomes 42 and no
        // gap appears.
        EXPECT_EQ(f.setting(key), u"41"_s) << c.where;
        EXPECT_TRUE(f.allOrders().empty()) << c.where;
        EXPECT_EQ(await(f.db.select(f.db.orderItems()).count()), 0) << c.where;
        EXPECT_TRUE(f.operations().empty()) << c.where;
        // The sale would have made the table occupied. It must be free again along with everything
        // else.
        EXPECT_EQ(await(f.db.select(f.db.zantoTables()).getSingle()).status, u"free"_s) << c.where;
    }
}

TEST(PayOrder, RecordsTheFirstPaymentOfAnOpenOrderOnly)
{
    OrdersFixture f;
    const QString open = await(f.orders.createOrder(heldOrder({cartLine(1, u"Thé"_s, 2, 600)})));
    OrderPayment payment;
    payment.paymentMethod = u"card"_s;
    payment.cardCents = 1200;
    payment.receiptPrintMode = u"local"_s;
    payment.preparationPrintMode = u"local"_s;

    EXPECT_EQ(await(f.orders.payOrder(open, payment)), PayOrderResult::paid);
    Order paid = f.order(open);
    // Payment changes the payment status only. The order itself stays pending.
    EXPECT_EQ(paid.status, u"pending"_s);
    EXPECT_EQ(paid.totalCents, 1200);
    EXPECT_EQ(paid.paymentStatus, u"paid"_s);
    EXPECT_EQ(paid.paymentMethod, u"card"_s);
    EXPECT_EQ(paid.cardCents, 1200);
    EXPECT_FALSE(paid.synced);
    ASSERT_EQ(f.operations().size(), 2u);
    EXPECT_EQ(f.operations().back().type, u"order.paid"_s);

    // Already paid, merged into another order, emptied by a split: nothing more is recorded.
    const QString target = await(f.orders.createOrder(heldOrder({cartLine(2, u"Café"_s, 1, 300)})));
    const QString merged = await(f.orders.createOrder(heldOrder({cartLine(3, u"Jus"_s, 1, 400)})));
    await(f.orders.mergeOrders(target, {merged}));
    const QString emptied = await(f.orders.createOrder(heldOrder({cartLine(4, u"Pain"_s, 1, 100)})));
    // Every line is moved out, which cancels the order and leaves nothing to pay.
    await(f.orders.splitOrder(emptied, {cartLine(4, u"Pain"_s, 1, 100)}, std::nullopt, u"local"_s));
    // Counted after the merge and the split, which queue operations of their own, so the last
    // check concerns the refused payments alone.
    const auto before = f.operations().size();
    for (const QString &uuid : {open, merged, emptied}) {
        const Order was = f.order(uuid);
        // Another method and another amount than the first payment, so that a payment written by
        // mistake would show when the whole order is compared.
        OrderPayment again = payment;
        again.paymentMethod = u"cash"_s;
        again.cashCents = 999;
        EXPECT_EQ(await(f.orders.payOrder(uuid, again)), PayOrderResult::notOpen);
        EXPECT_EQ(f.order(uuid), was);
    }
    EXPECT_EQ(f.operations().size(), before);
}

TEST(SplitOrder, MovesLinesAndKeepsEveryCent)
{
    OrdersFixture f;
    // In cents the lines are 1350, 600, 600 and 600. The two identical teas are there because each
    // requested tea has to take a different stored line.
    OrderInput input = heldOrder({cartLine(1, u"Tajine"_s, 3, 450, {3, 1, 1}),
                                  cartLine(2, u"Thé"_s, 1, 600),
                                  cartLine(2, u"Thé"_s, 1, 600),
                                  cartLine(5, u"Pain"_s, 4, 150)});
    input.waiterId = 5;
    input.delivery.deliveryMethodId = 2;
    input.delivery.deliveryPhone = u"0600000000"_s;
    input.customer.customerName = u""_s;
    input.customer.marketingConsent = true;
    const QString source = await(f.orders.createOrder(input));
    // A delivery fee only arrives from the server; set one as the pull would.
    f.execute(u"UPDATE orders SET delivery_fee_cents = 500"_s);

    // Lines are matched by item and options, whatever the order of the options: {1, 3, 1} finds
    // the tajine stored with {3, 1, 1}. The bread asked for with option 5 does not match the plain
    // bread.
    const QString target = await(f.orders.splitOrder(
        source,
        {cartLine(1, u"Tajine"_s, 1, 450, {1, 3, 1}), cartLine(2, u"Thé"_s, 1, 600), cartLine(2, u"Thé"_s, 1, 600),
         cartLine(5, u"Pain"_s, 1, 150, {5})},
        4, u"local"_s));

    const Order moved = f.order(target);
    // The delivery fee and the lines asked for: 500 + 450 + 600 + 600 + 150 = 2300.
    EXPECT_EQ(moved.totalCents, 500 + 450 + 600 + 600 + 150);
    EXPECT_EQ(moved.deliveryFeeCents, 500);
    EXPECT_EQ(moved.paymentStatus, u"unpaid"_s);
    EXPECT_EQ(moved.status, u"pending"_s);
    EXPECT_EQ(moved.splitFromUuid, source);
    EXPECT_EQ(moved.tableId, 4);
    EXPECT_EQ(moved.localNumber, u"T3F9A-2"_s);
    EXPECT_EQ(f.lines(target).size(), 4u);

    const Order rest = f.order(source);
    const auto left = f.lines(source);
    // Both teas are gone as whole lines. The tajine stays with a lower count, because only one of
    // three was moved.
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].quantity, 2);  // 3 tajines, one moved
    EXPECT_EQ(left[0].lineTotalCents, 900);
    EXPECT_EQ(left[1].quantity, 4);  // the bread with option 5 matched nothing
    EXPECT_EQ(rest.totalCents, 900 + 600);
    EXPECT_EQ(rest.deliveryFeeCents, 500);
    EXPECT_EQ(rest.status, u"pending"_s);
    EXPECT_FALSE(rest.synced);

    // Moving everything that is left cancels the source.
    const QString last = await(f.orders.splitOrder(
        source, {cartLine(1, u"Tajine"_s, 2, 450, {1, 1, 3}), cartLine(5, u"Pain"_s, 4, 150)}, std::nullopt,
        u"local"_s));
    // An order left without lines is cancelled and its total becomes 0, but its row is kept.
    EXPECT_EQ(f.order(source).status, u"cancelled"_s);
    EXPECT_EQ(f.order(source).totalCents, 0);
    EXPECT_TRUE(f.lines(source).empty());
    EXPECT_EQ(f.order(last).totalCents, 500 + 900 + 600);
    EXPECT_EQ(f.order(last).tableId, std::nullopt);
}

TEST(SplitOrder, AWeighedLineCarriesItsStoredAmount)
{
    OrdersFixture f;
    // Stored amounts are 999 x 0.5, rounded to 500, and 2000 x 0.75 = 1500, so the order comes to
    // 2000. Unit price times count would give 999 and 4000 instead.
    CartLine olives = cartLine(7, u"Olives"_s, 1, 999);
    olives.weight = 0.5;
    CartLine cheese = cartLine(8, u"Fromage"_s, 2, 2000);
    cheese.weight = 0.75;  // two pieces weighing 0.75 kg together: 1500
    const QString source = await(f.orders.createOrder(heldOrder({olives, cheese})));
    ASSERT_EQ(f.order(source).totalCents, 2000);

    // The split dialog knows no weight: it sends the unit price and the count.
    const QString target = await(f.orders.splitOrder(
        source, {cartLine(7, u"Olives"_s, 1, 999), cartLine(8, u"Fromage"_s, 1, 2000)}, std::nullopt, u"local"_s));
    const auto moved = f.lines(target);
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0].lineTotalCents, 500);
    // One of two pieces takes half of the stored 1500. The other 750 stays with the source, so
    // nothing is gained or lost by the split.
    EXPECT_EQ(moved[1].lineTotalCents, 750);
    const auto left = f.lines(source);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].quantity, 1);
    EXPECT_EQ(left[0].lineTotalCents, 750);
    // The check that matters most: the two orders together still come to what the single one did.
    EXPECT_EQ(f.order(target).totalCents + f.order(source).totalCents, 2000);
}

TEST(SplitOrder, FailuresWriteNothing)
{
    OrdersFixture f;
    const QString key = u"local_sequence:"_s + OrdersFixture::terminalUuid();
    const QString source = await(f.orders.createOrder(heldOrder({cartLine(1, u"Thé"_s, 1, 600, {2})})));
    // Puts a text where an option id belongs. The list keeps its length of one, so the split
    // cannot settle the comparison by length alone.
    f.execute(u"UPDATE order_items SET option_ids_json = '[\"x\"]'"_s);
    const auto opsBefore = f.operations().size();

    EXPECT_THROW(await(f.orders.splitOrder(u"no-such-order"_s, {}, std::nullopt, u"local"_s)), InvalidDataError);
    // Same item, same length: the stored list must be compared and cannot be.
    EXPECT_THROW(await(f.orders.splitOrder(source, {cartLine(1, u"Thé"_s, 1, 600, {2})}, std::nullopt, u"local"_s)),
                 InvalidDataError);
    // The only number used is the source's own. A split that fails takes none from the counter.
    EXPECT_EQ(f.setting(key), u"1"_s);
    EXPECT_EQ(f.allOrders().size(), 1u);
    EXPECT_EQ(f.lines(source).size(), 1u);
    EXPECT_EQ(f.operations().size(), opsBefore);
}

TEST(SplitOrder, OptionListsMatchAsMultisets)
{
    struct Case
    {
        QList<qint64> a, b;
        bool same;
    };
    // The last pair has the same length and the same distinct values but different repetitions.
    // Comparing sizes or plain sets would therefore wrongly call {1, 1, 3} and {1, 3, 3} equal.
    const Case cases[] = {
        {{3, 1, 1}, {1, 3, 1}, true}, {{3, 1, 1}, {1, 3}, false}, {{}, {}, true}, {{1, 1, 3}, {1, 3, 3}, false}};
    for (const Case &c : cases)
        EXPECT_EQ(OrdersRepository::_sameOptions(c.a, c.b), c.same);
    // Text that is not JSON and JSON that is not an array both read as no options, without an
    // error.
    EXPECT_EQ(OrdersRepository::_decodeOptions(u"{\"a\":1}"_s), Json::array());
    EXPECT_EQ(OrdersRepository::_decodeOptions(u"not json"_s), Json::array());
    EXPECT_EQ(OrdersRepository::_decodeOptions(u"[2,3]"_s), Json({2, 3}));
}

TEST(MergeOrders, GathersLinesIntoTheTarget)
{
    OrdersFixture f;
    f.addTable(3);
    OrderInput atTable = heldOrder({cartLine(1, u"Thé"_s, 2, 600)});
    atTable.tableId = 3;
    const QString target = await(f.orders.createOrder(atTable));
    const QString a = await(f.orders.createOrder(heldOrder({cartLine(2, u"Café"_s, 1, 300)})));
    const QString b = await(f.orders.createOrder(heldOrder({cartLine(3, u"Jus"_s, 2, 400)})));

    // Only the target: nothing happens at all.
    await(f.orders.mergeOrders(target, {target}));
    // These are the three creations. A merge whose only source is the target queues nothing.
    EXPECT_EQ(f.operations().size(), 3u);

    // The target is listed among its own sources and must be left out. Otherwise it would be
    // marked as merged into itself.
    await(f.orders.mergeOrders(target, {a, target, b}));
    const Order merged = f.order(target);
    EXPECT_EQ(merged.totalCents, 1200 + 300 + 800);
    EXPECT_EQ(merged.status, u"pending"_s);
    EXPECT_EQ(merged.tableId, 3);
    EXPECT_EQ(f.lines(target).size(), 3u);
    for (const QString &uuid : {a, b}) {
        EXPECT_EQ(f.order(uuid).status, u"merged"_s);
        EXPECT_EQ(f.order(uuid).mergedIntoUuid, target);
        EXPECT_TRUE(f.lines(uuid).empty());
    }
    // The operation names the sources in the order given, without the target.
    EXPECT_EQ(payloadOf(f.operations().back())["source_client_uuids"], Json({toStd(a), toStd(b)}));

    const QString c = await(f.orders.createOrder(heldOrder({cartLine(4, u"Pain"_s, 1, 100)})));
    // The optional last argument moves the merged order to another table. Without it, as in the
    // merge above, the target keeps its own.
    await(f.orders.mergeOrders(target, {c}, 4));
    EXPECT_EQ(f.order(target).tableId, 4);
    // Table 3 is the only row in the table list, so getSingle still finds exactly one.
    EXPECT_EQ(await(f.db.select(f.db.zantoTables()).getSingle()).status, u"occupied"_s);
}

namespace {

// An order as the file holds it, read without any index.
struct StoredOrder
{
    QString status;
    QString paymentStatus;
    qint64 totalCents = 0;
    qint64 lines = 0;
    // Compares all four fields, so an expected order can be checked in one statement.
    bool operator==(const StoredOrder &) const = default;
    // Google Test finds this function through the argument's type and uses it to print a failing
    // comparison as readable values instead of raw bytes.
    friend void PrintTo(const StoredOrder &order, std::ostream *out)
    {
        *out << order.status.toStdString() << '/' << order.paymentStatus.toStdString() << '/' << order.totalCents
             << '/' << order.lines << " lines";
    }
};

// NOT INDEXED keeps SQLite from using any index here, the automatic one of the key included, so a
// damaged index can neither hide a row nor swap two. The result is a list, which makes a missing
// or doubled order visible.
std::vector<StoredOrder> storedOrders(OrdersFixture &f, const QString &uuid)
{
    return await(f.db.run([uuid](Connection &c) {
        std::vector<StoredOrder> rows;
        for (const ResultRow &row : c.query(
                 u"SELECT status, payment_status, total_cents, (SELECT count(*) FROM order_items NOT INDEXED"
                 " WHERE order_uuid = o.client_uuid) FROM orders AS o NOT INDEXED WHERE client_uuid = ?"_s,
                 {uuid}))
            rows.push_back({std::get<QString>(row.at(0)), std::get<QString>(row.at(1)), std::get<qint64>(row.at(2)),
                            std::get<qint64>(row.at(3))});
        return rows;
    }));
}

QStringList operationTypes(OrdersFixture &f)
{
    QStringList types;
    for (const OutboxData &operation : f.operations())
        types << operation.type;
    return types;
}

OrderPayment cashPayment(qint64 cents)
{
    OrderPayment payment;
    payment.paymentMethod = u"cash"_s;
    payment.cashCents = cents;
    payment.receiptPrintMode = u"direct"_s;
    payment.preparationPrintMode = u"local"_s;
    return payment;
}

} // namespace

// The orders' key index lost its entries while the till runs: a write by key found no row and was
// answered as done. Each change now reaches the order once, and nothing is queued twice.
TEST(WritesByKey, AnOrderWhoseKeyEntryWasLostIsChangedOnce)
{
    struct Case
    {
        const char *label;
        // Receives the uuids of the two orders, created just before the damage. Parameters an
        // action does not use are left unnamed.
        std::function<void(OrdersFixture &, const QString &a, const QString &b)> act;
        StoredOrder a;
        StoredOrder b;
        QStringList queued;  // after the two orders were created
    };
    // Order a holds 11307 and order b 9594, together 20901 after the merge. The merged order keeps
    // its old total of 9594 but has no lines left, which is why its expected count is 0.
    const Case cases[] = {
        {"read before it is settled, then paid twice",
         [](OrdersFixture &f, const QString &a, const QString &) {
             const std::optional<Order> read = await(TillQueries(f.db).order(a));
             // A failing ASSERT leaves only this lambda. The checks on the stored orders after the
             // action still run.
             ASSERT_TRUE(read.has_value()) << "the settlement reads the order first";
             EXPECT_EQ(read->totalCents, 11307);
             EXPECT_EQ(await(f.orders.payOrder(a, cashPayment(11307))), PayOrderResult::paid);
             EXPECT_EQ(await(f.orders.payOrder(a, cashPayment(11307))), PayOrderResult::notOpen);
         },
         {u"pending"_s, u"paid"_s, 11307, 1},
         {u"pending"_s, u"unpaid"_s, 9594, 1},
         {u"order.paid"_s}},
        {"merged, then both settled",
         [](OrdersFixture &f, const QString &a, const QString &b) {
             await(f.orders.mergeOrders(a, {b}));
             EXPECT_EQ(await(f.orders.payOrder(a, cashPayment(20901))), PayOrderResult::paid);
             EXPECT_EQ(await(f.orders.payOrder(b, cashPayment(9594))), PayOrderResult::notOpen);
         },
         {u"pending"_s, u"paid"_s, 20901, 2},
         {u"merged"_s, u"unpaid"_s, 9594, 0},
         {u"order.merged"_s, u"order.paid"_s}},
        {"split",
         [](OrdersFixture &f, const QString &, const QString &b) {
             (void)await(f.orders.splitOrder(b, {cartLine(2, u"Tajine"_s, 1, 9594)}, std::nullopt, u"local"_s));
         },
         {u"pending"_s, u"unpaid"_s, 11307, 1},
         {u"cancelled"_s, u"unpaid"_s, 0, 0},
         {u"order.split"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        OrdersFixture f;
        const QString a = await(f.orders.createOrder(heldOrder({cartLine(1, u"Couscous"_s, 1, 11307)})));
        const QString b = await(f.orders.createOrder(heldOrder({cartLine(2, u"Tajine"_s, 1, 9594)})));
        // The condition says which entries to keep, so false removes all of them. The rows
        // themselves stay in the table, and SQLite gives this name to the automatic index of the
        // key.
        keepIndexEntries(databasePath(f.dir), u"sqlite_autoindex_orders_1"_s, u"false"_s);  // while the till runs

        c.act(f, a, b);
        EXPECT_EQ(storedOrders(f, a), std::vector{c.a});
        EXPECT_EQ(storedOrders(f, b), std::vector{c.b});
        // Compares the whole queue in order, so an operation queued twice or out of turn fails as
        // well as a missing one.
        EXPECT_EQ(operationTypes(f), QStringList({u"order.created"_s, u"order.created"_s}) + c.queued);
        f.db.close();
        // The damage must be repaired by now, not merely worked around: the file has to pass the
        // check again.
        EXPECT_EQ(integrityOf(databasePath(f.dir)), QStringList{u"ok"_s});
    }
}

// A key that truly names no order: a payment or a merge into it records nothing and queues
// nothing, and the caller is told. A merge source without a row matches nothing, as before.
TEST(WritesByKey, AnOrderThatDoesNotExistIsNeverAnsweredAsChanged)
{
    OrdersFixture f;
    const QString kept = await(f.orders.createOrder(heldOrder({cartLine(1, u"Couscous"_s, 1, 11307)})));
    EXPECT_EQ(await(f.orders.payOrder(u"no-such-order"_s, cashPayment(100))), PayOrderResult::notOpen);
    // The target is refused before anything is written, so the source keeps its line and its
    // status, as the next checks show.
    EXPECT_THROW(await(f.orders.mergeOrders(u"no-such-order"_s, {kept})), OrderNotOpenError);
    EXPECT_EQ(f.lines(kept).size(), 1u) << "no line moved under an order that does not exist";
    EXPECT_EQ(f.order(kept).status, u"pending"_s);
    EXPECT_EQ(operationTypes(f), QStringList{u"order.created"_s});

    const QString target = await(f.orders.createOrder(heldOrder({cartLine(2, u"Tajine"_s, 1, 9594)})));
    // The unknown source is passed over and the real one is still merged: 9594 + 11307 = 20901.
    await(f.orders.mergeOrders(target, {kept, u"no-such-order"_s}));
    EXPECT_EQ(f.order(kept).status, u"merged"_s);
    EXPECT_EQ(f.order(target).totalCents, 20901);
}

// A stale or torn page of the orders' key index leaves the entries of two orders pointing at each
// other's rows: SQLite answered a look-up of one with the other's row, and a change by its key
// landed on the other order with one row changed, answered as done. Each change now reaches the
// order of its key alone, the index is made again, and what is queued names that order.
TEST(WritesByKey, AKeyEntryPointingAtAnotherOrderChangesOnlyTheOrderOfItsKey)
{
    struct Case
    {
        const char *label;
        std::function<void(OrdersFixture &, const QString &a, const QString &b, const QString &c)> act;
        StoredOrder a;
        StoredOrder b;
        StoredOrder c;
        QStringList queued;  // after the three orders were created
    };
    // Orders a and b have swapped entries, while the third order, with 2500, is untouched. Order b
    // is expected to stay the same in every case, since a change to it would mean that the wrong
    // row was reached. Merging a with the third gives 11307 + 2500 = 13807.
    const Case cases[] = {
        {"read before it is settled, then paid",
         [](OrdersFixture &f, const QString &a, const QString &, const QString &) {
             const std::optional<Order> read = await(TillQueries(f.db).order(a));
             ASSERT_TRUE(read.has_value());
             EXPECT_EQ(read->clientUuid, a);
             EXPECT_EQ(read->totalCents, 11307) << "the settlement shows the order's own amount";
             EXPECT_EQ(await(f.orders.payOrder(a, cashPayment(11307))), PayOrderResult::paid);
             EXPECT_EQ(await(f.orders.payOrder(a, cashPayment(11307))), PayOrderResult::notOpen);
         },
         {u"pending"_s, u"paid"_s, 11307, 1},
         {u"pending"_s, u"unpaid"_s, 9594, 1},
         {u"pending"_s, u"unpaid"_s, 2500, 1},
         {u"order.paid"_s}},
        {"merged into a third order",
         [](OrdersFixture &f, const QString &a, const QString &, const QString &c) { await(f.orders.mergeOrders(c, {a})); },
         {u"merged"_s, u"unpaid"_s, 11307, 0},
         {u"pending"_s, u"unpaid"_s, 9594, 1},
         {u"pending"_s, u"unpaid"_s, 13807, 2},
         {u"order.merged"_s}},
        {"the target of a merge",
         [](OrdersFixture &f, const QString &a, const QString &, const QString &c) { await(f.orders.mergeOrders(a, {c})); },
         {u"pending"_s, u"unpaid"_s, 13807, 2},
         {u"pending"_s, u"unpaid"_s, 9594, 1},
         {u"merged"_s, u"unpaid"_s, 2500, 0},
         {u"order.merged"_s}},
        {"split whole",
         [](OrdersFixture &f, const QString &a, const QString &, const QString &) {
             (void)await(f.orders.splitOrder(a, {cartLine(1, u"Couscous"_s, 1, 11307)}, std::nullopt, u"local"_s));
         },
         {u"cancelled"_s, u"unpaid"_s, 0, 0},
         {u"pending"_s, u"unpaid"_s, 9594, 1},
         {u"pending"_s, u"unpaid"_s, 2500, 1},
         {u"order.split"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        OrdersFixture f;
        const QString a = await(f.orders.createOrder(heldOrder({cartLine(1, u"Couscous"_s, 1, 11307)})));
        const QString b = await(f.orders.createOrder(heldOrder({cartLine(2, u"Tajine"_s, 1, 9594)})));
        const QString third = await(f.orders.createOrder(heldOrder({cartLine(3, u"Harira"_s, 1, 2500)})));
        // Both entries still exist, so unlike a lost entry this look-up does find a row, only the
        // wrong one. Finding something is not enough; the key of the row found has to be compared.
        swapIndexEntries(databasePath(f.dir), u"sqlite_autoindex_orders_1"_s, a, b);  // while the till runs
        // Makes sure that the damage took. Without it the case could pass on a healthy index.
        ASSERT_NE(integrityOf(databasePath(f.dir)), QStringList{u"ok"_s});

        c.act(f, a, b, third);
        EXPECT_EQ(storedOrders(f, a), std::vector{c.a});
        EXPECT_EQ(storedOrders(f, b), std::vector{c.b});
        EXPECT_EQ(storedOrders(f, third), std::vector{c.c});
        EXPECT_EQ(operationTypes(f), QStringList({u"order.created"_s, u"order.created"_s, u"order.created"_s}) + c.queued);
        const Json queued = payloadOf(f.operations().back());
        // The payload is searched as text, so the uuid counts wherever it stands. The next check
        // requires that b appears nowhere in it.
        EXPECT_TRUE(queued.dump().find(toStd(a)) != std::string::npos) << "the operation names the order of the key";
        EXPECT_TRUE(queued.dump().find(toStd(b)) == std::string::npos) << queued.dump();
        f.db.close();
        EXPECT_EQ(integrityOf(databasePath(f.dir)), QStringList{u"ok"_s});
    }
}

// The index of the orders' lines lost the entry of a line, or has the entries of two orders'
// lines pointing at each other's: a merge left a line of 11,200 under the order it marked merged,
// and a split of every line the till showed cancelled an order with a line of 11,000 still under
// it, never billed. Every line of the orders is now found before either is written.
TEST(WritesByKey, EveryLineOfAnOrderMovesWithAMergeAndASplitLeavesNoneBehind)
{
    struct Case
    {
        const char *label;
        // Damages the index while the till runs, given the orders and the id of the first line of a.
        std::function<void(const QString &path, const QString &a, const QString &b, qint64 firstLineOfA)> damage;
        std::function<void(OrdersFixture &, const QString &a, const QString &c)> act;
        StoredOrder a;
        StoredOrder b;
        StoredOrder c;
        // Type of the last operation queued, the one that the action itself causes.
        QString queued;
    };
    // Keeps all entries but the one with this id, so the order's other line can still be found
    // through the index and the loss is only partial.
    const auto loseFirstLineOfA = [](const QString &path, const QString &, const QString &, qint64 line) {
        keepIndexEntries(path, u"order_items_order"_s, u"id <> "_s + QString::number(line));
    };
    const auto swapLinesOfAAndB = [](const QString &path, const QString &a, const QString &b, qint64) {
        swapIndexEntries(path, u"order_items_order"_s, a, b);
    };
    const auto mergeAIntoC = [](OrdersFixture &f, const QString &a, const QString &c) { await(f.orders.mergeOrders(c, {a})); };
    // The split dialog shows what the lines' index finds: the line of 600 alone.
    const auto splitWhatIsShown = [](OrdersFixture &f, const QString &a, const QString &) {
        (void)await(f.orders.splitOrder(a, {cartLine(2, u"Thé"_s, 1, 600)}, std::nullopt, u"local"_s));
    };
    // Order a holds 11200 + 600 = 11800. Merged into the third order it must bring both lines:
    // 11800 + 2500 = 14300, with 3 lines. In the split only the tea of 600 moves, so a stays
    // pending with 11200 and one line instead of being cancelled.
    const Case cases[] = {
        {"a merge, a source line's entry lost", loseFirstLineOfA, mergeAIntoC,
         {u"merged"_s, u"unpaid"_s, 11800, 0},
         {u"pending"_s, u"unpaid"_s, 9594, 1},
         {u"pending"_s, u"unpaid"_s, 14300, 3},
         u"order.merged"_s},
        {"a merge, the lines' entries of two orders pointing at each other's", swapLinesOfAAndB, mergeAIntoC,
         {u"merged"_s, u"unpaid"_s, 11800, 0},
         {u"pending"_s, u"unpaid"_s, 9594, 1},
         {u"pending"_s, u"unpaid"_s, 14300, 3},
         u"order.merged"_s},
        {"a split of every line shown, a line's entry lost", loseFirstLineOfA, splitWhatIsShown,
         {u"pending"_s, u"unpaid"_s, 11200, 1},
         {u"pending"_s, u"unpaid"_s, 9594, 1},
         {u"pending"_s, u"unpaid"_s, 2500, 1},
         u"order.split"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        OrdersFixture f;
        const QString a = await(
            f.orders.createOrder(heldOrder({cartLine(1, u"Méchoui"_s, 1, 11200), cartLine(2, u"Thé"_s, 1, 600)})));
        const QString b = await(f.orders.createOrder(heldOrder({cartLine(3, u"Tajine"_s, 1, 9594)})));
        const QString third = await(f.orders.createOrder(heldOrder({cartLine(4, u"Harira"_s, 1, 2500)})));
        // The line's id is read before the damage is done, as arguments are evaluated before the
        // call. Afterwards the index might no longer lead to that line.
        c.damage(databasePath(f.dir), a, b, f.lines(a).front().id);
        ASSERT_NE(integrityOf(databasePath(f.dir)), QStringList{u"ok"_s});

        c.act(f, a, third);
        EXPECT_EQ(storedOrders(f, a), std::vector{c.a});
        EXPECT_EQ(storedOrders(f, b), std::vector{c.b});
        EXPECT_EQ(storedOrders(f, third), std::vector{c.c});
        // Only the last type is compared, since the operations before it are the three creations.
        EXPECT_EQ(operationTypes(f).back(), c.queued);
        f.db.close();
        // Checked after closing, on the file itself: the index of the lines has to be whole again
        // too.
        EXPECT_EQ(integrityOf(databasePath(f.dir)), QStringList{u"ok"_s});
    }
}
