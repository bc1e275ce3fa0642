/*
 * Exercises the typed table layer against a real database in a temporary folder, then the plain
 * rules that interpret catalogue, table, peer and printer rows. The database tests fill
 * companions, where a field left unset is absent and takes no part in the statement, write them,
 * and read full rows back through the query builder. The rule tests need no database: they build
 * rows by hand and check ordering, filtering and the fallbacks for odd or missing values. Each
 * fixture test gets its own folder and database, so row ids and counts start afresh.
 */
#include "data/local/catalogue_rules.h"
#include "data/local/printer_rules.h"
#include "data/local/zanto_database.h"

#include "core/errors.h"
#include "support/await.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Members are built in declaration order and destroyed in reverse, so dir exists before the
// connection opens and outlives db. Swapping the two would break that.
struct Tables : ::testing::Test
{
    TempDataDir dir;
    ZantoDatabase db{_openConnection()};
};

// localNumber repeats the UUID, so a test can filter on localNumber and recognise the rows by
// clientUuid. createdSecs is in whole seconds since the epoch.
OrdersCompanion newOrder(const QString &uuid, qint64 total, qint64 createdSecs)
{
    OrdersCompanion c;
    c.clientUuid = uuid;
    c.localNumber = uuid;
    c.totalCents = total;
    c.createdAt = QDateTime::fromSecsSinceEpoch(createdSecs, Qt::UTC);
    return c;
}

} // namespace

TEST_F(Tables, InsertedRowsTakeTheirDefaults)
{
    // Only the id, menu and name are set; the other values checked below come from the table's
    // defaults.
    ItemsCompanion item;
    item.id = 5;
    item.menuId = 1;
    item.name = u"Tajine"_s;
    await(db.insert(db.items(), item));
    const Item row = await(db.select(db.items()).getSingle());
    EXPECT_EQ(row.namesJson, u"{}"_s);
    // Columns without a default come back as empty optionals, so an item with no price is distinct
    // from one priced 0.
    EXPECT_FALSE(row.categoryId || row.imageUrl || row.priceCents || row.updatedAt);
    EXPECT_EQ(row.sortOrder, 0);
    EXPECT_TRUE(row.isActive);
    EXPECT_EQ(row.optionIdsJson, u"[]"_s);
    EXPECT_EQ(row.unit, u"piece"_s);

    await(db.insert(db.orders(), newOrder(u"o"_s, 0, 1700000000)));
    const Order order = await(db.select(db.orders()).getSingle());
    EXPECT_EQ(order.status, u"pending"_s);
    EXPECT_EQ(order.paymentStatus, u"unpaid"_s);
    EXPECT_EQ(order.prepPrintCount + order.receiptPrintCount + order.deliveryFeeCents, 0);
    EXPECT_FALSE(order.synced);
    EXPECT_EQ(order.toJson().begin().key(), "clientUuid");
    EXPECT_EQ(order.toJson()["synced"], false);
    EXPECT_TRUE(order.toJson()["note"].is_null());
}

TEST_F(Tables, KeysNumbersAndInsertModes)
{
    PrintOutboxCompanion job;
    job.type = u"receipt"_s;
    job.payloadJson = u"{}"_s;
    job.createdAt = QDateTime::currentDateTimeUtc();
    const qint64 first = await(db.insert(db.printOutbox(), job));
    const qint64 second = await(db.insert(db.printOutbox(), job));
    // Deleting the highest id is the telling case: SQLite's plain row ids would hand out that
    // number again as the greatest id plus one.
    await(db.deleteWhere(db.printOutbox(), db.printOutbox().id == second));
    EXPECT_GT(await(db.insert(db.printOutbox(), job)), second);  // never reused
    EXPECT_EQ(second, first + 1);

    MenusCompanion menu;
    menu.name = u"Sans id"_s;
    EXPECT_EQ(await(db.insert(db.menus(), menu)), 1);  // next free row id

    SyncStateEntriesCompanion entry;
    entry.key = u"k"_s;
    entry.value = u"1"_s;
    await(db.insert(db.syncStateEntries(), entry));
    // A plain insert on an existing key throws and leaves the stored "1" alone. The replace then
    // makes it "2", and the ignoring insert reports false and drops its "3".
    EXPECT_THROW(await(db.insert(db.syncStateEntries(), entry)), DatabaseError);
    entry.value = u"2"_s;
    await(db.insertOrReplace(db.syncStateEntries(), entry));
    entry.value = u"3"_s;
    const bool inserted = await(db.run([&](Connection &c) { return insertOrIgnore(c, db.syncStateEntries(), entry); }));
    EXPECT_FALSE(inserted);
    // entry still holds "3" from the ignored insert, so this new key gets that value.
    entry.key = u"K"_s;  // keys differ by letter case
    await(db.insert(db.syncStateEntries(), entry));
    const auto rows = await(db.select(db.syncStateEntries()).orderBy(db.syncStateEntries().key.asc()).get());
    ASSERT_EQ(rows.size(), 2u);
    // Capital K sorts before small k, so the row holding "3" comes first.
    EXPECT_EQ(rows[0].value, u"3"_s);
    EXPECT_EQ(rows[1].value, u"2"_s);
}

TEST_F(Tables, FiltersOrderingLimitsGroupsAndJoin)
{
    // Orders b and c share a creation time, which tests tie-breaking and grouping. Both lines
    // carry comment "a", the value the join matches on, so a has two lines while b and c have
    // none.
    await(db.transaction([&](Connection &c) {
        insert(c, db.orders(), newOrder(u"a"_s, 100, 1000));
        insert(c, db.orders(), newOrder(u"b"_s, 200, 2000));
        auto cancelled = newOrder(u"c"_s, 300, 2000);
        cancelled.status = u"cancelled"_s;
        insert(c, db.orders(), cancelled);
        OrderItemsCompanion line;
        line.orderUuid = u"a"_s;
        line.comment = u"a"_s;
        line.name = u"Thé 100% menthe"_s;
        insert(c, db.orderItems(), line);
        line.name = u"Café"_s;
        insert(c, db.orderItems(), line);
    }));
    const auto &o = db.orders();
    auto uuids = [](const std::vector<Order> &rows) {
        QStringList list;
        for (const Order &row : rows)
            list << row.clientUuid;
        return list.join(u","_s);
    };
    struct Case
    {
        Expr filter;
        QString expected;
    };
    // Rows come newest first, ties by row id, so the unfiltered order would be b, c, a. An empty
    // list given to in() matches nothing and is not a malformed statement.
    const std::vector<Case> cases = {
        {o.status.notIn({u"cancelled"_s, u"merged"_s}), u"b,a"_s},
        {o.localNumber.in(std::vector<QString>{u"a"_s, u"c"_s}), u"c,a"_s},
        {o.localNumber.in(std::vector<QString>{}), u""_s},
        {o.createdAt >= QDateTime::fromSecsSinceEpoch(2000), u"b,c"_s},
        {o.totalCents < 150 || o.status == u"cancelled"_s, u"c,a"_s},
        {o.localNumber.like(u"%b%"_s) && o.totalCents > 0, u"b"_s},
        {o.serverId.isNull() && !(o.localNumber == u"a"_s), u"b,c"_s},
    };
    for (const Case &c : cases) {
        const auto rows = await(db.select(o).where(c.filter).orderBy({o.createdAt.desc(), ascending(rowidOf(u"orders"_s))}).get());
        EXPECT_EQ(uuids(rows), c.expected) << c.filter.sql.toStdString();
    }
    // One row after skipping one: of a, b, c that is b.
    EXPECT_EQ(uuids(await(db.select(o).orderBy(o.clientUuid.asc()).limit(1, 1).get())), u"b"_s);
    EXPECT_FALSE(await(db.select(o).where(o.localNumber == u"zz"_s).getSingleOrNull()).has_value());
    // No row gives an empty optional, but more than one is an error: three orders match here, and
    // none is picked silently.
    EXPECT_THROW(await(db.select(o).getSingleOrNull()), InvalidDataError);

    // Searches keep the typed text as a pattern inside the bound value: "100%" matches literally here.
    EXPECT_EQ(await(db.select(db.orderItems()).where(db.orderItems().name.contains(u"100%"_s)).count()), 1);

    const auto grouped = await(db.run([&](Connection &c) {
        return select(o).groupBy(o.createdAt.ref()).orderBy(o.createdAt.asc())
            .values(c, {o.createdAt.ref(), rawSql(u"COUNT(*)"_s), rawSql(u"SUM(\"orders\".\"total_cents\")"_s)});
    }));
    ASSERT_EQ(grouped.size(), 2u);
    // b and c fall in the same second: 200 + 300 = 500, the cancelled order included because
    // nothing filters it. values() returns raw column values, so the time is a number of seconds
    // and not a QDateTime.
    EXPECT_EQ(grouped[1], (SqlValues{qint64(2000), qint64(2), qint64(500)}));

    const auto joined = await(db.select(o)
                                  .leftJoin(db.orderItems(), db.orderItems().comment == o.localNumber)
                                  .orderBy({o.clientUuid.asc(), db.orderItems().id.asc()})
                                  .get());
    // Order a appears once per matching line, b and c once each without one: 2 + 1 + 1 = 4. A
    // caller that counts orders from joined rows would count a twice.
    ASSERT_EQ(joined.size(), 4u);
    EXPECT_EQ(joined[0].second->name, u"Thé 100% menthe"_s);
    EXPECT_EQ(joined[1].second->name, u"Café"_s);
    EXPECT_EQ(joined[2].first.clientUuid, u"b"_s);
    EXPECT_FALSE(joined[2].second.has_value());
}

TEST_F(Tables, UpdatesWriteOnlyPresentFieldsAndExpressions)
{
    await(db.insert(db.orders(), newOrder(u"a"_s, 100, 1000)));
    OrdersCompanion paid;
    paid.paymentStatus = u"paid"_s;
    paid.paymentMethod = u"cash"_s;
    // The expression is evaluated by the database against the stored value, so running the same
    // companion twice counts 0, 1, 2. A plain value would write the same number both times.
    paid.prepPrintCount = Value<qint64>::sql(u"prep_print_count + 1"_s);
    EXPECT_EQ(await(db.update(db.orders(), paid, db.orders().localNumber == u"a"_s)), 1);
    EXPECT_EQ(await(db.update(db.orders(), paid, db.orders().localNumber == u"a"_s)), 1);
    const Order row = await(db.select(db.orders()).getSingle());
    EXPECT_EQ(row.paymentMethod, u"cash"_s);
    EXPECT_EQ(row.prepPrintCount, 2);
    // totalCents was absent from the companion, so the update left it alone.
    EXPECT_EQ(row.totalCents, 100);

    OrdersCompanion nulled;
    // Assigning nullopt makes the field present with a null, which clears the column; leaving it
    // unset would keep "cash". The empty filter in the update below matches every row, here the
    // only one.
    nulled.paymentMethod = std::nullopt;
    EXPECT_EQ(await(db.update(db.orders(), nulled, {})), 1);
    EXPECT_FALSE(await(db.select(db.orders()).getSingle()).paymentMethod.has_value());
}

TEST_F(Tables, NullInNotNullColumnFailsTheRead)
{
    await(db.run([](Connection &c) {
        // CREATE TABLE AS SELECT copies the columns but not their NOT NULL constraints, so the
        // copy accepts a null name that staff would refuse.
        c.executeScript(u"CREATE TABLE loose AS SELECT * FROM staff; INSERT INTO loose (id, name) VALUES (1, NULL)"_s);
    }));
    const auto result = await(db.run([](Connection &c) { return c.query(u"SELECT * FROM loose"_s); }));
    // The raw query returns the null without complaint; it is mapping the row to its type that
    // throws.
    EXPECT_THROW(static_cast<void>(db.staff().map(result.at(0))), InvalidDataError);
}

TEST_F(Tables, RowsCompareAndHashByValueAndPrintTheirFields)
{
    StaffData a{1, u"Amina"_s, std::nullopt, true, std::nullopt};
    StaffData b = a;
    EXPECT_EQ(a, b);
    // Equal rows must hash alike, or hashed containers would treat them as different keys.
    EXPECT_EQ(qHash(a), qHash(b));
    b.role = u"manager"_s;
    EXPECT_NE(a, b);
    EXPECT_EQ(a.toString(), u"StaffData(id: 1, name: Amina, role: null, canAcceptPayment: true, updatedAt: null)"_s);
    PeersCompanion peer;
    peer.uuid = u"p"_s;
    // An unset companion field prints as Value.absent(), unlike a null, and toColumns() leaves it
    // out: only uuid is set, hence one column.
    EXPECT_TRUE(peer.toString().endsWith(u"lastSeenAt: Value.absent(), rowid: Value.absent())"_s));
    EXPECT_EQ(peer.toColumns().size(), 1u);
}

TEST(DataRules, UnitsIdListsAndTableStatus)
{
    for (const auto &unit : {u"kg"_s, u"g"_s, u"lb"_s, u"oz"_s})
        EXPECT_TRUE(isSoldByWeight(unit));
    // The unit must match exactly: a capital letter or a leading space makes it sold by piece.
    for (const auto &unit : {u"KG"_s, u"piece"_s, u""_s, u" kg"_s})
        EXPECT_FALSE(isSoldByWeight(unit));

    // Fractions are cut, 2.9 to 2. One entry that is not a number, or is too large for a qint64
    // such as 1e300, empties the whole list, so "[1, \"2\"]" does not give 1. Text that is not a
    // JSON array gives an empty list too.
    const std::vector<std::pair<QString, std::vector<qint64>>> lists = {
        {u"[1, 2.9, 3]"_s, {1, 2, 3}}, {u"[]"_s, {}}, {u"  "_s, {}}, {u"null"_s, {}},
        {u"{\"a\":1}"_s, {}}, {u"not json"_s, {}}, {u"[1, \"2\"]"_s, {}}, {u"[1e300]"_s, {}},
    };
    for (const auto &[text, ids] : lists)
        EXPECT_EQ(parseIdList(text), ids) << text.toStdString();

    EXPECT_EQ(tableStatusKind(u"occupied"_s), TableStatusKind::Occupied);
    EXPECT_EQ(tableStatusKind(u"reserved"_s), TableStatusKind::Reserved);
    // Matching is case-sensitive, and a status that is not recognised counts as Free.
    EXPECT_EQ(tableStatusKind(u"Occupied"_s), TableStatusKind::Free);

    ZantoTable t1{1, u""_s, u"A"_s, {}, {}, {}, u"Salle"_s, u"free"_s, {}, {}};
    ZantoTable t2{2, u""_s, u"B"_s, {}, {}, {}, u"  "_s, u"free"_s, {}, {}};
    ZantoTable t3{3, u""_s, u"C"_s, {}, {}, {}, u"Patio"_s, u"free"_s, {}, {}};
    // Rooms come back sorted and without repeats: Salle is given twice and listed once, and the
    // blank room of t2 is dropped.
    EXPECT_EQ(roomChoices({t1, t2, t3, t1}), (QStringList{u"Patio"_s, u"Salle"_s}));
}

TEST(DataRules, DisplayOrderOptionsAndHubs)
{
    std::vector<Category> categories{{1, 1, u"B"_s, u"{}"_s, {}, 2, {}, {}}, {2, 1, u"A"_s, u"{}"_s, {}, 1, {}, {}}};
    std::vector<Item> items{
        {10, 1, 1, u"x"_s, u"{}"_s, {}, {}, 0, true, u"[5,6]"_s, u"piece"_s, {}},
        {11, 1, 2, u"y"_s, u"{}"_s, {}, 250, 1, true, u"[]"_s, u"piece"_s, {}},
        {9, 1, 2, u"z"_s, u"{}"_s, {}, {}, 1, true, u"[]"_s, u"piece"_s, {}},
    };
    sortCategoriesForDisplay(categories);
    EXPECT_EQ(categories[0].id, 2);
    sortItemsForDisplay(items, categories);
    // The category's place comes first: category 2 leads, so its items precede 10 even though 10
    // has the lowest sort order. Items 9 and 11 tie at 1 and go by id, not by name, which would
    // put y before z.
    EXPECT_EQ((std::vector<qint64>{items[0].id, items[1].id, items[2].id}), (std::vector<qint64>{9, 11, 10}));
    // items[0] is now item 9, which has no price; a missing price reads as 0.
    EXPECT_EQ(itemPriceCents(items[0]), 0);

    std::vector<ItemOption> options{{5, 1, u"Sauce"_s, u"{}"_s, 50, true}, {6, 1, u"Old"_s, u"{}"_s, 0, false},
                                    {7, 1, u"Other"_s, u"{}"_s, 0, true}};
    // items[2] is item 10, whose list is [5,6]. Option 6 is inactive and 7 is not on the list, so
    // only 5 is offered.
    const auto offered = offeredOptions(items[2], options);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].id, 5);

    const QDateTime now = QDateTime::fromSecsSinceEpoch(10000);
    // The limit lies between 119 and 121 seconds since the hub was last heard. A hub with no time
    // at all is not live.
    Peer hub{u"u"_s, u"Caisse"_s, u"127.0.0.2"_s, 8765, true, now.addSecs(-119)};
    EXPECT_TRUE(isLiveHub(hub, now));
    hub.lastSeenAt = now.addSecs(-121);
    EXPECT_FALSE(isLiveHub(hub, now));
    hub.lastSeenAt = std::nullopt;
    EXPECT_FALSE(isLiveHub(hub, now));
}

TEST(DataRules, PrinterRoles)
{
    auto printer = [](qint64 id, QString usage, bool preparation, qint64 sort) {
        Printer p;
        p.id = id;
        p.name = u"P"_s + QString::number(id);
        p.usage = usage;
        p.isPreparation = preparation;
        p.sortOrder = sort;
        p.categoryIdsJson = u"[]"_s;
        p.itemIdsJson = u"[]"_s;
        return p;
    };
    const std::vector<Printer> all{printer(1, u"receipt"_s, false, 2), printer(2, u"receipt"_s, false, 1),
                                   printer(3, u"receipt"_s, true, 0)};
    // Printer 3 has the lowest sort order but is a preparation printer, so it is passed over and 2
    // wins with 1 against 2. With 3 alone there is no receipt printer.
    EXPECT_EQ(receiptPrinter(all)->id, 2);
    EXPECT_FALSE(receiptPrinter({printer(3, u"receipt"_s, true, 0)}).has_value());

    Printer kitchen = printer(4, u"kitchen"_s, true, 0);
    kitchen.host = u" "_s;
    // A blank host leaves the terminal nothing to connect to, so the station is dropped. Mode
    // "agent" drops it even with a host, while "server" keeps it.
    EXPECT_TRUE(terminalStations({kitchen}).empty());
    kitchen.host = u"127.0.0.1"_s;
    EXPECT_EQ(terminalStations({kitchen}).size(), 1u);
    kitchen.mode = u"agent"_s;
    EXPECT_TRUE(terminalStations({kitchen}).empty());
    kitchen.mode = u"server"_s;
    EXPECT_EQ(terminalStations({kitchen}).size(), 1u);

    EXPECT_TRUE(stationTakesLine(kitchen, 1, 2));  // both lists empty: every line
    kitchen.categoryIdsJson = u"null"_s;
    EXPECT_TRUE(stationTakesLine(kitchen, 1, 2));
    kitchen.categoryIdsJson = u"[2]"_s;
    EXPECT_TRUE(stationTakesLine(kitchen, 1, 2));
    // Once a list has entries it restricts the station: category 2 is taken, 3 is not.
    EXPECT_FALSE(stationTakesLine(kitchen, 1, 3));
    kitchen.itemIdsJson = u"[1]"_s;
    // Either list is enough: item 1 is on the item list, so the line is taken although it has no
    // category.
    EXPECT_TRUE(stationTakesLine(kitchen, 1, std::nullopt));

    EXPECT_EQ(printerPort(kitchen), 9100);
    EXPECT_EQ(printerDots(kitchen), 384);
    kitchen.port = 70000;
    kitchen.dots = 576;
    // 70000 is beyond the highest port number, 65535, so it falls back to 9100 just as an unset
    // port does. A dots value that is set, 576, replaces the default of 384.
    EXPECT_EQ(printerPort(kitchen), 9100);
    EXPECT_EQ(printerDots(kitchen), 576);
}
