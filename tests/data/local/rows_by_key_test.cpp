#include "data/local/order_queries.h"
#include "data/local/rows_by_key.h"
#include "data/local/small_keyed_tables.h"
#include "data/local/till_queries.h"

#include "damaged_file.h"
#include "support/orders_fixture.h"
#include "support/source_tree.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <concepts>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A column the query builder lets a filter compare with a value.
template<typename C>
concept Comparable = requires(const C &column, const QString &value, const QStringList &values) {
    column == value;
    column.in(values);
};

// The keys SQLite answers from their index alone take no comparison: a select or an update of an
// order, a line by its order or an operation by key does not compile past RowsByKey.
static_assert(!Comparable<decltype(OrdersTable(nullptr).clientUuid)>);
static_assert(!Comparable<decltype(OrderItemsTable(nullptr).orderUuid)>);
static_assert(!Comparable<decltype(OutboxTable(nullptr).operationUuid)>);
// Nor does anything that takes a column: a key column is no Column and converts to none.
static_assert(!std::is_convertible_v<const KeyColumn<QString> &, const Column<QString> &>);
static_assert(!std::is_base_of_v<Column<QString>, KeyColumn<QString>>);
// The other text columns of the same tables do, and so do the keys of the small tables.
static_assert(Comparable<decltype(OrdersTable(nullptr).localNumber)>);
static_assert(Comparable<decltype(OrderItemsTable(nullptr).name)>);
static_assert(Comparable<decltype(SyncStateEntriesTable(nullptr).key)>);

// A table replaced or ignored by key through the generic insert, or read and written as a small
// keyed table, whose key index alone would pick the row.
template<typename T>
concept ReplacedByKey = requires(Connection &c, const T &table, const typename T::Companion &row) {
    insertOrReplace(c, table, row);
};
template<typename T>
concept IgnoredByKey = requires(Connection &c, const T &table, const typename T::Companion &row) {
    insertOrIgnore(c, table, row);
};
template<typename T>
concept KeptAsSmallKeyedTable =
    requires(Connection &c, const T &table, const typename T::Companion &row, const QString &key) {
        SmallKeyedTables::read(c, table, key);
        SmallKeyedTables::write(c, table, row);
        SmallKeyedTables::remove(c, table, QStringList{key});
    };
static_assert(!ReplacedByKey<OrdersTable> && !ReplacedByKey<OrderItemsTable> && !ReplacedByKey<OutboxTable>);
static_assert(!IgnoredByKey<OrdersTable> && !IgnoredByKey<OrderItemsTable> && !IgnoredByKey<OutboxTable>);
static_assert(!KeptAsSmallKeyedTable<OrdersTable> && !KeptAsSmallKeyedTable<OrderItemsTable>
              && !KeptAsSmallKeyedTable<OutboxTable>);
static_assert(ReplacedByKey<MenusTable> && IgnoredByKey<CustomersTable> && KeptAsSmallKeyedTable<SyncStateEntriesTable>);

// The files allowed to compare these keys in SQL of their own: the one way itself, the lines of
// orders, and the repair, which reads rows under one key without any index.
const QStringList kAllowed = {u"data/local/rows_by_key.cpp"_s, u"data/local/order_lines.cpp"_s,
                              u"data/local/duplicate_keys.cpp"_s};

// SQL text in the sources that compares the key of an order, the order of a line or the key of an
// operation, outside the allowed files: "path:line: text". The column on either side of a
// comparison, bare or named with any table or alias but the two other tables that hold a column of
// that name (business_days.client_uuid, sessions.client_uuid are other keys).
QStringList keyComparisons(const SourceTree &tree)
{
    static const QString column =
        uR"re((?:\b(\w+)\\?"?\.)?\\?"?\b(?:client_uuid|order_uuid|operation_uuid)\b\\?"?)re"_s;
    // A range answers from the index as an equality does, and so do the negated forms; a collation
    // named on the column changes the comparison the index answers, and a concatenation makes of
    // the key an expression compared in its place. instr() is the one function on a key the till
    // has ever needed.
    static const QString operation =
        uR"re((?:=|==|<>|!=|>=|<=|>|<|\|\||\bIN\b|\bIS\b|\b(?:NOT\s+)?(?:IN|LIKE|GLOB|BETWEEN|REGEXP|MATCH)\b))re"_s;
    static const QString collation = uR"re((?:\s+COLLATE\s+\w+)?)re"_s;
    static const QString function = uR"re(\binstr\s*\([^)]*)re"_s;
    static const QRegularExpression comparison(column + collation + uR"re(\s*)re"_s + operation + u"|"_s
                                                   + operation + uR"re(\s*)re"_s + column + u"|"_s + function
                                                   + column,
                                               QRegularExpression::CaseInsensitiveOption);
    static const QStringList otherTables = {u"business_days"_s, u"sessions"_s};
    QStringList found;
    for (const auto &[path, text] : tree) {
        if (kAllowed.contains(path))
            continue;
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            auto matches = comparison.globalMatch(lines[i]);
            while (matches.hasNext()) {
                const QRegularExpressionMatch match = matches.next();
                QString table;
                for (int side = 1; table.isEmpty() && side <= 3; ++side)
                    table = match.captured(side);
                if (otherTables.contains(table, Qt::CaseInsensitive))
                    continue;
                found << path + u":"_s + QString::number(i + 1) + u": "_s + lines[i].trimmed();
            }
        }
    }
    return found;
}

} // namespace

TEST(RowsByKey, NoStatementOutsideTheOneWayComparesTheKeysAnIndexAnswersAlone)
{
    EXPECT_EQ(keyComparisons(applicationSources()).join(u"\n"_s).toStdString(), "");

    SourceTree planted{
        {u"data/sync/planted.cpp"_s,
         u"c.query(u\"SELECT total_cents FROM orders WHERE client_uuid = ?\"_s, {uuid});\n"
         "c.execute(u\"UPDATE outbox SET status = 'applied' WHERE \\\"operation_uuid\\\" IN (?)\"_s);\n"
         "c.query(u\"SELECT * FROM order_items WHERE order_items.order_uuid=?\"_s);\n"
         "c.query(u\"SELECT o.total_cents FROM orders AS o WHERE o.client_uuid = ?\"_s);\n"
         "c.query(u\"SELECT total_cents FROM orders WHERE ? = client_uuid\"_s);\n"
         "c.query(u\"SELECT i.name FROM orders o JOIN order_items i ON i.order_uuid = o.rowid\"_s);\n"
         "c.query(u\"SELECT i.name FROM order_items i, orders o WHERE o.rowid = i.order_uuid\"_s);\n"
         "c.query(u\"SELECT total_cents FROM orders WHERE client_uuid > ? ORDER BY client_uuid\"_s);\n"
         "c.query(u\"SELECT total_cents FROM orders WHERE client_uuid>=?\"_s);\n"
         "c.query(u\"SELECT total_cents FROM orders o WHERE o.client_uuid < ?1\"_s);\n"
         "c.query(u\"SELECT name FROM order_items WHERE \\\"order_uuid\\\" <= ?\"_s);\n"
         "c.query(u\"SELECT * FROM outbox WHERE operation_uuid BETWEEN ? AND ?\"_s);\n"
         "c.query(u\"SELECT * FROM outbox WHERE operation_uuid GLOB ?\"_s);\n"
         "c.query(u\"SELECT * FROM orders WHERE instr(client_uuid, ?) > 0\"_s);\n"
         "c.query(u\"SELECT * FROM orders WHERE INSTR(?, orders.client_uuid) = 1\"_s);\n"
         "c.query(u\"SELECT * FROM orders WHERE client_uuid NOT LIKE ?\"_s);\n"
         "c.query(u\"SELECT * FROM order_items WHERE order_uuid NOT BETWEEN ? AND ?\"_s);\n"
         "c.query(u\"SELECT * FROM orders WHERE client_uuid COLLATE NOCASE = ?\"_s);\n"
         "c.query(u\"SELECT * FROM orders WHERE client_uuid || '' = ?\"_s);\n"
         "c.query(u\"SELECT * FROM orders WHERE ? = '' || o.client_uuid\"_s);\n"
         "c.query(u\"SELECT * FROM outbox WHERE operation_uuid NOT GLOB ?\"_s);\n"
         "c.query(u\"SELECT * FROM orders WHERE client_uuid MATCH ?\"_s);\n"
         "c.execute(u\"DELETE FROM business_days WHERE business_days.client_uuid NOT IN (?)\"_s);\n"
         "c.execute(u\"DELETE FROM sessions WHERE ? = sessions.client_uuid\"_s);\n"
         "c.execute(u\"DELETE FROM sessions WHERE sessions.client_uuid < ?\"_s);\n"
         "payload[\"client_uuid\"] = toStd(uuid);\n"_s},
    };
    const QStringList reported = keyComparisons(planted);
    EXPECT_EQ(missedPlantedLines(reported, u"data/sync/planted.cpp"_s, 22).join(u"\n"_s).toStdString(), "");
}

// A key no order holds: every look-up read the whole orders table beside the writer, at each call,
// so the order's details or the settlement's read of such a key cost what the file weighs. The key
// index is found whole once; then such a key costs a look-up of the index, sales made meanwhile
// included. Once another connection has written to the file, the finding no longer stands: an
// order whose entry it took away is still found.
TEST(RowsByKey, AKeyNoOrderHoldsIsLookedForBesideTheWriterOnceUntilAnotherConnectionWrites)
{
    OrdersFixture f;
    const QString kept = await(f.orders.createOrder(cashSale(1, u"Couscous"_s, 11307)));
    const QString other = await(f.orders.createOrder(cashSale(2, u"Tajine"_s, 9594)));
    const TillQueries till(f.db);
    const auto looks = [](const std::function<void()> &read) {
        const int before = RowsByKey::keyReadsBeside();
        read();
        return RowsByKey::keyReadsBeside() - before;
    };

    EXPECT_EQ(looks([&] { EXPECT_EQ(await(till.order(u"no-such-order"_s)), std::nullopt); }), 1);
    EXPECT_EQ(looks([&] { EXPECT_EQ(await(till.order(u"no-such-order"_s)), std::nullopt); }), 0);
    EXPECT_EQ(looks([&] { EXPECT_TRUE(await(OrderQueries::lines(f.db, u"another-missing"_s)).empty()); }), 0);
    (void)await(f.orders.createOrder(cashSale(3, u"Harira"_s, 1500)));
    EXPECT_EQ(looks([&] { EXPECT_EQ(await(till.order(u"no-such-order"_s)), std::nullopt); }), 0)
        << "the till's own sale keeps its key index whole";
    ASSERT_TRUE(await(till.order(kept)).has_value());

    // Another connection takes the entries of every order away from the key index.
    keepIndexEntries(databasePath(f.dir), u"sqlite_autoindex_orders_1"_s, u"false"_s);
    EXPECT_EQ(looks([&] { EXPECT_EQ(await(till.order(u"no-such-order"_s)), std::nullopt); }), 1);
    EXPECT_EQ(looks([&] {
                  const std::optional<Order> found = await(till.order(other));
                  ASSERT_TRUE(found.has_value()) << "an order whose entry was lost is still found";
                  EXPECT_EQ(found->totalCents, 9594);
              }),
              0)
        << "the read beside the writer found the index lacking, and the index was made again";
    EXPECT_EQ(looks([&] { EXPECT_EQ(await(till.order(u"no-such-order"_s)), std::nullopt); }), 1)
        << "found whole again after its repair";
    EXPECT_EQ(looks([&] { EXPECT_EQ(await(till.order(u"no-such-order"_s)), std::nullopt); }), 0);
    f.db.close();
    EXPECT_EQ(integrityOf(databasePath(f.dir)), QStringList{u"ok"_s});
}

// The key index counted whole, then an entry lost and balanced by a stray one under a key no order
// holds, by another connection: the counts still agree, so the paid order read as no such order
// (its details, its settlement's read). The key's second index finds it, the key index is made
// again, and a key no order holds still reads as none.
TEST(RowsByKey, AnOrderWhoseLostKeyEntryIsBalancedByAStrayOneIsStillFound)
{
    OrdersFixture f;
    const QString paid = await(f.orders.createOrder(cashSale(1, u"Couscous"_s, 289100)));
    (void)await(f.orders.createOrder(cashSale(2, u"Tajine"_s, 9594)));
    const TillQueries till(f.db);
    await(RowsByKey::confirmKeyIndex(f.db, OrdersTable::info()));
    swapIndexEntries(databasePath(f.dir), u"sqlite_autoindex_orders_1"_s, paid, u"stray-key"_s);
    await(RowsByKey::confirmKeyIndex(f.db, OrdersTable::info()));
    DatabaseLog log;

    const std::optional<Order> found = await(till.order(paid));
    ASSERT_TRUE(found.has_value()) << "the order the table holds is found";
    EXPECT_EQ(found->totalCents, 289100);
    EXPECT_EQ(await(OrderQueries::lines(f.db, paid)).size(), 1u);
    EXPECT_EQ(await(till.order(u"stray-key"_s)), std::nullopt);
    EXPECT_EQ(await(till.order(u"no-such-order"_s)), std::nullopt);
    EXPECT_GE(log.count(u"which its second index finds"_s), 1) << log.text().toStdString();
    f.db.close();
    EXPECT_EQ(integrityOf(databasePath(f.dir)), QStringList{u"ok"_s});
}

// The count made once the till is up answers the first key no order holds: a look for such a key
// while the count runs waits for it rather than counting the table a second time, and the looks
// after it read nothing beside the writer. A count that finds entries missing makes the index again,
// so that the order whose entry was lost is found with no read beside the writer.
TEST(RowsByKey, TheCountMadeAtOpeningAnswersTheFirstKeyNoOrderHolds)
{
    OrdersFixture f;
    const QString kept = await(f.orders.createOrder(cashSale(1, u"Couscous"_s, 11307)));
    const TillQueries till(f.db);
    const TableInfo &orders = OrdersTable::info();

    int before = RowsByKey::keyReadsBeside();
    QCoro::Task<void> counting = RowsByKey::confirmKeyIndex(f.db, orders);
    EXPECT_EQ(await(till.order(u"no-such-order"_s)), std::nullopt);
    await(std::move(counting));
    EXPECT_FALSE(f.db.keyIndexBeingCounted(orders.name));
    EXPECT_EQ(RowsByKey::keyReadsBeside() - before, 1) << "the look waited for the count under way";
    before = RowsByKey::keyReadsBeside();
    EXPECT_EQ(await(till.order(u"another-missing"_s)), std::nullopt);
    await(RowsByKey::confirmKeyIndex(f.db, orders));
    EXPECT_EQ(RowsByKey::keyReadsBeside() - before, 0) << "the index is known whole: nothing is counted again";

    keepIndexEntries(databasePath(f.dir), u"sqlite_autoindex_orders_1"_s, u"false"_s);
    await(RowsByKey::confirmKeyIndex(f.db, orders));
    before = RowsByKey::keyReadsBeside();
    const std::optional<Order> found = await(till.order(kept));
    ASSERT_TRUE(found.has_value()) << "the count found the entry lost and the index was made again";
    EXPECT_EQ(found->totalCents, 11307);
    EXPECT_EQ(await(till.order(u"no-such-order"_s)), std::nullopt);
    EXPECT_EQ(RowsByKey::keyReadsBeside() - before, 1) << "the repair is damage met: the next miss counts again";
    f.db.close();
    EXPECT_EQ(integrityOf(databasePath(f.dir)), QStringList{u"ok"_s});
}
