#include "data/local/till_queries.h"
#include "data/local/order_list_query.h"

#include "data/local/app_state_repository.h"
#include "data/local/index_repair.h"

#include "core/errors.h"
#include "damaged_file.h"
#include "support/orders_fixture.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(DamagedIndex, ASaleAndTheListStillSucceedAndTheIndexIsMadeAgain)
{
    // An index of the orders list added at opening, and one of the schema.
    for (const QString &index : {u"orders_created"_s, u"order_items_order"_s}) {
        SCOPED_TRACE(index.toStdString());
        OrdersFixture f;
        const QString path = databasePath(f.dir);
        sellForAWhile(path);
        ASSERT_GT(overwritePages(path, index), 1);
        DatabaseLog log;

        const QString sold = await(f.orders.createOrder(cashSale(3, u"Pastilla"_s, 9500)));
        EXPECT_EQ(f.lines(sold).size(), 1u);
        EXPECT_EQ(f.operations().size(), 1u) << "the sale's transaction ran whole, once";
        EXPECT_EQ(f.setting(u"local_sequence:"_s + OrdersFixture::terminalUuid()), u"1"_s);
        OrderListFilter filter;
        filter.waiterId = 7;
        const std::vector<Order> listed = await(OrderListQuery::get(f.db, filter, f.clock.nowUtc()));
        ASSERT_EQ(listed.size(), std::size_t(OrderListQuery::rowLimit));
        EXPECT_EQ(await(f.db.run([](Connection &c) {
                      return std::get<qint64>(c.query(u"SELECT count(*) FROM order_items INDEXED BY order_items_order"
                                                      " WHERE order_uuid > ''"_s)
                                                  .front()
                                                  .at(0));
                  })),
                  2 * kSoldOrders + 1);
        EXPECT_EQ(log.count(u"indexes are made again"_s), 1);
        f.db.close();
        // The damaged pages left nothing unused behind them.
        EXPECT_EQ(integrityOf(path), QStringList{u"ok"_s});
    }
}

TEST(DamagedIndex, AJobIsRunAgainOnlyWhenItCommittedNothing)
{
    const auto readThroughDamage = [](Connection &c) {
        return std::get<qint64>(c.query(u"SELECT count(*) FROM order_items INDEXED BY order_items_order"
                                        " WHERE order_uuid > ''"_s)
                                    .front()
                                    .at(0));
    };
    {
        // A write inside a transaction is rolled back with it, and the whole transaction runs
        // again: the key is written once (a second insert of it would fail).
        OrdersFixture f;
        sellForAWhile(databasePath(f.dir));
        ASSERT_GT(overwritePages(databasePath(f.dir), u"order_items_order"_s), 1);
        const qint64 lines = await(f.db.transaction([readThroughDamage](Connection &c) {
            c.execute(u"INSERT INTO sync_state_entries (key, value) VALUES ('in-transaction', 'x')"_s);
            return readThroughDamage(c);
        }));
        EXPECT_EQ(lines, 2 * kSoldOrders);
        EXPECT_EQ(f.setting(u"in-transaction"_s), u"x"_s);
    }
    {
        // A write committed on its own before the failure would be written twice: the job is not
        // run again and fails, but the indexes are made again all the same.
        OrdersFixture f;
        sellForAWhile(databasePath(f.dir));
        ASSERT_GT(overwritePages(databasePath(f.dir), u"order_items_order"_s), 1);
        EXPECT_THROW(await(f.db.run([readThroughDamage](Connection &c) {
                         c.execute(u"INSERT INTO sync_state_entries (key, value) VALUES ('alone', 'x')"_s);
                         return readThroughDamage(c);
                     })),
                     DatabaseError);
        EXPECT_EQ(f.setting(u"alone"_s), u"x"_s);
        EXPECT_EQ(await(f.db.run(readThroughDamage)), 2 * kSoldOrders);
    }
}

TEST(DamagedIndex, ADamagedTableIsSaidPlainlyAndTheRepairIsTriedOnce)
{
    OrdersFixture f;
    const QString path = databasePath(f.dir);
    sellForAWhile(path);
    ASSERT_GT(overwritePages(path, u"orders"_s), 1);
    DatabaseLog log;

    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            await(f.orders.createOrder(cashSale(3, u"Pastilla"_s, 9500)));
            ADD_FAILURE() << "a sale into an unreadable table succeeded";
        } catch (const DatabaseError &error) {
            EXPECT_TRUE(error.message().startsWith(u"The database is damaged"_s)) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(u"Nothing was deleted"_s)) << error.message().toStdString();
        }
    }
    EXPECT_EQ(log.count(u"indexes are made again"_s), 1) << "once, not at every job";
    // What does not need the damaged table goes on.
    EXPECT_NO_THROW(f.setSetting(u"printer_config"_s, u"{}"_s));
    EXPECT_EQ(f.setting(u"printer_config"_s), u"{}"_s);
}

// The index SQLite keeps for a table's key cannot be made again in place (that walks its damaged
// pages first): the table is made again from its rows instead, each with its row id.
TEST(DamagedIndex, TheKeyOfATableIsMadeAgainFromItsRows)
{
    struct Case
    {
        const char *table;
        const char *key;
        const char *known;
    };
    for (const Case &c : {Case{"orders", "client_uuid", "earlier-7"}, Case{"outbox", "operation_uuid", "operation-7"},
                          Case{"sync_state_entries", "key", "setting-7"}, Case{"app_state_entries", "key", "state-7"}}) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromLatin1(c.table);
        const QString key = QString::fromLatin1(c.key);
        OrdersFixture f;
        const QString path = databasePath(f.dir);
        sellForAWhile(path);
        keepForAWhile(path);
        const auto rows = rowsOf(path, table, key);
        const QString index = u"sqlite_autoindex_"_s + table + u"_1"_s;
        ASSERT_GE(overwritePages(path, index), 1);
        DatabaseLog log;

        // What a start reads first, then a sale.
        EXPECT_EQ(f.setting(u"setting-7"_s), u"x"_s);
        EXPECT_EQ(await(AppStateRepository(f.db).get()), std::nullopt);
        const QString sold = await(f.orders.createOrder(cashSale(3, u"Pastilla"_s, 9500)));
        EXPECT_EQ(f.lines(sold).size(), 1u);
        const QString known = QString::fromLatin1(c.known);
        EXPECT_EQ(await(f.db.run([&](Connection &conn) {
                      return std::get<qint64>(
                          conn.query(u"SELECT count(*) FROM \""_s + table + u"\" WHERE \""_s + key + u"\" = ?"_s, {known})
                              .front()
                              .at(0));
                  })),
                  1);
        EXPECT_GE(log.count(index), 1) << "the log names what was damaged";
        f.db.close();

        EXPECT_EQ(integrityOf(path), QStringList{u"ok"_s});
        const auto after = rowsOf(path, table, key);
        EXPECT_TRUE(std::includes(after.begin(), after.end(), rows.begin(), rows.end()))
            << "every row is kept with its row id";
    }
}

// A table that cannot be read whole is left as it is, its sound indexes with it (they could not be
// made again from it); what else is damaged is repaired all the same.
TEST(DamagedIndex, ADamagedTableKeepsItsIndexesAndTheRestIsRepaired)
{
    OrdersFixture f;
    const QString path = databasePath(f.dir);
    sellForAWhile(path);
    const QStringList indexes = indexesOf(path);
    const QList<qint64> leaves = pagesOf(path, u"orders"_s, true);
    ASSERT_GT(leaves.size(), 4);
    ASSERT_EQ(overwrite(path, {leaves.at(1), leaves.at(leaves.size() / 2)}), 2);
    ASSERT_GT(overwritePages(path, u"order_items_order"_s), 1);
    DatabaseLog log;

    try {
        (void)f.allOrders();
        ADD_FAILURE() << "every order of a damaged table was read";
    } catch (const DatabaseError &error) {
        EXPECT_TRUE(error.message().startsWith(u"The database is damaged: the table orders cannot be read whole"_s))
            << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(u"Nothing was deleted"_s)) << error.message().toStdString();
    }
    EXPECT_EQ(await(f.db.run([](Connection &c) {
                  return std::get<qint64>(
                      c.query(u"SELECT count(*) FROM order_items INDEXED BY order_items_order WHERE order_uuid > ''"_s)
                          .front()
                          .at(0));
              })),
              2 * kSoldOrders);
    f.db.close();
    EXPECT_EQ(indexesOf(path), indexes);

    // The next start finds every index where it was.
    openOnce();
    EXPECT_EQ(log.count(u"cannot be made"_s), 0);
    EXPECT_EQ(indexesOf(path), indexes);
}

// Making a table's key again takes the old table out of the schema by hand, and its pages are used
// by nothing until the file is rebuilt. A repair stopped between its commit and the end of that
// rebuild (a kill, a power cut) leaves the rebuild owed: the next opening makes it.
TEST(DamagedIndex, ARepairStoppedBeforeItsRebuildIsFinishedAtTheNextOpening)
{
    TempDataDir dir;
    const QString path = databasePath(dir);
    sellForAWhile(path);
    ASSERT_GE(overwritePages(path, u"sqlite_autoindex_orders_1"_s), 1);
    {
        // The repair as a sale meets it, stopped once it has committed.
        Connection c;
        c.open(path);
        ASSERT_TRUE(IndexRepair::makeIndexesAgain(c, IndexRepair::examine(c)).owesRebuild);
    }
    const QString owed = u"SELECT key FROM sync_state_entries WHERE key = 'database_rebuild_owed'"_s;
    ASSERT_EQ(textsOf(path, owed).size(), 1);
    ASSERT_FALSE(integrityOf(path).filter(u"is never used"_s).isEmpty()) << "the state a stop leaves";
    const qint64 stopped = QFileInfo(path).size();

    openOnce();
    EXPECT_EQ(integrityOf(path), QStringList{u"ok"_s});
    EXPECT_TRUE(textsOf(path, owed).isEmpty());
    EXPECT_LT(QFileInfo(path).size(), stopped) << "the pages nothing used are given back";
    EXPECT_EQ(rowsOf(path, u"orders"_s, u"client_uuid"_s).size(), std::size_t(kSoldOrders));
}

// The repair's mark that the file owes a rebuild goes into the settings table: when that table is
// the one that cannot be read, writing the mark rolled back the repair of every other table.
TEST(DamagedIndex, TheOtherTablesAreRepairedWhateverStateTheSettingsTableIsIn)
{
    OrdersFixture f;
    const QString path = databasePath(f.dir);
    sellForAWhile(path);
    keepForAWhile(path);
    const QList<qint64> settingsLeaves = pagesOf(path, u"sync_state_entries"_s, true);
    ASSERT_GE(settingsLeaves.size(), 2);
    ASSERT_EQ(overwrite(path, {settingsLeaves.at(1)}), 1);
    ASSERT_GE(overwritePages(path, u"sqlite_autoindex_orders_1"_s), 1);
    DatabaseLog log;

    try {
        (void)await(TillQueries(f.db).order(u"earlier-7"_s));
        ADD_FAILURE() << "a read through a damaged key succeeded with the settings unreadable";
    } catch (const DatabaseError &error) {
        EXPECT_TRUE(error.message().contains(u"sync_state_entries cannot be read whole"_s)) << error.message().toStdString();
    }
    EXPECT_EQ(await(f.db.run([](Connection &c) {
                  return std::get<qint64>(
                      c.query(u"SELECT count(*) FROM orders INDEXED BY sqlite_autoindex_orders_1 WHERE client_uuid > ''"_s)
                          .front()
                          .at(0));
              })),
              kSoldOrders);
    EXPECT_EQ(f.order(u"earlier-7"_s).localNumber, u"T3F9A-8"_s);
}

// Another program holds the file's write lock past the busy wait when a job meets damage: the
// repair cannot begin, and says so; the next job, the lock released, repairs the file.
TEST(DamagedIndex, ARepairThatCannotBeginSaysSoAndTheNextJobRepairs)
{
    OrdersFixture f;
    const QString path = databasePath(f.dir);
    sellForAWhile(path);
    ASSERT_GT(overwritePages(path, u"order_items_order"_s), 1);
    const auto readThroughDamage = [](Connection &c) {
        return std::get<qint64>(
            c.query(u"SELECT count(*) FROM order_items INDEXED BY order_items_order WHERE order_uuid > ''"_s).front().at(0));
    };
    await(f.db.run([](Connection &c) { c.executeScript(u"PRAGMA busy_timeout = 0"_s); }));
    {
        Connection other;
        other.open(path);
        other.executeScript(u"BEGIN IMMEDIATE"_s);
        try {
            (void)await(f.db.run(readThroughDamage));
            ADD_FAILURE() << "a read through a damaged index succeeded";
        } catch (const DatabaseError &error) {
            EXPECT_TRUE(error.message().contains(u"locked"_s)) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(u"Nothing was changed"_s)) << error.message().toStdString();
        }
        other.executeScript(u"ROLLBACK"_s);
    }
    EXPECT_EQ(await(f.db.run(readThroughDamage)), 2 * kSoldOrders);
}

// A repair that left out a second row under a key, then met a table it cannot read: its failure
// says what was left out, never that nothing was deleted.
TEST(DamagedIndex, AFailureSaysNothingWasDeletedOnlyWhenNothingWas)
{
    OrdersFixture f;
    const QString path = databasePath(f.dir);
    sellForAWhile(path);
    {
        Connection raw;
        raw.open(path);
        raw.executeScript(u"INSERT INTO outbox (operation_uuid, type, payload_json, created_at)"
                          " VALUES ('op', 'order.created', '{}', 1773400000)"_s);
    }
    keepIndexEntries(path, u"sqlite_autoindex_outbox_1"_s, u"false"_s);
    {
        Connection raw;
        raw.open(path);
        raw.executeScript(u"INSERT INTO outbox (operation_uuid, type, payload_json, created_at, status)"
                          " VALUES ('op', 'order.created', '{}', 1773400000, 'applied')"_s);
    }
    const QList<qint64> leaves = pagesOf(path, u"orders"_s, true);
    ASSERT_GT(leaves.size(), 4);
    ASSERT_EQ(overwrite(path, {leaves.at(2)}), 1);

    try {
        (void)f.allOrders();
        ADD_FAILURE() << "every order of a damaged table was read";
    } catch (const DatabaseError &error) {
        EXPECT_TRUE(error.message().contains(u"the table orders cannot be read whole"_s)) << error.message().toStdString();
        EXPECT_FALSE(error.message().contains(u"Nothing was deleted"_s)) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(u"1 later rows"_s)) << error.message().toStdString();
    }
    EXPECT_EQ(textsOf(path, u"SELECT status FROM outbox NOT INDEXED WHERE operation_uuid = 'op'"_s),
              QStringList{u"applied"_s});
}
