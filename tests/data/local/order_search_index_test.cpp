/*
 * Compares order searches answered through the full-text index with the same searches answered by
 * walking the orders, across ordinary writes, openings without the index, damage and killed
 * builds. The index catches up in the background, so the usual path is to write or damage, wait
 * for the upkeep to go idle, then compare the index's rows and the search results with the orders
 * table. Tests that need an older or broken file change it through a raw Connection on the same
 * path. TempDataDir must exist before the database is opened, since the opening is given no path.
 */
#include "data/local/order_list_query.h"
#include "data/local/order_search_index.h"

#include "support/orders_fixture.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// Environment variable that the kill test sets for its children. In an ordinary run it is absent
// and the child test skips itself.
constexpr char kChildMarker[] = "ZANTO_SEARCH_INDEX_CHILD";

// Until the database's upkeep has nothing left to do.
void settleUpkeep(ZantoDatabase &db)
{
    await(db.connection().whenIdle(), 60000);
}

OrderSearchIndex::State stateOf(ZantoDatabase &db)
{
    // The state is read in a job of its own, so the upkeep may move on before the next call. Tests
    // that need the state together with another value read both inside one db.run.
    return await(db.run([](Connection &c) { return OrderSearchIndex::state(c); }));
}

// rowid and searched texts, one line per order, of either table.
QStringList searchedTexts(ZantoDatabase &db, const QString &table)
{
    // The table name is concatenated because SQLite binds values, not identifiers. Ordering by
    // rowid puts both tables' lines in the same sequence, so two plain list comparisons are enough
    // to find a missing, extra or changed row.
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

// Whether, once the upkeep is done, the index is trusted, whole and holds exactly the orders' texts.
void expectInStep(ZantoDatabase &db, const char *when)
{
    // Without this wait the comparison would race the upkeep: a write to the orders reaches the
    // index only later.
    settleUpkeep(db);
    EXPECT_EQ(stateOf(db), OrderSearchIndex::State::Trusted) << when;
    EXPECT_EQ(searchedTexts(db, OrderSearchIndex::tableName), searchedTexts(db, u"orders"_s)) << when;
    EXPECT_NO_THROW(await(db.run([](Connection &c) {
        // Reading the columns back says little about the token lists behind them. This FTS5
        // command checks the index's inner structure and reports a fault as an SQL error, which is
        // why not throwing is the expectation.
        c.executeScript(u"INSERT INTO orders_search (orders_search) VALUES ('integrity-check')"_s);
    }))) << when;
}

OrdersCompanion deliveryOrder(const QString &uuid, const QString &name)
{
    OrdersCompanion order;
    order.clientUuid = uuid;
    // The number is built from the uuid, so uuid 1 gives T3F9A-1. The address stays unset, which
    // lets the comparison cover a missing text as well.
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

// The match expression with which the index would drive this search. An empty result means the
// search walks the orders instead, and the tests use it to tell the two paths apart.
QString drivingMatch(ZantoDatabase &db, const OrderListFilter &filter)
{
    return await(db.run([filter](Connection &c) { return OrderListQuery::drivingMatch(c, filter); }));
}

// `count` delivery orders, two names in turn, each with its own phone and street number.
void fillOrders(ZantoDatabase &db, int count)
{
    await(db.run([count](Connection &c) {
        // One statement writes all rows, with i running from 1 to count. Order 207 gets uuid o207,
        // phone 0612345207, address 207 rue des Orangers and, as 207 % 3 is 0, the name Amine
        // Alaoui. When i % 3 is 2 no CASE branch matches, so those orders have a NULL name.
        c.execute(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)"
                  " INSERT INTO orders (client_uuid, local_number, delivery_customer_name, delivery_phone,"
                  " delivery_address, created_at)"
                  " SELECT 'o' || i, 'T3F9A-' || i, CASE i % 3 WHEN 0 THEN 'Amine Alaoui' WHEN 1 THEN 'Salma Bennani' END,"
                  " '06' || (12345000 + i), i || ' rue des Orangers', 1773489600 + i FROM n"_s,
                  {qint64(count)});
    }));
}

// A sale as the till records it: order, lines, counter and outbox operation in one transaction.
QString recordSale(ZantoDatabase &db)
{
    FakeClock clock;
    static SequenceUuidGenerator uuids; // never the same order twice in one file
    OutboxRepository outbox{db, uuids, clock};
    OrdersRepository orders{db, outbox, OrdersFixture::terminalUuid(), uuids, clock};
    OrderInput input;
    input.items.push_back(cartLine(8, u"Tajine"_s, 1, 9000));
    // fillOrders writes no such name, so a search for Karim tells this sale apart from the filled
    // orders.
    input.deliveryCustomerName = u"Karim Idrissi"_s;
    input.preparationPrintMode = u"local"_s;
    input.applyPayment({PaymentMethod::cash, 9000, 0, std::nullopt, std::nullopt, std::nullopt});
    // The new order's uuid, by which callers check that the sale is stored exactly once.
    return await(orders.createOrder(input));
}

// Every search of the table gives, through the index, the list the walk gives; those naming few
// orders are read through the index.
void expectSearchesRight(ZantoDatabase &db, const char *when)
{
    // One fixed moment goes to both reads, so a difference between the two lists cannot come from
    // the clock.
    const QDateTime now = QDateTime(QDate(2026, 3, 20), QTime(12, 0), Qt::UTC);
    // The flag marks texts that few orders hold. Among 300 filled orders, 17 rue is found in 17,
    // 117 and 217, and 0612345207 in one. No helper writes Youssef, so that case compares two
    // empty lists.
    const std::pair<QString, bool> cases[] = {
        {u"Bennani"_s, false},  {u"Amine Alaoui"_s, false}, {u"Orangers"_s, false}, {u"T3F9A-12"_s, true},
        {u"0612345207"_s, true}, {u"17 rue"_s, true},       {u"Karim"_s, true},     {u"Youssef"_s, true},
    };
    for (const auto &[text, few] : cases) {
        const OrderListFilter filter = searchFor(text);
        // For the common names and the street, which path is taken is left open. Only the equality
        // of the two results is required of them.
        if (few)
            EXPECT_FALSE(drivingMatch(db, filter).isEmpty()) << when << ": " << text.toStdString();
        EXPECT_EQ(uuidsOf(await(OrderListQuery::get(db, filter, now))),
                  uuidsOf(await(OrderListQuery::select(db, filter, now).get())))
            << when << ": " << text.toStdString();
    }
}

} // namespace

// The text is cut at % and _, runs under three characters are dropped, and the others are put in
// double quotes and joined with AND. From a%bcd_ef come a, bcd and ef, of which only bcd is long
// enough.
TEST(OrderSearchIndex, MatchQuotesEveryRunLongEnoughToNarrowTheSearch)
{
    // An empty match means that nothing in the text can narrow the search. Qt treats null and
    // empty strings as equal, so either one passes. A double quote inside a run is doubled, which
    // keeps it from ending the quoted string early.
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
    // Inserted straight into the table, not through OrdersRepository, so what keeps the index in
    // step has to work below the repository.
    await(f.db.insert(f.db.orders(), deliveryOrder(u"1"_s, u"Amine Alaoui"_s)));
    await(f.db.insert(f.db.orders(), deliveryOrder(u"2"_s, u"Salma Bennani"_s)));
    expectInStep(f.db, "after the sales");

    f.execute(u"UPDATE orders SET delivery_customer_name = 'Nadia Tazi', delivery_address = '3 rue Atlas'"
              " WHERE client_uuid = '1'"_s);
    // Found before the upkeep has taken the change in.
    EXPECT_EQ(uuidsOf(await(OrderListQuery::get(f.db, searchFor(u"Nadia"_s), QDateTime::currentDateTimeUtc()))),
              QStringList{u"1"_s});
    expectInStep(f.db, "after the contact changed");
    // A text that becomes NULL has to leave the index too, while the status beside it is not a
    // searched text.
    f.execute(u"UPDATE orders SET status = 'cancelled', delivery_phone = NULL WHERE client_uuid = '2'"_s);
    f.execute(u"UPDATE orders SET payment_status = 'paid'"_s);
    expectInStep(f.db, "after other changes");
    // The same search as before the upkeep, which must give the same answer now that the index
    // holds the new name.
    EXPECT_EQ(uuidsOf(await(OrderListQuery::get(f.db, searchFor(u"Nadia"_s), QDateTime::currentDateTimeUtc()))),
              QStringList{u"1"_s});
    // Nadia replaced Amine on the only order that had that name. A hit here would mean the old
    // text was left behind in the index.
    EXPECT_TRUE(await(OrderListQuery::get(f.db, searchFor(u"Amine"_s), QDateTime::currentDateTimeUtc())).empty());

    f.execute(u"DELETE FROM orders WHERE client_uuid = '1'"_s);
    expectInStep(f.db, "after a deletion");
}

TEST(OrderSearchIndex, AFileWithoutItOpensAtOnceAndGetsItBuiltInTheBackground)
{
    TempDataDir dir;
    {
        ZantoDatabase db(_openConnection());
        // Two steps' worth of rows and ten more, so one step cannot finish the build.
        fillOrders(db, int(OrderSearchIndex::stepRows * 2 + 10));
        db.close();
    }
    {
        // As a build that predates the index left it, with a sale taken since.
        Connection c;
        c.open(databasePath(dir));
        // The triggers and the tables go first, so the insert that follows leaves no trace outside
        // the orders table. Order k can then be found only by walking, or by an index built from
        // the orders themselves.
        c.executeScript(u"DROP TRIGGER orders_search_pending_insert; DROP TRIGGER orders_search_pending_update;"
                        " DROP TRIGGER orders_search_pending_delete; DROP TABLE orders_search;"
                        " DROP TABLE orders_search_pending; DROP TABLE orders_search_state;"
                        " INSERT INTO orders (client_uuid, local_number, delivery_customer_name, created_at)"
                        " VALUES ('k', 'T3F9A-k', 'Karim Idrissi', 1773489600)"_s);
    }
    ZantoDatabase db(_openConnection());
    const OrderListFilter filter = searchFor(u"Karim"_s);
    // The first job runs right after the opening: the index is there, empty, and not used yet,
    // and the search finds the order by walking.
    const auto [state, indexed, match, found] = await(db.run([filter, orders = &db.orders()](Connection &c) {
        // All four values come from one job, so the upkeep cannot advance between them. The
        // docsize table is counted because FTS5 keeps one row there for each indexed row, which
        // tells an empty index from a filled one.
        return std::tuple(OrderSearchIndex::state(c),
                          std::get<qint64>(c.query(u"SELECT count(*) FROM orders_search_docsize"_s).front().at(0)),
                          OrderListQuery::drivingMatch(c, filter),
                          uuidsOf(OrderListQuery::rows(c, *orders, filter, QDateTime::currentDateTimeUtc())));
    }));
    EXPECT_EQ(state, OrderSearchIndex::State::Building);
    EXPECT_EQ(indexed, 0);
    EXPECT_TRUE(match.isEmpty());
    EXPECT_EQ(found, QStringList{u"k"_s});
    expectInStep(db, "after the build");
    // The same filter gave no match expression while the index was being built. Now that the index
    // is trusted, it has to give one.
    EXPECT_FALSE(drivingMatch(db, filter).isEmpty());
    EXPECT_EQ(uuidsOf(await(OrderListQuery::get(db, filter, QDateTime::currentDateTimeUtc()))), QStringList{u"k"_s});
    db.close();
}

TEST(OrderSearchIndex, TheIndexAnEarlierBuildWroteInsideEveryWriteIsKeptAndNoLongerWrittenThere)
{
    TempDataDir dir;
    {
        ZantoDatabase db(_openConnection());
        fillOrders(db, 20);
        settleUpkeep(db);
        db.close();
    }
    {
        Connection c;
        c.open(databasePath(dir));
        // Rebuilds the older layout: the index table stays, the pending and state tables go, and
        // the insert trigger writes to the index itself. Order k is inserted while that trigger
        // stands, so it lands in both. The update and delete triggers do nothing, since only their
        // names matter to the check below.
        c.executeScript(u"DROP TRIGGER orders_search_pending_insert; DROP TRIGGER orders_search_pending_update;"
                        " DROP TRIGGER orders_search_pending_delete;"
                        " DROP TABLE orders_search_pending; DROP TABLE orders_search_state;"
                        " CREATE TRIGGER orders_search_insert AFTER INSERT ON orders BEGIN"
                        " INSERT INTO orders_search (rowid, local_number, delivery_customer_name, delivery_phone,"
                        " delivery_address) VALUES (new.rowid, new.local_number, new.delivery_customer_name,"
                        " new.delivery_phone, new.delivery_address); END;"
                        " CREATE TRIGGER orders_search_update AFTER UPDATE ON orders BEGIN SELECT 1; END;"
                        " CREATE TRIGGER orders_search_delete AFTER DELETE ON orders BEGIN SELECT 1; END;"
                        " INSERT INTO orders (client_uuid, local_number, delivery_customer_name, created_at)"
                        " VALUES ('k', 'T3F9A-k', 'Karim Idrissi', 1773489600)"_s);
    }
    ZantoDatabase db(_openConnection());
    const auto [triggers, state] = await(db.run([](Connection &c) {
        QStringList names;
        for (const ResultRow &row : c.query(u"SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name"_s))
            names << std::get<QString>(row.at(0));
        return std::pair(names, OrderSearchIndex::state(c));
    }));
    // The query sorts by name, so the list can be compared whole. Equality shows both that the
    // pending triggers are back and that the three older ones are gone.
    EXPECT_EQ(triggers, (QStringList{u"orders_search_pending_delete"_s, u"orders_search_pending_insert"_s,
                                     u"orders_search_pending_update"_s}));
    // Kept, to be compared with the orders like any index after an opening.
    EXPECT_EQ(state, OrderSearchIndex::State::Unchecked);
    recordSale(db);
    expectInStep(db, "after a sale");
    expectSearchesRight(db, "after a sale");
    db.close();
}

TEST(OrderSearchIndex, WhenItCannotBeMadeSalesAreStillWrittenAndSearchesReadEveryOrder)
{
    TempDataDir dir;
    // Leaves a complete file behind, so that the script below has the index and its triggers to
    // drop.
    openOnce();
    {
        // Something in its place that it cannot replace; only its triggers remain.
        Connection c;
        c.open(databasePath(dir));
        // SQLite's DROP TABLE refuses a view, so the name stays taken. The pending_delete trigger
        // is dropped too, which leaves the set of triggers incomplete.
        c.executeScript(u"DROP TRIGGER orders_search_pending_delete; DROP TABLE orders_search;"
                        " CREATE VIEW orders_search AS SELECT 1 AS one"_s);
    }
    ZantoDatabase db(_openConnection());
    await(db.insert(db.orders(), deliveryOrder(u"1"_s, u"Amine Alaoui"_s)));
    const OrderListFilter filter = searchFor(u"Amine"_s);
    EXPECT_TRUE(await(db.run([filter](Connection &c) { return OrderListQuery::drivingMatch(c, filter); })).isEmpty());
    ASSERT_EQ(await(OrderListQuery::get(db, filter, QDateTime::currentDateTimeUtc())).size(), 1u);
    // The wait has to end even though the index cannot be made: the upkeep must give up and settle
    // on Unusable, not try again without end.
    settleUpkeep(db);
    EXPECT_EQ(stateOf(db), OrderSearchIndex::State::Unusable);
    db.close();
}

// Damage done with the sqlite3 command line; SQLite's own integrity check still finds the file sound.
struct Damage
{
    const char *name;
    const char *sql;
};

// The first three write to the table where FTS5 stores its index data. The last deletes through
// the index itself, which stays well formed but lacks the even rowids, so only a comparison with
// the orders can reveal the loss.
const Damage kDamages[] = {
    {"its segments overwritten", "UPDATE orders_search_data SET block = zeroblob(length(block))"},
    {"its segments deleted", "DELETE FROM orders_search_data WHERE id > 10"},
    {"its data deleted", "DELETE FROM orders_search_data"},
    {"half its rows deleted", "DELETE FROM orders_search WHERE rowid % 2 = 0"},
};

TEST(OrderSearchIndex, ADamagedIndexFoundAtOpeningNeverStopsASaleAndIsMadeAnew)
{
    for (const Damage &damage : kDamages) {
        TempDataDir dir;
        {
            ZantoDatabase db(_openConnection());
            fillOrders(db, 300);
            expectInStep(db, damage.name);
            db.close();
        }
        {
            Connection c;
            c.open(databasePath(dir));
            c.executeScript(QString::fromUtf8(damage.sql));
            ASSERT_EQ(std::get<QString>(c.query(u"PRAGMA integrity_check"_s).front().at(0)), u"ok"_s) << damage.name;
        }
        ZantoDatabase db(_openConnection());
        // No wait comes between the opening and the sale, so the sale is written whether or not
        // the upkeep has already met the damage.
        const QString sale = recordSale(db);
        EXPECT_EQ(await(db.select(db.orders()).where(db.orders().clientUuid == sale).get()).size(), 1u) << damage.name;
        // Trusted and equal to the orders again, which after this damage takes a new index.
        expectInStep(db, damage.name);
        expectSearchesRight(db, damage.name);
        db.close();
    }
}

TEST(OrderSearchIndex, AnIndexDamagedWhileTheTillRunsFailsNoSaleNorSearchAndIsMadeAnew)
{
    struct Case
    {
        Damage damage;
        bool metBySales; // else by a search
    };
    const Case cases[] = {
        {{"its data deleted", "DELETE FROM orders_search_data"}, true},
        {{"its segments deleted", "DELETE FROM orders_search_data WHERE id > 10"}, false},
    };
    for (const Case &c : cases) {
        TempDataDir dir;
        ZantoDatabase db(_openConnection());
        fillOrders(db, 300);
        expectInStep(db, c.damage.name);
        {
            Connection raw;
            // A second connection damages the file while db stays open, so no check made at
            // opening can catch it. The running database has to notice by itself.
            raw.open(databasePath(dir));
            raw.executeScript(QString::fromUtf8(c.damage.sql));
        }
        if (c.metBySales) {
            // Each sale must be stored once, whether it comes before or after the damage is
            // noticed.
            for (int i = 0; i < 3; ++i) {
                const QString sale = recordSale(db);
                EXPECT_EQ(await(db.select(db.orders()).where(db.orders().clientUuid == sale).get()).size(), 1u)
                    << c.damage.name;
            }
        } else {
            const OrderListFilter filter = searchFor(u"0612345207"_s);
            const QDateTime now = QDateTime::currentDateTimeUtc();
            // The search and the state share one job, so no upkeep runs between them. Stale can
            // then be put down to the search, which met the damage, still returned order 207 and
            // marked the index.
            const auto [found, state] = await(db.run([filter, now, orders = &db.orders()](Connection &conn) {
                return std::pair(uuidsOf(OrderListQuery::rows(conn, *orders, filter, now)),
                                 OrderSearchIndex::state(conn));
            }));
            EXPECT_EQ(found, QStringList{u"o207"_s}) << c.damage.name;
            EXPECT_EQ(state, OrderSearchIndex::State::Stale) << c.damage.name;
        }
        expectInStep(db, c.damage.name);
        expectSearchesRight(db, c.damage.name);
        db.close();
    }
}

// Run by the next test in a child of this program: opens the data folder's file and reports the
// build's progress after each step of it until the index is trusted, or until it is killed.
TEST(OrderSearchIndexChild, BuildsUntilKilled)
{
    if (!qEnvironmentVariableIsSet(kChildMarker))
        GTEST_SKIP() << "run by the kill test";
    ZantoDatabase db(_openConnection());
    for (;;) {
        // Position and state are read in the same job so that they belong together. States other
        // than Trusted and Building print nothing, and the loop asks again.
        const auto [state, next] = await(db.run([](Connection &c) {
            const auto rows = c.query(u"SELECT next_rowid FROM orders_search_state"_s);
            return std::pair(OrderSearchIndex::state(c), std::get<qint64>(rows.front().at(0)));
        }));
        if (state == OrderSearchIndex::State::Trusted) {
            std::printf("trusted\n");
            std::fflush(stdout);
            return;
        }
        if (state == OrderSearchIndex::State::Building) {
            std::printf("building %lld\n", static_cast<long long>(next));
            // Output to a pipe is held back in blocks. Without the flush the parent would see the
            // progress late, and a kill would lose it.
            std::fflush(stdout);
        }
    }
}

TEST(OrderSearchIndex, ABuildKilledAtAnyMomentResumesAtTheNextOpening)
{
    TempDataDir dir; // the children inherit TILLO_ZANTO_DATA_DIR
    {
        ZantoDatabase db(_openConnection());
        // Enough rows for the build to be interrupted several times before it ends.
        fillOrders(db, 20000);
        db.close();
    }
    {
        // As a build that predates the index left it: every child builds.
        Connection c;
        c.open(databasePath(dir));
        c.executeScript(u"DROP TRIGGER orders_search_pending_insert; DROP TRIGGER orders_search_pending_update;"
                        " DROP TRIGGER orders_search_pending_delete; DROP TABLE orders_search;"
                        " DROP TABLE orders_search_pending; DROP TABLE orders_search_state"_s);
    }
    // The lowest value there is, so the first child's first report already counts as progress.
    qint64 reached = std::numeric_limits<qint64>::min();
    int kills = 0;
    for (int round = 1; round <= 4; ++round) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildMarker), u"1"_s);
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=OrderSearchIndexChild.*"_s});
        ASSERT_TRUE(child.waitForStarted(10000));
        // Killed once its build has gone a step further than the last child's, while it works on.
        QList<qint64> seen;
        // Waiting this way keeps Qt's events running, so the child's output and its end are
        // noticed. A child that stops by itself ends the wait at once instead of using up the time
        // limit.
        const bool advanced = QTest::qWaitFor(
            [&] {
                while (child.canReadLine()) {
                    const QByteArray line = child.readLine().trimmed();
                    // Google Test's own output and the trusted line are passed over. The prefix
                    // with its space is nine characters, so the rowid starts at position 9.
                    if (line.startsWith("building "))
                        seen << line.mid(9).toLongLong();
                }
                return (!seen.isEmpty() && seen.last() > reached) || child.state() == QProcess::NotRunning;
            },
            60000);
        ASSERT_TRUE(advanced) << "round " << round;
        ASSERT_FALSE(seen.isEmpty()) << "round " << round;
        // Every child takes up the build where the one before left it.
        EXPECT_GE(seen.first(), reached) << "round " << round;
        // The child may get further between its last report and the kill. The next one can
        // therefore start beyond this value, but not before it.
        reached = seen.last();
        if (child.state() == QProcess::NotRunning)
            break; // this one finished the build before it could be killed
        child.kill(); // SIGKILL
        ASSERT_TRUE(child.waitForFinished(10000));
        ++kills;
    }
    // If the first child finished before it could be killed, nothing was resumed, and the test
    // must not pass.
    EXPECT_GE(kills, 1);
    ZantoDatabase db(_openConnection());
    EXPECT_EQ(await(db.run([](Connection &c) { return std::get<QString>(c.query(u"PRAGMA integrity_check"_s).front().at(0)); })),
              u"ok"_s);
    expectInStep(db, "after the kills");
    expectSearchesRight(db, "after the kills");
    db.close();
}
