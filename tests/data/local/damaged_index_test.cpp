#include "data/local/order_list_query.h"

#include "core/errors.h"
#include "support/orders_fixture.h"

#include <QFile>
#include <QMutex>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Lines the database logs while the object lives (from whatever thread).
class DatabaseLog
{
public:
    DatabaseLog()
    {
        current() = this;
        _previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &text) {
            if (DatabaseLog *log = current(); log && context.category
                                              && QByteArray(context.category).startsWith("zanto.database")) {
                QMutexLocker lock(&log->_mutex);
                log->_lines << text;
            }
        });
    }
    ~DatabaseLog()
    {
        qInstallMessageHandler(_previous);
        current() = nullptr;
    }
    DatabaseLog(const DatabaseLog &) = delete;
    DatabaseLog &operator=(const DatabaseLog &) = delete;
    [[nodiscard]] int count(const QString &part)
    {
        QMutexLocker lock(&_mutex);
        return int(_lines.filter(part).size());
    }

private:
    static DatabaseLog *&current()
    {
        static DatabaseLog *log = nullptr;
        return log;
    }
    QtMessageHandler _previous = nullptr;
    QMutex _mutex;
    QStringList _lines;
};

constexpr int kOrders = 2000;

// A till that sold for a while, closed (so everything is in the main file): orders of waiter 7 in
// session 1, two lines each.
void sellForAWhile(const QString &path)
{
    openOnce();
    Connection c;
    c.open(path);
    c.transaction([](Connection &t) {
        for (int i = 0; i < kOrders; ++i) {
            const QString uuid = u"earlier-"_s + QString::number(i);
            t.execute(u"INSERT INTO orders (client_uuid, local_number, waiter_id, staff_session_id, total_cents, created_at)"
                      " VALUES (?, ?, 7, 1, 1000, ?)"_s,
                      {uuid, u"T3F9A-"_s + QString::number(i + 1), qint64(1773400000 + i)});
            for (int line = 0; line < 2; ++line)
                t.execute(u"INSERT INTO order_items (order_uuid, name, quantity) VALUES (?, 'Harira', 1)"_s, {uuid});
        }
    });
}

// Writes garbage over every page of one index or table of a closed file, as a failing disk leaves
// them. Answers how many pages were overwritten.
int overwritePages(const QString &path, const QString &name)
{
    QList<qint64> pages;
    qint64 pageSize = 0;
    {
        Connection c;
        c.open(path);
        pageSize = std::get<qint64>(c.query(u"PRAGMA page_size"_s).front().at(0));
        for (const ResultRow &row : c.query(u"SELECT pageno FROM dbstat WHERE name = ?"_s, {name}))
            pages << std::get<qint64>(row.at(0));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return 0;
    const QByteArray garbage(qsizetype(pageSize), char(0x5A));
    for (qint64 page : pages) {
        file.seek((page - 1) * pageSize);
        file.write(garbage);
    }
    return int(pages.size());
}

// What SQLite finds wrong with the file, short of pages a damaged index left unused.
QStringList problemsOf(const QString &path)
{
    Connection c;
    c.open(path);
    QStringList problems;
    for (const ResultRow &row : c.query(u"PRAGMA integrity_check"_s))
        for (const QString &line : std::get<QString>(row.at(0)).split(u'\n'))
            if (line != u"ok"_s && !line.startsWith(u"*** in database"_s)
                && !QRegularExpression(u"^Page \\d+ is never used$"_s).match(line).hasMatch())
                problems << line;
    return problems;
}

} // namespace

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
                  2 * kOrders + 1);
        EXPECT_EQ(log.count(u"indexes are made again"_s), 1);
        f.db.close();
        EXPECT_EQ(problemsOf(path), QStringList());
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
        EXPECT_EQ(lines, 2 * kOrders);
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
        EXPECT_EQ(await(f.db.run(readThroughDamage)), 2 * kOrders);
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
