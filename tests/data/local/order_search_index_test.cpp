#include "data/local/order_list_query.h"
#include "data/local/order_search_index.h"

#include "support/orders_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// rowid and searched texts, one line per order, of either table.
QStringList searchedTexts(ZantoDatabase &db, const QString &table)
{
    return await(db.run([table](Connection &c) {
        QStringList lines;
        for (const ResultRow &row : c.query(u"SELECT rowid, local_number, delivery_customer_name, delivery_phone,"
                                            " delivery_address FROM "_s
                                            + table + u" ORDER BY rowid"_s)) {
            QStringList values;
            for (int i = 0; i < row.size(); ++i)
                values << sqlValueToText(row.at(i));
            lines << values.join(u" | "_s);
        }
        return lines;
    }));
}

// Whether the index is whole and holds exactly the orders' texts.
void expectInStep(ZantoDatabase &db, const char *when)
{
    EXPECT_EQ(searchedTexts(db, OrderSearchIndex::tableName), searchedTexts(db, u"orders"_s)) << when;
    EXPECT_NO_THROW(await(db.run([](Connection &c) {
        c.executeScript(u"INSERT INTO orders_search (orders_search) VALUES ('integrity-check')"_s);
    }))) << when;
}

OrdersCompanion deliveryOrder(const QString &uuid, const QString &name)
{
    OrdersCompanion order;
    order.clientUuid = uuid;
    order.localNumber = std::optional<QString>(u"T3F9A-"_s + uuid);
    order.createdAt = QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC);
    order.deliveryCustomerName = std::optional<QString>(name);
    order.deliveryPhone = std::optional<QString>(u"0612345678"_s);
    return order;
}

OrderListFilter searchFor(const QString &text)
{
    OrderListFilter filter;
    filter.search = text;
    return filter;
}

} // namespace

TEST(OrderSearchIndex, MatchQuotesEveryRunLongEnoughToNarrowTheSearch)
{
    const std::pair<QString, QString> cases[] = {
        {u"Amine"_s, u"\"Amine\""_s},
        {u"Am"_s, QString()},                  // too short: the index cuts in threes
        {u"été"_s, u"\"été\""_s},              // characters, not bytes
        {u"a%bcd_ef"_s, u"\"bcd\""_s},         // typed wildcards split the runs
        {u"rue%Orangers"_s, u"\"rue\" AND \"Orangers\""_s},
        {u"%%_"_s, QString()},
        {u"ab\"c OR x"_s, u"\"ab\"\"c OR x\""_s}, // the index's own syntax stays text
        {u"NEAR(abc)"_s, u"\"NEAR(abc)\""_s},
    };
    for (const auto &[search, match] : cases)
        EXPECT_EQ(OrderSearchIndex::matchFor(search), match) << search.toStdString();
}

TEST(OrderSearchIndex, StaysInStepWithTheOrdersThroughEveryWrite)
{
    OrdersFixture f;
    await(f.db.insert(f.db.orders(), deliveryOrder(u"1"_s, u"Amine Alaoui"_s)));
    await(f.db.insert(f.db.orders(), deliveryOrder(u"2"_s, u"Salma Bennani"_s)));
    expectInStep(f.db, "after the sales");

    f.execute(u"UPDATE orders SET delivery_customer_name = 'Nadia Tazi', delivery_address = '3 rue Atlas'"
              " WHERE client_uuid = '1'"_s);
    expectInStep(f.db, "after the contact changed");
    f.execute(u"UPDATE orders SET status = 'cancelled', delivery_phone = NULL WHERE client_uuid = '2'"_s);
    f.execute(u"UPDATE orders SET payment_status = 'paid'"_s);
    expectInStep(f.db, "after other changes");
    EXPECT_EQ(uuidsOf(await(OrderListQuery::get(f.db, searchFor(u"Nadia"_s), QDateTime::currentDateTimeUtc()))),
              QStringList{u"1"_s});
    EXPECT_TRUE(await(OrderListQuery::get(f.db, searchFor(u"Amine"_s), QDateTime::currentDateTimeUtc())).empty());

    f.execute(u"DELETE FROM orders WHERE client_uuid = '1'"_s);
    expectInStep(f.db, "after a deletion");
}

TEST(OrderSearchIndex, AFileWithoutItGetsItAtOpeningWithTheOrdersAlreadyThere)
{
    TempDataDir dir;
    {
        ZantoDatabase db(_openConnection());
        await(db.insert(db.orders(), deliveryOrder(u"1"_s, u"Amine Alaoui"_s)));
        db.close();
    }
    {
        // As an earlier build of the program left it, with a sale taken since.
        Connection c;
        c.open(databasePath(dir));
        c.executeScript(u"DROP TRIGGER orders_search_insert; DROP TRIGGER orders_search_update;"
                        " DROP TRIGGER orders_search_delete; DROP TABLE orders_search;"
                        " INSERT INTO orders (client_uuid, local_number, delivery_customer_name, created_at)"
                        " VALUES ('2', 'T3F9A-2', 'Karim Idrissi', 1773489600)"_s);
    }
    ZantoDatabase db(_openConnection());
    expectInStep(db, "after opening");
    const OrderListFilter filter = searchFor(u"Karim"_s);
    EXPECT_FALSE(await(db.run([filter](Connection &c) { return OrderListQuery::drivingMatch(c, filter); })).isEmpty());
    ASSERT_EQ(await(OrderListQuery::get(db, filter, QDateTime::currentDateTimeUtc())).size(), 1u);
    db.close();
}

TEST(OrderSearchIndex, WhenItCannotBeMadeSalesAreStillWrittenAndSearchesReadEveryOrder)
{
    TempDataDir dir;
    openOnce();
    {
        // Something in its place that it cannot replace; only its triggers remain.
        Connection c;
        c.open(databasePath(dir));
        c.executeScript(u"DROP TRIGGER orders_search_delete; DROP TABLE orders_search;"
                        " CREATE VIEW orders_search AS SELECT 1 AS one"_s);
    }
    ZantoDatabase db(_openConnection());
    await(db.insert(db.orders(), deliveryOrder(u"1"_s, u"Amine Alaoui"_s)));
    const OrderListFilter filter = searchFor(u"Amine"_s);
    EXPECT_TRUE(await(db.run([filter](Connection &c) { return OrderListQuery::drivingMatch(c, filter); })).isEmpty());
    ASSERT_EQ(await(OrderListQuery::get(db, filter, QDateTime::currentDateTimeUtc())).size(), 1u);
    db.close();
}
