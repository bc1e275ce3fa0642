/*
 * Checks which shift and day operations the orders repository puts in the outbox, and how orders
 * are summed into session figures. The shift tests call the repository through a fixture, then
 * read the outbox back as pairs of type and payload, so they depend on the order in which
 * operations were queued. Where a server row is missing, or a day row has no UUID, the opening
 * still pending in the outbox supplies the UUID to close by. Two figure tests feed totalsOfOrders
 * directly; the last one goes through stored orders.
 */
#include "data/local/orders_repository.h"

#include "support/orders_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Keeps the order of f.operations(), which the tests index into. Operations marked applied stay in
// the list, so sizes count what was queued so far, not just what is pending.
std::vector<std::pair<QString, Json>> queued(OrdersFixture &f)
{
    std::vector<std::pair<QString, Json>> result;
    for (const OutboxData &op : f.operations())
        result.emplace_back(op.type, Json::parse(toStd(op.payloadJson)));
    return result;
}

// Amounts are in cents. cash and card may both be 0, which leaves the totals to go by the method
// alone.
Order paidOrder(const QString &uuid, qint64 total, const char *method, qint64 cash, qint64 card)
{
    Order order;
    order.clientUuid = uuid;
    order.paymentStatus = u"paid"_s;
    order.paymentMethod = QString::fromLatin1(method);
    order.totalCents = total;
    order.cashCents = cash;
    order.cardCents = card;
    return order;
}

} // namespace

TEST(Shifts, OpeningIsQueuedOnceWhileOnePending)
{
    OrdersFixture f;
    await(f.orders.ensureShiftOpen(5));
    await(f.orders.ensureShiftOpen(5));
    auto ops = queued(f);
    // The second call added nothing: the first queued the day opening, then the session opening,
    // and both are still pending.
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].first, u"day.opened"_s);
    EXPECT_EQ(ops[1].first, u"session.opened"_s);
    EXPECT_EQ(ops[1].second["waiter_id"], 5);

    // Staff member 5's opening is pending: 9 waits for it to leave the pending state.
    await(f.orders.ensureShiftOpen(9));
    EXPECT_EQ(queued(f).size(), 2u);
    // Index 1 is the session opening. The day opening at index 0 stays pending, so the next call
    // queues a session opening but no second one for the day.
    await(f.outbox.markApplied(f.operations()[1].operationUuid));
    await(f.orders.ensureShiftOpen(9));
    ops = queued(f);
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[2].first, u"session.opened"_s);
    EXPECT_EQ(ops[2].second["waiter_id"], 9);

    // Open rows from the server need no opening.
    OrdersFixture g;
    g.addDay(1, u"d-1"_s);
    g.addSession(3, u"s-3"_s, 5);
    await(g.orders.ensureShiftOpen(5));
    EXPECT_TRUE(g.operations().empty());
}

TEST(Shifts, ClosingFindsTheSessionOrItsPendingOpening)
{
    OrdersFixture f;
    f.addSession(12, u"s-12"_s, 5);
    // Two sessions of the same waiter: the closing picks 15, which has the higher id and was added
    // last.
    f.addSession(15, u"s-15"_s, 5);
    await(f.orders.closeShift(true, 5, 120.5, u"  caisse juste  "_s));
    // A note of blanks and an absent count are left out of the payload, while the first note goes
    // out trimmed. The first closing, still queued, does not hold back this one.
    await(f.orders.closeShift(false, 5, std::nullopt, u"   "_s));
    auto ops = queued(f);
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].second["client_uuid"], "s-15");
    EXPECT_EQ(ops[0].second["close_note"], "caisse juste");
    EXPECT_EQ(ops[0].second["counted_cash"], 120.5);
    EXPECT_FALSE(ops[1].second.contains("close_note"));
    EXPECT_FALSE(ops[1].second.contains("counted_cash"));

    // No session row: the pending opening's UUID; nothing pending: nothing queued.
    OrdersFixture g;
    await(g.orders.closeShift(false, 7));
    EXPECT_TRUE(g.operations().empty());
    await(g.orders.ensureShiftOpen(7));
    // Index 1 is the session opening, after the day opening at index 0. Its client_uuid identifies
    // a session that has no row yet.
    const Json opening = queued(g)[1].second;
    await(g.orders.closeShift(false, 7));
    ASSERT_EQ(g.operations().size(), 3u);
    EXPECT_EQ(queued(g)[2].second["client_uuid"], opening["client_uuid"]);

    // By id: queued whether or not the row exists.
    await(f.orders.closeSessionById(15, 2, true));
    await(f.orders.closeSessionById(99, 2, false));
    ops = queued(f);
    EXPECT_EQ(ops[2].second["client_uuid"], "s-15");
    // Without a row there is no UUID to send, so the payload identifies the session by session_id.
    EXPECT_FALSE(ops[3].second.contains("client_uuid"));
    EXPECT_EQ(ops[3].second["session_id"], 99);
}

TEST(Shifts, TheDayIsClosedByItsRowOrItsPendingOpening)
{
    OrdersFixture f;
    EXPECT_EQ(await(f.orders.openDayClientUuid()), std::nullopt);
    await(f.orders.closeDay(true));
    EXPECT_TRUE(f.operations().empty());

    f.addDay(1, std::nullopt);
    await(f.orders.ensureShiftOpen(5));  // an open row exists: no day opening
    EXPECT_EQ(f.operations().size(), 1u);
    OrdersFixture g;
    // A closed day row does not count as open, so a day opening is queued at index 0. The open row
    // added next has no UUID, so the lookup falls back to that queued opening.
    g.addDay(1, std::nullopt, u"closed"_s);
    await(g.orders.ensureShiftOpen(5));
    g.addDay(2, std::nullopt);
    const Json opening = queued(g)[0].second;
    EXPECT_EQ(await(g.orders.openDayClientUuid()), fromStd(opening["client_uuid"].get<std::string>()));
    await(g.orders.closeDay(true));
    EXPECT_EQ(queued(g).back().first, u"day.closed"_s);
    EXPECT_EQ(queued(g).back().second["client_uuid"], opening["client_uuid"]);

    // An open row with its own UUID wins over the opening still in the outbox.
    g.addDay(3, u"d-3"_s);
    EXPECT_EQ(await(g.orders.openDayClientUuid()), u"d-3"_s);
    await(g.orders.closeDayByUuid(u""_s));
    EXPECT_EQ(queued(g).back().first, u"day.closed"_s);
    // The three are the day opening, the session opening and one day closing, so the
    // closeDayByUuid call added nothing.
    EXPECT_EQ(g.operations().size(), 3u);
}

TEST(SessionFigures, TotalsFollowPaymentPartsThenMethod)
{
    Order unpaid;
    unpaid.paymentStatus = u"unpaid"_s;
    unpaid.totalCents = 800;
    const std::vector<Order> orders = {
        paidOrder(u"a"_s, 2000, "mixed", 500, 1500),
        paidOrder(u"b"_s, 1200, "card", 0, 0),
        paidOrder(u"c"_s, 700, "mixed", 0, 0),
        paidOrder(u"d"_s, 900, "online", 0, 0),
        unpaid,
    };
    // Order a splits by its parts, 500 cash and 1500 card. Orders without parts go by method: b
    // adds 1200 to card (2700), and c, "mixed" with nothing to split, adds 700 to cash (1200). The
    // unpaid order counts among the 5 but stays out of the 4800.
    const SessionTotals totals = totalsOfOrders(orders);
    EXPECT_EQ(totals, (SessionTotals{.cardCents = 2700, .cashCents = 1200, .count = 5, .onlineCents = 900,
                                     .totalCents = 4800, .unpaidCents = 800}));
}

// One set of orders through the three ways of counting: only where online takings go and what
// the total covers may differ.
TEST(SessionFigures, EachFigureRuleChangesOnlyWhatItNames)
{
    Order unpaid;
    unpaid.paymentStatus = u"unpaid"_s;
    // The method of an unpaid order has no effect: its 800 go to unpaidCents, not to online
    // takings.
    unpaid.paymentMethod = u"online"_s;
    unpaid.totalCents = 800;
    const std::vector<Order> orders = {
        paidOrder(u"a"_s, 2000, "online", 500, 1500), // parts win over the method
        paidOrder(u"b"_s, 1200, "card", 0, 0),
        paidOrder(u"c"_s, 900, "online", 0, 0),
        paidOrder(u"d"_s, 700, "mixed", 0, 0),
        unpaid,
    };
    struct Case
    {
        const char *name;
        FigureRules rules;
        SessionTotals expected;
    };
    // Closing and journal day put the 900 taken online into cash, 1200 + 900 = 2100. Journal day
    // also adds the unpaid 800 to the total, 4800 + 800 = 5600.
    const Case cases[] = {
        {"session", FigureRules::session(),
         {.cardCents = 2700, .cashCents = 1200, .count = 5, .onlineCents = 900, .totalCents = 4800, .unpaidCents = 800}},
        {"closing", FigureRules::closing(),
         {.cardCents = 2700, .cashCents = 2100, .count = 5, .onlineCents = 0, .totalCents = 4800, .unpaidCents = 800}},
        {"journal day", FigureRules::journalDay(),
         {.cardCents = 2700, .cashCents = 2100, .count = 5, .onlineCents = 0, .totalCents = 5600, .unpaidCents = 800}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(totalsOfOrders(orders, c.rules), c.expected);
    }
}

TEST(SessionFigures, SessionOrdersLeaveOutMergedAndCancelledAndGroupSoldItems)
{
    OrdersFixture f;
    f.addSession(15, u"s-15"_s, 5);
    // Stores an order for waiter 5, whose session is 15, and returns its UUID, which the merge
    // needs.
    auto create = [&](std::vector<CartLine> lines, bool paid) {
        OrderInput input;
        input.items = std::move(lines);
        input.waiterId = 5;
        input.preparationPrintMode = u"local"_s;
        if (paid)
            input.applyPayment({PaymentMethod::cash, 0, 0, {}, {}, {}});
        return await(f.orders.createOrder(input));
    };
    create({cartLine(std::nullopt, u"Tea "_s, 1, 300), cartLine(7, u"Tea"_s, 1, 300)}, true);
    create({cartLine(std::nullopt, u"tea"_s, 2, 300), cartLine(9, u"Café"_s, 3, 400)}, true);
    create({cartLine(9, u"Café"_s, 10, 400)}, false);
    create({cartLine(8, u"Bread"_s, 1, 300), cartLine(6, u"Apple"_s, 1, 300)}, true);
    const QString gone = create({cartLine(9, u"Café"_s, 5, 400)}, false);
    const QString into = create({}, false);
    await(f.orders.mergeOrders(into, {gone}));
    // An order of another waiter's session does not count.
    OrderInput other;
    other.preparationPrintMode = u"local"_s;
    await(f.orders.createOrder(other));

    // The five are the four sales and the merge target; the order merged away is left out.
    EXPECT_EQ(await(f.orders.ordersForSession(15)).size(), 5u);
    const SessionTotals totals = await(f.orders.totalsForSession(15));
    EXPECT_EQ(totals.count, 5);
    EXPECT_EQ(totals.totalCents, 600 + 1800 + 600);
    // 4000 is the ten unpaid Cafés; 2000 is the five moved into the merge target, counted once
    // through it.
    EXPECT_EQ(totals.unpaidCents, 4000 + 2000);

    // Only paid orders feed this list: Café shows 3, not 18. Lines without an item id group by
    // name despite letter case and a trailing space, 1 + 2 = 3 under the first spelling, while Tea
    // with item id 7 stays apart. Larger quantities come first, and rows equal in quantity and
    // total go by name.
    const Json expected = Json::parse(R"([
        {"name":"Café","quantity":3,"total":12.0},
        {"name":"Tea ","quantity":3,"total":9.0},
        {"name":"Apple","quantity":1,"total":3.0},
        {"name":"Bread","quantity":1,"total":3.0},
        {"name":"Tea","quantity":1,"total":3.0}])");
    EXPECT_EQ(await(f.orders.soldItemsForSession(15)).itemsJson().dump(), expected.dump());
    EXPECT_EQ(await(f.orders.soldItemsForSession(99)).itemsJson(), Json::array());
}
