/*
 * Checks that splitting or merging refuses an order that is paid, merged away or emptied by an
 * earlier split, and that a refusal leaves the stored data alone. Each test builds orders through
 * the fixture, takes one out of the open state, records a snapshot and expects OrderNotOpenError.
 * A second snapshot must then equal the first, so the first has to come after the closing step,
 * which writes data of its own.
 */
#include "support/orders_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString held(OrdersFixture &f, std::vector<CartLine> lines, std::optional<qint64> tableId = std::nullopt)
{
    OrderInput input;
    input.items = std::move(lines);
    input.paymentStatus = u"unpaid"_s;
    input.preparationPrintMode = u"local"_s;
    input.tableId = tableId;
    return await(f.orders.createOrder(input));
}

// An ASSERT in a helper returns only from the helper: a refused payment fails the test, but the
// caller still runs on.
void pay(OrdersFixture &f, const QString &uuid)
{
    OrderPayment payment;
    payment.paymentMethod = u"cash"_s;
    payment.cashCents = 100;
    ASSERT_EQ(await(f.orders.payOrder(uuid, payment)), PayOrderResult::paid);
}

// Everything a refused split or merge must leave as it was.
struct Snapshot
{
    std::vector<Order> orders;
    std::vector<OrderItem> lines;
    std::size_t operations = 0;
    std::optional<QString> counter;

    static Snapshot of(OrdersFixture &f)
    {
        // Lines are sorted by id so that equal tables compare equal whatever order the rows come
        // back in. Operations are compared by number, not by content.
        return {f.allOrders(),
                await(f.db.select(f.db.orderItems()).orderBy(f.db.orderItems().id.asc()).get()),
                f.operations().size(), f.setting(u"local_sequence:"_s + OrdersFixture::terminalUuid())};
    }
    bool operator==(const Snapshot &) const = default;
};

} // namespace

TEST(SplitOrder, RefusesASourceThatIsNoLongerOpenAndWritesNothing)
{
    struct Case
    {
        const char *name;
        std::function<void(OrdersFixture &, const QString &)> close;
    };
    const Case cases[] = {
        {"paid", [](OrdersFixture &f, const QString &uuid) { pay(f, uuid); }},
        {"merged",
         [](OrdersFixture &f, const QString &uuid) {
             const QString into = held(f, {cartLine(9, u"Eau"_s, 1, 100)});
             await(f.orders.mergeOrders(into, {uuid}));
         }},
        {"cancelled",
         [](OrdersFixture &f, const QString &uuid) {
             await(f.orders.splitOrder(uuid, {cartLine(1, u"Thé"_s, 2, 600)}, std::nullopt, u"local"_s));
             // The source is emptied by the first split; its lines now belong to the new order.
         }},
    };
    for (const Case &c : cases) {
        OrdersFixture f;
        const QString source = held(f, {cartLine(1, u"Thé"_s, 2, 600)});
        c.close(f, source);
        const Snapshot before = Snapshot::of(f);
        // In the paid case the source still holds 2 units, so its lines could supply the 1 asked
        // for: it is the state of the order that must refuse the split.
        EXPECT_THROW(await(f.orders.splitOrder(source, {cartLine(1, u"Thé"_s, 1, 600)}, std::nullopt, u"local"_s)),
                     OrderNotOpenError)
            << c.name;
        EXPECT_TRUE(Snapshot::of(f) == before) << c.name;
    }
}

TEST(MergeOrders, RefusesAnOrderThatIsNoLongerOpenAndMovesNoLine)
{
    // A paid source's lines must never reach an unpaid order, nor an open order's lines a paid one.
    for (const bool paidIsTarget : {false, true}) {
        OrdersFixture f;
        const QString open = held(f, {cartLine(1, u"Thé"_s, 2, 600)}, 3);
        const QString paid = held(f, {cartLine(2, u"Café"_s, 1, 300)});
        const QString other = held(f, {cartLine(3, u"Jus"_s, 1, 400)});
        pay(f, paid);
        const Snapshot before = Snapshot::of(f);
        const QString target = paidIsTarget ? paid : open;
        // When the paid order is a source, an open one stands beside it: a single closed source
        // must refuse the whole merge.
        const QStringList sources = paidIsTarget ? QStringList{open, other} : QStringList{paid, other};
        EXPECT_THROW(await(f.orders.mergeOrders(target, sources, 4)), OrderNotOpenError) << paidIsTarget;
        EXPECT_TRUE(Snapshot::of(f) == before) << paidIsTarget;
        EXPECT_EQ(f.order(paid).paymentStatus, u"paid"_s);
        EXPECT_EQ(f.lines(paid).size(), 1u);
    }
}

TEST(MergeOrders, AMergedOrderCannotBeMergedAgain)
{
    OrdersFixture f;
    const QString a = held(f, {cartLine(1, u"Thé"_s, 1, 600)});
    const QString b = held(f, {cartLine(2, u"Café"_s, 1, 300)});
    const QString c = held(f, {cartLine(3, u"Jus"_s, 1, 400)});
    await(f.orders.mergeOrders(a, {b}));
    const Snapshot before = Snapshot::of(f);
    // b went into a, so it is refused both as a source and as a target.
    EXPECT_THROW(await(f.orders.mergeOrders(c, {b})), OrderNotOpenError);
    EXPECT_THROW(await(f.orders.mergeOrders(b, {c})), OrderNotOpenError);
    EXPECT_TRUE(Snapshot::of(f) == before);
    // Its own line and the one taken from b: 1 + 1 = 2.
    EXPECT_EQ(f.lines(a).size(), 2u);
}
