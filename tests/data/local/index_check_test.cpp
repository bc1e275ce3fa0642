#include "data/local/index_check.h"
#include "data/local/order_list_query.h"

#include "damaged_file.h"
#include "support/wait_until.h"
#include "support/orders_fixture.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

struct LackingIndex : ::testing::Test
{
    void SetUp() override
    {
        sellForAWhile(path);
        keepIndexEntries(path, u"orders_created"_s, u"rowid % 2 = 0"_s);
        search.search = u"T3F9A-19"_s;
    }
    // What the orders list shows for the search, and what the file holds, read without an index.
    std::size_t listed() { return await(OrderListQuery::get(f.db, search, f.clock.nowUtc())).size(); }
    std::size_t held()
    {
        return std::size_t(await(f.db.run([](Connection &c) {
            return std::get<qint64>(
                c.query(u"SELECT count(*) FROM orders NOT INDEXED WHERE local_number LIKE '%T3F9A-19%'"_s).front().at(0));
        })));
    }

    OrdersFixture f;
    const QString path = databasePath(f.dir);
    OrderListFilter search;  // every waiter: along the creation index
};

} // namespace

TEST_F(LackingIndex, IsFoundOnceTheTillIsQuietAndMadeAgain)
{
    DatabaseConnection &connection = f.db.connection();
    connection.setIndexCheckTimes(std::chrono::hours(1), std::chrono::hours(24));  // ticked by hand
    ASSERT_EQ(held(), 111u);
    ASSERT_LT(listed(), held()) << "the fixture leaves the list short";
    DatabaseLog log;

    // An order written since the last tick: the till is not quiet.
    (void)await(f.orders.createOrder(cashSale(3, u"Pastilla"_s, 9500)));
    EXPECT_FALSE(connection.checkIndexesWhenQuiet());
    QSignalSpy checked(&connection, &DatabaseConnection::indexesChecked);
    EXPECT_TRUE(connection.checkIndexesWhenQuiet());
    EXPECT_FALSE(connection.checkIndexesWhenQuiet()) << "one check at a time";
    ASSERT_TRUE(waitUntil([&] { return checked.count() > 0; }));
    EXPECT_EQ(checked.at(0).at(0).toStringList(), QStringList{u"orders_created"_s});
    EXPECT_GE(log.count(u"orders_created"_s), 1) << "what was found is logged";
    EXPECT_EQ(listed(), held());
    EXPECT_FALSE(connection.checkIndexesWhenQuiet()) << "once a day";

    // The next check finds every index in agreement.
    connection.setIndexCheckTimes(std::chrono::hours(1), std::chrono::milliseconds(0));
    EXPECT_TRUE(connection.checkIndexesWhenQuiet());
    ASSERT_TRUE(waitUntil([&] { return checked.count() > 1; }));
    EXPECT_EQ(checked.at(1).at(0).toStringList(), QStringList());
    f.db.close();
    EXPECT_EQ(integrityOf(path), QStringList{u"ok"_s});
}

TEST_F(LackingIndex, IsCheckedByTheQuietTimerAlone)
{
    DatabaseConnection &connection = f.db.connection();
    ASSERT_EQ(held(), 111u);  // opens the file
    QSignalSpy checked(&connection, &DatabaseConnection::indexesChecked);
    connection.setIndexCheckTimes(std::chrono::milliseconds(20), std::chrono::hours(24));
    ASSERT_TRUE(waitUntil([&] { return checked.count() > 0; }));
    EXPECT_EQ(checked.at(0).at(0).toStringList(), QStringList{u"orders_created"_s});
    EXPECT_EQ(listed(), held());
}

// Two rows under one key, written through a key index that lost the entry of the first (a pull of
// an older build, say): making the index again met the second row and failed, so the check failed
// for ever. The table is made again; the row the key index answered keeps the key, and the other
// order, a sale of its own (another local number), is kept under a key of its own and logged.
TEST(IndexCheck, ASecondOrderUnderAKeyIsKeptUnderAKeyOfItsOwn)
{
    OrdersFixture f;
    const QString path = databasePath(f.dir);
    sellForAWhile(path);
    keepIndexEntries(path, u"sqlite_autoindex_orders_1"_s, u"rowid % 2 = 0"_s);
    {
        Connection c;
        c.open(path);
        c.executeScript(u"INSERT INTO orders (client_uuid, local_number, total_cents, created_at)"
                        " VALUES ('earlier-0', 'S-0001', 1, 1773500000)"_s);
    }
    const auto written = rowsOf(path, u"orders"_s, u"client_uuid"_s);
    ASSERT_EQ(written.size(), std::size_t(kSoldOrders + 1));
    DatabaseLog log;

    EXPECT_EQ(runTheDailyCheck(f.db), QStringList{u"sqlite_autoindex_orders_1"_s});
    EXPECT_EQ(f.order(u"earlier-0"_s).localNumber, u"S-0001"_s) << "the row the till answered";
    const auto moved = await(f.db.select(f.db.orders()).where(f.db.orders().localNumber == u"T3F9A-1"_s).get());
    ASSERT_EQ(moved.size(), 1u) << "the other sale is kept";
    EXPECT_NE(moved[0].clientUuid, u"earlier-0"_s);
    EXPECT_EQ(log.lines().filter(u"'earlier-0'"_s).filter(moved[0].clientUuid).size(), 1) << "its new key is logged";
    f.db.close();

    EXPECT_EQ(integrityOf(path), QStringList{u"ok"_s});
    auto expected = written;
    expected.front().second = moved[0].clientUuid;
    EXPECT_EQ(rowsOf(path, u"orders"_s, u"client_uuid"_s), expected) << "every row, with its row id";
}

// Rows under one key as older builds left them, met by the daily check: the order the till paid
// stays paid with its lines once, two sales each keep their line, and the outbox keeps the row
// whose status the till has been updating.
TEST(IndexCheck, TwoRowsUnderOneKeyKeepWhatTheTillHasBeenWriting)
{
    struct Case
    {
        const char *label;
        const char *table;
        QString first;   // then the key index loses its entries, and the second row gets in
        QString second;
        QString read;    // what is read back, one text per row
        QStringList expected;
    };
    const QString orderRows = u"SELECT coalesce(local_number, '') || ' ' || payment_status || ' ' || (SELECT group_concat("
                              "name, '+') FROM (SELECT name FROM order_items NOT INDEXED WHERE order_uuid = o.client_uuid"
                              " ORDER BY id)) FROM orders AS o NOT INDEXED ORDER BY rowid"_s;
    const Case cases[] = {
        {"an order written again by a pull, then paid", "orders",
         u"INSERT INTO orders (client_uuid, local_number, total_cents, created_at) VALUES ('dup', 'T3F9A-5', 1500, 1773400000);"
         " INSERT INTO order_items (order_uuid, name, quantity, unit_price_cents, line_total_cents) VALUES"
         " ('dup', 'Harira', 1, 1000, 1000), ('dup', 'Thé', 1, 500, 500)"_s,
         u"INSERT INTO orders (client_uuid, local_number, payment_status, payment_method, total_cents, synced, created_at)"
         " VALUES ('dup', 'T3F9A-5', 'paid', 'cash', 1500, 1, 1773400000);"
         " INSERT INTO order_items (order_uuid, name, quantity, unit_price_cents, line_total_cents) VALUES"
         " ('dup', 'Harira', 1, 1000, 1000), ('dup', 'Thé', 1, 500, 500)"_s,
         orderRows, {u"T3F9A-5 paid Harira+Thé"_s}},
        {"an order paid at the till, written again unpaid by a pull", "orders",
         u"INSERT INTO orders (client_uuid, local_number, payment_status, payment_method, total_cents, created_at)"
         " VALUES ('dup', 'T3F9A-5', 'paid', 'cash', 1500, 1773400000);"
         " INSERT INTO order_items (order_uuid, name, quantity, unit_price_cents, line_total_cents) VALUES"
         " ('dup', 'Harira', 1, 1000, 1000), ('dup', 'Thé', 1, 500, 500)"_s,
         u"INSERT INTO orders (client_uuid, local_number, total_cents, synced, created_at)"
         " VALUES ('dup', 'T3F9A-5', 1500, 1, 1773400000);"
         " INSERT INTO order_items (order_uuid, name, quantity, unit_price_cents, line_total_cents) VALUES"
         " ('dup', 'Harira', 1, 1000, 1000), ('dup', 'Thé', 1, 500, 500)"_s,
         orderRows, {u"T3F9A-5 paid Harira+Thé"_s}},
        {"two paid sales under one key", "orders",
         u"INSERT INTO orders (client_uuid, local_number, payment_status, total_cents, created_at)"
         " VALUES ('dup', 'T3F9A-5', 'paid', 1000, 1773400000);"
         " INSERT INTO order_items (order_uuid, name, quantity, unit_price_cents, line_total_cents)"
         " VALUES ('dup', 'Harira', 1, 1000, 1000)"_s,
         u"INSERT INTO orders (client_uuid, local_number, payment_status, total_cents, created_at)"
         " VALUES ('dup', 'T3F9A-6', 'paid', 500, 1773400060);"
         " INSERT INTO order_items (order_uuid, name, quantity, unit_price_cents, line_total_cents)"
         " VALUES ('dup', 'Thé', 1, 500, 500)"_s,
         orderRows, {u"T3F9A-5 paid Harira"_s, u"T3F9A-6 paid Thé"_s}},
        {"an operation relayed twice, then applied", "outbox",
         u"INSERT INTO outbox (operation_uuid, type, payload_json, created_at) VALUES ('op', 'order.created', '{}', 1773400000)"_s,
         u"INSERT INTO outbox (operation_uuid, type, payload_json, created_at, status)"
         " VALUES ('op', 'order.created', '{}', 1773400000, 'applied')"_s,
         u"SELECT operation_uuid || ' ' || status FROM outbox NOT INDEXED ORDER BY rowid"_s, {u"op applied"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        OrdersFixture f;
        const QString path = databasePath(f.dir);
        openOnce();
        {
            Connection raw;
            raw.open(path);
            raw.executeScript(c.first);
        }
        keepIndexEntries(path, u"sqlite_autoindex_"_s + QString::fromLatin1(c.table) + u"_1"_s, u"false"_s);
        {
            Connection raw;
            raw.open(path);
            raw.executeScript(c.second);
        }
        DatabaseLog log;

        EXPECT_EQ(runTheDailyCheck(f.db), QStringList{u"sqlite_autoindex_"_s + QString::fromLatin1(c.table) + u"_1"_s});
        EXPECT_EQ(log.count(u"'dup'"_s) + log.count(u"'op'"_s), 1) << "the key is named";
        f.db.close();

        EXPECT_EQ(integrityOf(path), QStringList{u"ok"_s});
        EXPECT_EQ(textsOf(path, c.read), c.expected);
    }
}

TEST(IndexCheck, TheProductionTimesAreAQuietSpellAndADay)
{
    EXPECT_EQ(DatabaseConnection::indexCheckQuiet, std::chrono::minutes(10));
    EXPECT_EQ(DatabaseConnection::indexCheckPeriod, std::chrono::hours(24));
}

// The till goes on selling while the check reads: each table is compared with its indexes as of one
// moment, so the sales written meanwhile make no index look wrong.
TEST(IndexCheck, FindsNothingOnASoundFileWhileTheTillSells)
{
    OrdersFixture f;
    sellForAWhile(databasePath(f.dir));
    DatabaseConnection &connection = f.db.connection();
    connection.setIndexCheckTimes(std::chrono::hours(1), std::chrono::milliseconds(0));
    (void)await(f.orders.createOrder(cashSale(3, u"Pastilla"_s, 9500)));
    QSignalSpy checked(&connection, &DatabaseConnection::indexesChecked);
    for (int round = 0; round < 3; ++round) {
        (void)connection.checkIndexesWhenQuiet();  // notes the sale
        ASSERT_TRUE(connection.checkIndexesWhenQuiet());
        int sales = 0;
        const QDeadlineTimer deadline(patientWaitMs);
        while (checked.count() == round && !deadline.hasExpired()) {
            (void)await(f.orders.createOrder(cashSale(3, u"Pastilla"_s, 9500)));
            ++sales;
            QCoreApplication::processEvents();
        }
        SCOPED_TRACE(sales);
        ASSERT_GT(checked.count(), round) << "the check did not end";
        EXPECT_EQ(checked.at(round).at(0).toStringList(), QStringList());
    }
}

// Whoever is told a check has ended may start the next one at once: told while the check still
// counted as running, it was refused now and then on a busy machine.
TEST(IndexCheck, ACheckToldItHasEndedMayBeFollowedAtOnce)
{
    OrdersFixture f;
    const QString path = databasePath(f.dir);
    (void)await(f.orders.createOrder(cashSale(3, u"Pastilla"_s, 9500)));
    IndexCheck check;
    std::atomic<int> told = 0;
    ASSERT_TRUE(check.start(path, [&told](const IndexFindings &) {
        ++told;
        // Whatever the teller does after telling (its last lines) takes a while.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }));
    ASSERT_TRUE(waitUntil([&] { return told.load() == 1; }));
    EXPECT_TRUE(check.start(path, [&told](const IndexFindings &) { ++told; }));
    EXPECT_TRUE(waitUntil([&] { return told.load() == 2; }));
    check.stop();
}
