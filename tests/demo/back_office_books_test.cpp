// The demo's books follow splits and merges as the terminal makes them: the operations its own
// orders repository queues are pushed to the books, and every order the books hold then has the
// status, payment, total and table the terminal gives it. A second terminal that takes the books'
// pull sees the same orders with the same lines.
#include "demo/back_office_books.h"
#include "demo/restaurant_catalogue.h"

#include "support/orders_fixture.h"
#include "support/sync_fixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Dishes of the demo menu at the prices its sales screen gives them.
constexpr qint64 kHarira = 101;        // 22,00
constexpr qint64 kSalad = 102;         // 28,00
constexpr qint64 kChickenTajine = 201; // 78,00; "Pain en plus" (908) +3,00, "Sans oignon" (901) +0
constexpr qint64 kMechoui = 404;       // 380,00 the kilogram
constexpr qint64 kWithOnions = 901;
constexpr qint64 kMoreBread = 908;

CartLine weighed(qint64 item, double kilograms, qint64 pricePerKilogram)
{
    CartLine line = cartLine(item, u"Méchoui d'agneau"_s, 1, pricePerKilogram);
    line.weight = kilograms;
    line.unit = u"kg"_s;
    return line;
}

// The terminal's repository with the books beside it, fed with every operation it queues.
struct Restaurant
{
    OrdersFixture till;
    BackOfficeBooks books;
    size_t pushed = 0;

    Restaurant() { books.setMenus(RestaurantCatalogue::menus()); }

    QString sell(std::vector<CartLine> lines, std::optional<qint64> table)
    {
        OrderInput input;
        input.items = std::move(lines);
        input.paymentStatus = u"unpaid"_s;
        input.preparationPrintMode = u"local"_s;
        input.tableId = table;
        return await(till.orders.createOrder(input));
    }
    QString split(const QString &source, std::vector<CartLine> lines, std::optional<qint64> table)
    {
        return await(till.orders.splitOrder(source, std::move(lines), table, u"local"_s));
    }
    void merge(const QString &target, const QStringList &sources, std::optional<qint64> table)
    {
        await(till.orders.mergeOrders(target, sources, table));
    }
    void pay(const QString &order)
    {
        OrderPayment payment;
        payment.paymentMethod = u"card"_s;
        payment.cardCents = till.order(order).totalCents;
        (void)await(till.orders.payOrder(order, payment));
    }

    // Pushes what was queued since the last push; every operation must be taken.
    void push()
    {
        const std::vector<OutboxData> operations = till.operations();
        for (; pushed < operations.size(); ++pushed) {
            const OutboxData &operation = operations[pushed];
            const Json entry = Json{{"uuid", toStd(operation.operationUuid)},
                                    {"type", toStd(operation.type)},
                                    {"payload", Json::parse(operation.payloadJson.toStdString())}};
            const std::optional<Json> answer = books.record(entry);
            if (answer)
                EXPECT_EQ((*answer)["status"], "applied") << answer->dump();
        }
    }
};

const Json *bookedOrder(const BackOfficeBooks &books, const QString &uuid)
{
    for (const Json &order : books.orders())
        if (order.value("client_uuid", Json()) == toStd(uuid))
            return &order;
    return nullptr;
}

std::string text(const QStringList &list)
{
    return list.join(u"\n"_s).toStdString();
}

qint64 cents(const Json &amount)
{
    return std::llround(amount.get<double>() * 100.0);
}

// "status|payment|total in cents|table" of every order, as the terminal and as the books have it.
QString terminalView(const Order &order)
{
    return order.status + u'|' + order.paymentStatus + u'|' + QString::number(order.totalCents) + u'|'
        + (order.tableId ? QString::number(*order.tableId) : u"-"_s);
}

QString booksView(const Json &order)
{
    const Json table = order.value("table_id", Json());
    return fromStd(order["status"].get<std::string>()) + u'|' + fromStd(order["payment_status"].get<std::string>())
        + u'|' + QString::number(cents(order["total"])) + u'|'
        + (table.is_number_integer() ? QString::number(table.get<qint64>()) : u"-"_s);
}

TEST(BackOfficeBooks, SplitsAndMergesLeaveEveryOrderAsTheTerminalHasIt)
{
    struct Case
    {
        const char *what;
        std::function<void(Restaurant &)> service;
    };
    const Case cases[] = {
        {"a tajine of three moved to another table",
         [](Restaurant &r) {
             const QString order = r.sell({cartLine(kChickenTajine, u"Tajine"_s, 3, 8100, {kMoreBread}),
                                           cartLine(kHarira, u"Harira"_s, 1, 2200)},
                                          3);
             r.push();
             r.split(order, {cartLine(kChickenTajine, u"Tajine"_s, 1, 8100, {kMoreBread})}, 5);
         }},
        {"every line moved: the first order is cancelled",
         [](Restaurant &r) {
             const QString order = r.sell({cartLine(kHarira, u"Harira"_s, 2, 2200)}, 2);
             r.split(order, {cartLine(kHarira, u"Harira"_s, 2, 2200)}, std::nullopt);
         }},
        {"two tables merged into one, then paid",
         [](Restaurant &r) {
             const QString first = r.sell({cartLine(kSalad, u"Salade"_s, 1, 2800)}, 2);
             const QString second = r.sell({cartLine(kChickenTajine, u"Tajine"_s, 2, 7800, {kWithOnions})}, 4);
             r.push();
             r.merge(first, {second}, 4);
             r.push();
             r.pay(first);
         }},
        {"a split-off order merged into another, the options in another order",
         [](Restaurant &r) {
             const QString order = r.sell({cartLine(kChickenTajine, u"Tajine"_s, 2, 8100, {kMoreBread, kWithOnions}),
                                           cartLine(kHarira, u"Harira"_s, 1, 2200)},
                                          6);
             const QString split =
                 r.split(order, {cartLine(kChickenTajine, u"Tajine"_s, 1, 8100, {kWithOnions, kMoreBread})}, 7);
             const QString other = r.sell({cartLine(kSalad, u"Salade"_s, 2, 2800)}, 8);
             r.merge(other, {split, split}, std::nullopt);
         }},
        {"dishes sold by weight split off whole and in part",
         [](Restaurant &r) {
             CartLine twoPortions = weighed(kMechoui, 1.3, 38000);
             twoPortions.quantity = 2;
             const QString order = r.sell({weighed(kMechoui, 1.25, 38000), twoPortions,
                                           cartLine(kHarira, u"Harira"_s, 1, 2200)},
                                          9);
             r.split(order, {cartLine(kMechoui, u"Méchoui"_s, 1, 38000)}, std::nullopt);
             r.split(order, {cartLine(kMechoui, u"Méchoui"_s, 1, 38000)}, 10);
         }},
    };
    for (const Case &c : cases) {
        Restaurant r;
        c.service(r);
        r.push();
        const std::vector<Order> orders = r.till.allOrders();
        QStringList terminal, books;
        for (const Order &order : orders) {
            terminal << terminalView(order);
            const Json *booked = bookedOrder(r.books, order.clientUuid);
            books << (booked ? booksView(*booked) : u"missing"_s);
        }
        EXPECT_EQ(text(books), text(terminal)) << c.what;
        EXPECT_EQ(r.books.orders().size(), orders.size()) << c.what;

        // A terminal that learns the orders from the books gets them whole, lines included.
        std::vector<std::pair<QString, std::vector<OrderItem>>> lines;
        for (const Order &order : orders)
            lines.emplace_back(order.clientUuid, r.till.lines(order.clientUuid));
        SyncFixture other;
        await(other.pull->applyPullPayload(r.books.pullAnswer()));
        for (const Order &order : orders) {
            const auto pulled = storedOrder(other.db, order.clientUuid);
            ASSERT_TRUE(pulled.has_value()) << c.what;
            EXPECT_EQ(terminalView(*pulled).toStdString(), terminalView(order).toStdString()) << c.what;
        }
        for (const auto &[uuid, expected] : lines) {
            const auto got = storedLines(other.db, uuid);
            QStringList want, have;
            for (const OrderItem &line : expected)
                want << u"%1 x%2 = %3"_s.arg(line.itemId.value_or(0)).arg(line.quantity).arg(line.lineTotalCents.value_or(-1));
            for (const OrderItem &line : got)
                have << u"%1 x%2 = %3"_s.arg(line.itemId.value_or(0)).arg(line.quantity).arg(line.lineTotalCents.value_or(-1));
            want.sort();
            have.sort();
            EXPECT_EQ(text(have), text(want)) << c.what;
        }
    }
}

// A dish the books do not know has no price there: a split of its order still shows in the books,
// but neither order goes back on the pull, where a guessed total would overwrite the terminal's.
// A merge needs no prices: the orders it touched go back with their totals.
TEST(BackOfficeBooks, OrdersTheBooksCannotPriceStayWithTheTerminal)
{
    Restaurant r;
    const QString unknown = r.sell({cartLine(9999, u"Plat du jour"_s, 2, 6000)}, 1);
    const QString moved = r.split(unknown, {cartLine(9999, u"Plat du jour"_s, 1, 6000)}, 2);
    const QString first = r.sell({cartLine(9998, u"Menu midi"_s, 1, 9000)}, 3);
    const QString second = r.sell({cartLine(kSalad, u"Salade"_s, 1, 2800)}, 4);
    r.merge(first, {second}, std::nullopt);
    r.push();

    ASSERT_NE(bookedOrder(r.books, moved), nullptr) << "the split-off order is in the books";
    EXPECT_EQ(bookedOrder(r.books, moved)->value("status", Json()), "pending");
    const Json answer = r.books.pullAnswer();
    QStringList pulled;
    for (const Json &order : answer["orders"])
        pulled << fromStd(order["client_uuid"].get<std::string>()) + u' ' + booksView(order);
    EXPECT_EQ(text(pulled), text({first + u" pending|unpaid|11800|3"_s, second + u" merged|unpaid|2800|4"_s}));

    // Books written before they kept lines come back as they were written.
    BackOfficeBooks restored;
    ASSERT_TRUE(restored.restore(r.books.state()));
    EXPECT_EQ(restored.pullAnswer()["orders"], r.books.pullAnswer()["orders"]);
    Json older = r.books.state();
    for (Json &order : older["orders"])
        order.erase("items");
    ASSERT_TRUE(restored.restore(older));
    EXPECT_EQ(restored.orders().size(), r.books.orders().size());
}

} // namespace
