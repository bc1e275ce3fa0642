// ctest-label: sync
// ctest-clock: ServerReset.* kiritimati_morning los_angeles_evening after_midnight
#include "data/local/order_queries.h"
#include "data/sync/server_json.h"
#include "support/database_helpers.h"
#include "support/detail_fields.h"
#include "support/log_capture.h"
#include "support/sync_fixture.h"

#include "data/local/damaged_file.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QDateTime kPullNow(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC);

void seedEverything(SyncFixture &f)
{
    f.execute(uR"(
        INSERT INTO orders (client_uuid, status, payment_status, total_cents, created_at) VALUES ('o-1', 'pending', 'unpaid', 100, 0);
        INSERT INTO order_items (order_uuid, name) VALUES ('o-1', 'Thé');
        INSERT INTO sessions (id, status) VALUES (1, 'open');
        INSERT INTO business_days (id, date, status) VALUES (1, '2025-12-31', 'open');
        INSERT INTO outbox (operation_uuid, type, payload_json, created_at) VALUES ('op-1', 'order.created', '{}', 0);
        INSERT INTO print_outbox (type, payload_json, created_at) VALUES ('receipt', '{}', 0);
        INSERT INTO app_state_entries (key, value, updated_at) VALUES ('active_cart', '[]', 0), ('active_menu', '1', 0),
            ('resume_screen', 'orders', 0), ('terminal_locale', 'ar', 0);
        INSERT INTO sync_state_entries (key, value) VALUES ('last_pull_at', '2026-03-14T11:00:00Z'), ('terminal_config', '{"currency":"EUR"}');
        INSERT INTO items (id, menu_id, name) VALUES (1, 1, 'Harira');
        INSERT INTO customers (id, phone) VALUES (1, '0611111111');
    )"_s);
}

// Every order as "key/status/lines", read from the tables themselves (no index), in insert order.
QStringList pulledOrdersReadWhole(SyncFixture &f)
{
    return await(f.db.run([](Connection &c) {
        QStringList rows;
        for (const ResultRow &row : c.query(u"SELECT client_uuid, status, (SELECT count(*) FROM order_items NOT INDEXED"
                                            " WHERE order_uuid = o.client_uuid) FROM orders AS o NOT INDEXED ORDER BY rowid"_s))
            rows << std::get<QString>(row.at(0)) + u"/"_s + std::get<QString>(row.at(1)) + u"/"_s
                        + QString::number(std::get<qint64>(row.at(2)));
        return rows;
    }));
}

} // namespace

TEST(ServerReset, WipesOnlyForANewerResetTimeOrAnUnreadableStoredOne)
{
    struct Case
    {
        const char *name;
        std::optional<QString> stored;
        Json incoming;
        bool wipes;
        std::optional<QString> storedAfter;
    };
    const QString t10 = u"2026-03-01T10:00:00Z"_s;
    const Case cases[] = {
        {"nothing remembered yet", std::nullopt, "2026-03-01T10:00:00Z", true, t10},
        {"same text", t10, "2026-03-01T10:00:00Z", false, t10},
        {"same instant at another offset", t10, "2026-03-01T11:00:00+01:00", false, t10},
        {"earlier", t10, "2026-03-01T09:59:59Z", false, t10},
        {"later", t10, "2026-03-01T10:00:01Z", true, u"2026-03-01T10:00:01Z"_s},
        {"blanks around a later time", t10, "  2026-03-02T08:00:00Z  ", true, u"2026-03-02T08:00:00Z"_s},
        {"new time unreadable", t10, "yesterday", false, t10},
        {"new time unreadable, nothing stored", std::nullopt, "yesterday", false, std::nullopt},
        {"stored time unreadable", u"garbage"_s, "2026-01-01T00:00:00Z", true, u"2026-01-01T00:00:00Z"_s},
        {"not a text", t10, 1772359200, false, t10},
        {"empty", t10, "   ", false, t10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SyncFixture f;
        seedEverything(f);
        if (c.stored)
            f.setSetting(u"orders_reset_at"_s, *c.stored);
        EXPECT_EQ(await(f.pull->applyServerReset(c.incoming)), c.wipes);
        EXPECT_EQ(f.setting(u"orders_reset_at"_s), c.storedAfter);
        const qint64 left = c.wipes ? 0 : 1;
        for (const char *table : {"orders", "order_items", "sessions", "business_days", "outbox", "print_outbox"})
            EXPECT_EQ(f.count(QString::fromLatin1(table)), left) << table;
        EXPECT_EQ(f.count(u"app_state_entries"_s), c.wipes ? 1 : 4); // the language stays
        EXPECT_EQ(f.setting(u"last_pull_at"_s).has_value(), !c.wipes);
        // Catalogue, customers and configuration are never touched.
        EXPECT_EQ(f.count(u"items"_s), 1);
        EXPECT_EQ(f.count(u"customers"_s), 1);
        EXPECT_EQ(f.setting(u"terminal_config"_s), u"{\"currency\":\"EUR\"}"_s);
    }
}

TEST(ServerReset, KeepsRowsCreatedAfterTheResetTime)
{
    SyncFixture f;
    // The reset ran at 10:00:00; rows of 09:59:59 and 10:00:00 are covered, 10:00:01 is not.
    const QDateTime resetAt(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    const qint64 reset = resetAt.toSecsSinceEpoch();
    const auto at = [reset](qint64 delta) { return QString::number(reset + delta); };
    // Business days are dated in the terminal's zone: the reset's own day, the day before and the
    // day after are those of the local date the reset fell on (in Kiritimati that is already the
    // 2nd of March).
    const QDate resetDay = resetAt.toLocalTime().date();
    const auto day = [resetDay](qint64 delta) { return resetDay.addDays(delta).toString(Qt::ISODate); };
    f.execute(uR"(
        INSERT INTO orders (client_uuid, created_at, business_day_uuid) VALUES ('old', %1, 'day-old'), ('edge', %2, NULL),
            ('new', %3, 'day-kept');
        INSERT INTO order_items (order_uuid, name) VALUES ('old', 'a'), ('edge', 'b'), ('new', 'c'), ('new', 'd');
        INSERT INTO sessions (id, opened_at) VALUES (1, %1), (2, NULL), (3, %3);
        INSERT INTO business_days (id, client_uuid, date) VALUES (1, 'day-old', '%4'), (2, 'day-kept', '%5'),
            (3, NULL, '%6');
        INSERT INTO outbox (operation_uuid, type, payload_json, created_at) VALUES ('op-old', 't', '{}', %2), ('op-new', 't', '{}', %3);
        INSERT INTO print_outbox (type, payload_json, created_at) VALUES ('old', '{}', %1), ('new', '{}', %3);
    )"_s.arg(at(-1), at(0), at(1), day(-1), day(0), day(1)));
    EXPECT_TRUE(await(f.pull->applyServerReset("2026-03-01T11:00:00+01:00")));

    const auto column = [&f](const QString &sql) {
        QStringList values;
        for (const auto &row : await(f.db.run([sql](Connection &c) { return c.query(sql); })))
            values.append(sqlValueToText(row.at(0)));
        return values.join(u',');
    };
    EXPECT_EQ(column(u"SELECT client_uuid FROM orders"_s), u"'new'"_s);
    EXPECT_EQ(column(u"SELECT name FROM order_items ORDER BY id"_s), u"'c','d'"_s);
    EXPECT_EQ(column(u"SELECT id FROM sessions"_s), u"3"_s);
    EXPECT_EQ(column(u"SELECT id FROM business_days ORDER BY id"_s), u"2,3"_s);
    EXPECT_EQ(column(u"SELECT operation_uuid FROM outbox"_s), u"'op-new'"_s);
    EXPECT_EQ(column(u"SELECT type FROM print_outbox"_s), u"'new'"_s);
}

TEST(Pull, MergesServerOrdersIntoLocalOnesAndInsertsNewOnesWithTheirLines)
{
    SyncFixture f;
    f.execute(uR"(
        INSERT INTO orders (client_uuid, local_number, status, payment_status, total_cents, cash_cents, note,
                            prep_print_count, receipt_print_count, created_at, customer_name, synced)
        VALUES ('known', 'L-0007', 'pending', 'unpaid', 5000, 1000, 'sans sel', 3, 2, 1700000000, 'Amina', 0);
        INSERT INTO order_items (order_uuid, name, quantity) VALUES ('known', 'Tajine', 2);
        INSERT INTO orders (client_uuid, local_number, prep_print_count, total_cents, created_at)
        VALUES ('unnumbered', NULL, 1, 900, 1700000000);
    )"_s);
    const Json payload = {
        {"orders",
         {{{"client_uuid", "known"}, {"id", 55}, {"number", 12.9}, {"local_reference", "S-0009"},
           {"status", "paid"}, {"payment_status", "paid"}, {"payment_method", "card"}, {"prep_print_count", 1},
           {"table_id", 4}, {"items", {{{"name", "never added"}}}},
           {"delivery", {{"method_id", 2}, {"method_key", "coursier"}, {"fee", 7.5}, {"phone", "0600"}}}},
          {{"client_uuid", "unnumbered"}, {"local_reference", "S-0010"}, {"prep_print_count", 4}, {"total", 10}},
          {{"client_uuid", ""}, {"id", 99}},
          {{"id", 98}},
          {{"client_uuid", "new"}, {"id", 56}, {"total", 12.345}, {"created_at", "2026-03-14T08:00:00+01:00"},
           {"delivery", "not an object"}, {"business_day_uuid", "day-1"},
           {"items",
            {{{"menu_item_id", 1001}, {"name", "Pastilla"}, {"unit_price", 12.344}, {"line_total", 12.344},
              {"option_ids", {5000, 5001}}},
             {{"name", "Thé"}, {"quantity", 3}}}}},
          {{"client_uuid", "new-no-time"}, {"status", "pending"}}}},
        {"server_time", "2026-03-14T12:00:05Z"}};
    f.clock.set(kPullNow);
    await(f.pull->applyPullPayload(payload));

    const auto known = orderHeld(f.db, u"known"_s);
    EXPECT_EQ(known.localNumber, u"L-0007"_s);
    EXPECT_EQ(known.serverId, 55);
    EXPECT_EQ(known.serverNumber, 12);
    EXPECT_EQ(known.status, u"paid"_s);
    EXPECT_EQ(known.paymentMethod, u"card"_s);
    EXPECT_EQ(known.prepPrintCount, 3);          // the larger count stays
    EXPECT_EQ(known.totalCents, 5000);           // no "total": the local total stays
    EXPECT_EQ(known.tableId, 4);
    EXPECT_EQ(known.deliveryMethodKey, u"coursier"_s);
    EXPECT_EQ(known.deliveryFeeCents, 750);
    EXPECT_EQ(known.deliveryPhone, u"0600"_s);
    EXPECT_TRUE(known.synced);
    // Never written by the pull.
    EXPECT_EQ(known.note, u"sans sel"_s);
    EXPECT_EQ(known.cashCents, 1000);
    EXPECT_EQ(known.receiptPrintCount, 2);
    EXPECT_EQ(known.customerName, u"Amina"_s);
    EXPECT_EQ(known.createdAt.toSecsSinceEpoch(), 1700000000);
    const auto knownLines = storedLines(f.db, u"known"_s);
    ASSERT_EQ(knownLines.size(), 1u);
    EXPECT_EQ(knownLines[0].name, u"Tajine"_s);

    const auto unnumbered = orderHeld(f.db, u"unnumbered"_s);
    EXPECT_EQ(unnumbered.localNumber, u"S-0010"_s);
    EXPECT_EQ(unnumbered.prepPrintCount, 4);
    EXPECT_EQ(unnumbered.totalCents, 1000);
    EXPECT_EQ(unnumbered.serverId, std::nullopt);

    const auto fresh = orderHeld(f.db, u"new"_s);
    EXPECT_EQ(fresh.totalCents, 1235);
    EXPECT_EQ(fresh.createdAt.toUTC(), QDateTime(QDate(2026, 3, 14), QTime(7, 0), Qt::UTC));
    EXPECT_EQ(fresh.status, u"pending"_s);
    EXPECT_EQ(fresh.paymentStatus, u"unpaid"_s);
    EXPECT_EQ(fresh.deliveryMethodKey, std::nullopt);
    EXPECT_EQ(fresh.deliveryFeeCents, 0);
    EXPECT_EQ(fresh.businessDayUuid, u"day-1"_s);
    EXPECT_TRUE(fresh.synced);
    const auto lines = storedLines(f.db, u"new"_s);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].itemId, 1001);
    EXPECT_EQ(lines[0].unitPriceCents, 1234);
    EXPECT_EQ(lines[0].lineTotalCents, 1234);
    EXPECT_EQ(lines[0].optionIdsJson, u"[5000,5001]"_s);
    EXPECT_EQ(lines[0].quantity, 1);
    EXPECT_EQ(lines[1].quantity, 3);
    EXPECT_EQ(lines[1].unitPriceCents, std::nullopt);
    EXPECT_EQ(lines[1].optionIdsJson, u"[]"_s);

    const auto noTime = orderHeld(f.db, u"new-no-time"_s);
    EXPECT_EQ(noTime.createdAt.toUTC(), kPullNow);
    EXPECT_EQ(noTime.totalCents, 0);
    EXPECT_EQ(f.count(u"orders"_s), 4); // the entries without a client UUID are skipped
    EXPECT_EQ(f.setting(u"last_pull_at"_s), u"2026-03-14T12:00:05Z"_s);
}

// A pulled order keeps the count of the lines it came with. Its total, which the back office makes
// with its fees and its own rounding, is no count of its lines: reading them is no damage.
TEST(Pull, APulledOrderKeepsTheCountOfItsLinesWhateverItsTotal)
{
    SyncFixture f;
    const Json payload = {
        {"orders",
         {{{"client_uuid", "delivered"}, {"total", 87.5}, {"delivery", {{"fee", 7.5}}},
           {"items",
            {{{"name", "Tajine"}, {"quantity", 2}, {"unit_price", 35.004}, {"line_total", 70.01}},
             {{"name", "Harira"}, {"unit_price", 10}, {"line_total", 10}}}}},
          {{"client_uuid", "without-lines"}, {"total", 12}}}},
        {"server_time", "2026-03-14T12:00:05Z"}};
    f.clock.set(kPullNow);
    await(f.pull->applyPullPayload(payload));
    DatabaseLog log;

    const Order delivered = orderHeld(f.db, u"delivered"_s);
    EXPECT_EQ(delivered.totalCents, 8750);
    EXPECT_EQ(delivered.lineCount, 2);
    EXPECT_EQ(await(OrderQueries::lines(f.db, u"delivered"_s)).size(), 2u);
    EXPECT_EQ(orderHeld(f.db, u"without-lines"_s).lineCount, 0);
    EXPECT_TRUE(await(OrderQueries::lines(f.db, u"without-lines"_s)).empty());
    EXPECT_TRUE(log.lines().isEmpty()) << log.text().toStdString();
}

// A total the back office set says nothing of the lines: an order pulled whole (2 lines, 125,00)
// with its total of 130,00 and a count made stale since is counted again quietly, never named nor
// marked as damaged, and its lines are shown without a warning.
TEST(Pull, APulledOrderWhoseTotalTheBackOfficeSetIsNeverJudgedByItsLines)
{
    SyncFixture f;
    const Json payload = {
        {"orders",
         {{{"client_uuid", "set-by-office"}, {"total", 130}, {"status", "paid"},
           {"items",
            {{{"name", "Tajine"}, {"quantity", 2}, {"unit_price", 55}, {"line_total", 110}},
             {{"name", "Harira"}, {"unit_price", 15}, {"line_total", 15}}}}}}}};
    await(f.pull->applyPullPayload(payload));
    executeSql(f.db, u"UPDATE orders SET line_count = 3"_s);
    DatabaseLog log;

    EXPECT_EQ(await(OrderQueries::lines(f.db, u"set-by-office"_s)).size(), 2u);
    const OrderQueries::ShownLines shown = await(OrderQueries::shownLines(f.db, u"set-by-office"_s));
    EXPECT_EQ(shown.lines.size(), 2u);
    EXPECT_FALSE(shown.warned);
    const Order order = orderHeld(f.db, u"set-by-office"_s);
    EXPECT_EQ(order.totalCents, 13000);
    EXPECT_EQ(order.lineCount, 2);
    EXPECT_FALSE(order.linesDamaged);
    EXPECT_EQ(order.totalFromLines, false);
    EXPECT_TRUE(log.lines().isEmpty()) << log.text().toStdString();
}

TEST(Pull, AmountsRoundHalvesAwayFromZero)
{
    struct Case
    {
        Json total;
        qint64 cents;
    };
    const Case cases[] = {{12.345, 1235}, {12.344, 1234}, {0.005, 1}, {-0.005, -1}, {19.99, 1999}, {7, 700}, {0.1 + 0.2, 30}};
    SyncFixture f;
    Json orders = Json::array();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        orders.push_back({{"client_uuid", "o-" + std::to_string(i)}, {"total", cases[i].total}});
    await(f.pull->applyPullPayload({{"orders", orders}}));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto order = orderHeld(f.db, fromStd("o-" + std::to_string(i)));
        EXPECT_EQ(order.totalCents, cases[i].cents) << cases[i].total.dump();
    }
}

TEST(Pull, DaysAndSessionsAreReplacedWithTimesInUtc)
{
    SyncFixture f;
    f.execute(u"INSERT INTO sessions (id, status, orders_count) VALUES (7, 'open', 99);"_s);
    await(f.pull->applyPullPayload(
        {{"days", {{{"id", 3}, {"client_uuid", "d-3"}, {"date", "2026-03-14"}}}},
         {"sessions",
          {{{"id", 7}, {"number", 12}, {"waiter_id", 4.0}, {"opened_at", "2026-03-14T08:00:00+01:00"},
            {"closed_at", "not a time"}, {"sales_total", 123.455}, {"status", "merged"}},
           {{"id", 8}, {"opened_at", "2026-03-14T06:30:00.123456Z"}}}},
         {"server_time", ""}}));
    const auto day = await(f.db.select(f.db.businessDays()).getSingle());
    EXPECT_EQ(day.id, 3);
    EXPECT_EQ(day.clientUuid, u"d-3"_s);
    EXPECT_EQ(day.status, u"open"_s);
    const auto session = await(f.db.select(f.db.sessions()).where(f.db.sessions().id == 7).getSingle());
    EXPECT_EQ(session.openedAt->toUTC(), QDateTime(QDate(2026, 3, 14), QTime(7, 0), Qt::UTC));
    EXPECT_EQ(session.closedAt, std::nullopt);
    EXPECT_EQ(session.waiterId, 4);
    EXPECT_EQ(session.number, 12);
    EXPECT_EQ(session.salesTotalCents, 12346);
    EXPECT_EQ(session.ordersCount, std::nullopt); // replaced whole
    EXPECT_EQ(session.status, u"merged"_s);
    const auto second = await(f.db.select(f.db.sessions()).where(f.db.sessions().id == 8).getSingle());
    EXPECT_EQ(second.openedAt->toUTC(), QDateTime(QDate(2026, 3, 14), QTime(6, 30), Qt::UTC));
    EXPECT_EQ(second.status, u"open"_s);
    EXPECT_EQ(f.setting(u"last_pull_at"_s), std::nullopt); // an empty server time moves nothing
}

TEST(Pull, AMalformedEntryStopsThePullThereAndKeepsTheCursor)
{
    struct Case
    {
        const char *name;
        Json payload;
        qint64 ordersWritten;
    };
    const Json goodOrder = {{"client_uuid", "first"}};
    const Case cases[] = {
        {"order not an object", {{"orders", {goodOrder, 3}}}, 1},
        {"line not an object", {{"orders", {goodOrder, {{"client_uuid", "x"}, {"items", {"Thé"}}}}}}, 1},
        {"text key holding a number", {{"orders", {goodOrder, {{"client_uuid", "x"}, {"status", 2}}}}}, 1},
        {"day without an integer id", {{"orders", {goodOrder}}, {"days", {{{"id", "3"}}}}}, 1},
        {"session waiter id as text", {{"orders", {goodOrder}}, {"sessions", {{{"id", 1}, {"waiter_id", "4"}}}}}, 1},
        {"orders not a list", {{"orders", {{"client_uuid", "x"}}}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SyncFixture f;
        f.setSetting(u"last_pull_at"_s, u"2026-03-14T10:00:00Z"_s);
        Json payload = c.payload;
        payload["server_time"] = "2026-03-14T12:00:00Z";
        EXPECT_THROW(await(f.pull->applyPullPayload(payload)), InvalidDataError);
        EXPECT_EQ(f.count(u"orders"_s), c.ordersWritten);
        EXPECT_EQ(f.count(u"order_items"_s), 0);
        EXPECT_EQ(f.setting(u"last_pull_at"_s), u"2026-03-14T10:00:00Z"_s);
    }
}

TEST(Pull, AsksForEverythingFirstThenForChangesSinceTheLastPull)
{
    SyncFixture f;
    f.clock.set(kPullNow);
    f.setSetting(u"last_pull_at"_s, u"2026-03-14T10:00:00+01:00"_s);
    f.server.pullAnswer = Json{{"orders", Json::array()}}; // no server time: the terminal's clock
    await(f.pull->_pull(true));
    await(f.pull->_pull(false));
    const auto requests = f.server.requestsTo("GET", u"/sync/pull"_s);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].queryValue(u"full"_s), u"1"_s);
    EXPECT_EQ(requests[0].queryValue(u"since"_s), std::nullopt);
    EXPECT_EQ(requests[1].queryValue(u"full"_s), std::nullopt);
    EXPECT_EQ(requests[1].queryValue(u"since"_s), ServerJson::isoUtc(kPullNow));
    EXPECT_EQ(ServerJson::parseTime(*f.setting(u"last_pull_at"_s)), kPullNow);

    f.server.overrideRoute("GET", u"/sync/pull"_s, FakeReply::withStatus(503));
    EXPECT_THROW(await(f.pull->_pull(false)), HttpError);
    EXPECT_EQ(ServerJson::parseTime(*f.setting(u"last_pull_at"_s)), kPullNow);
}

// An order whose payment, split or merge still waits in the outbox keeps its local state (the
// server's copy is older) and takes only the server's id and number; an applied, failed or
// unreadable operation, or one about another order, holds nothing back.
TEST(Pull, AnOrderWithAQueuedChangeKeepsItsLocalState)
{
    SyncFixture f;
    f.execute(uR"(
        INSERT INTO orders (client_uuid, status, payment_status, payment_method, total_cents, created_at, synced) VALUES
            ('paid-here', 'pending', 'paid', 'card', 900, 0, 0),
            ('merged-here', 'merged', 'unpaid', NULL, 400, 0, 0),
            ('split-source', 'cancelled', 'unpaid', NULL, 0, 0, 0),
            ('pushed', 'pending', 'paid', 'cash', 500, 0, 0),
            ('refused', 'pending', 'paid', 'cash', 500, 0, 0),
            ('other', 'pending', 'paid', 'cash', 500, 0, 0);
        INSERT INTO outbox (operation_uuid, type, payload_json, created_at, status) VALUES
            ('op-1', 'order.paid', '{"client_uuid":"paid-here"}', 0, 'pending'),
            ('op-2', 'order.merged', '{"target_client_uuid":"t","source_client_uuids":["x","merged-here"]}', 0, 'pending'),
            ('op-3', 'order.split', '{"source_client_uuid":"split-source","target_client_uuid":"n"}', 0, 'pending'),
            ('op-4', 'order.paid', '{"client_uuid":"pushed"}', 0, 'applied'),
            ('op-5', 'order.paid', '{"client_uuid":"refused"}', 0, 'failed'),
            ('op-6', 'order.paid', 'not json "other"', 0, 'pending'),
            ('op-7', 'session.closed', '{"client_uuid":"other"}', 0, 'pending');
    )"_s);
    Json orders = Json::array();
    for (const char *uuid : {"paid-here", "merged-here", "split-source", "pushed", "refused", "other"})
        orders.push_back({{"client_uuid", uuid}, {"id", 70}, {"number", 8}, {"status", "pending"},
                          {"payment_status", "unpaid"}, {"total", 9}});
    await(f.pull->applyPullPayload(Json{{"orders", orders}, {"server_time", "2026-03-14T12:00:05Z"}}));

    struct Case
    {
        const char *uuid;
        bool kept;
        const char *status;
        const char *paymentStatus;
    };
    for (const Case &c : {Case{"paid-here", true, "pending", "paid"}, Case{"merged-here", true, "merged", "unpaid"},
                          Case{"split-source", true, "cancelled", "unpaid"}, Case{"pushed", false, "pending", "unpaid"},
                          Case{"refused", false, "pending", "unpaid"}, Case{"other", false, "pending", "unpaid"}}) {
        const auto row = orderHeld(f.db, QString::fromLatin1(c.uuid));
        EXPECT_EQ(row.status, QString::fromLatin1(c.status)) << c.uuid;
        EXPECT_EQ(row.paymentStatus, QString::fromLatin1(c.paymentStatus)) << c.uuid;
        EXPECT_EQ(row.synced, !c.kept) << c.uuid;
        EXPECT_EQ(row.serverId, 70) << c.uuid;
        EXPECT_EQ(row.serverNumber, 8) << c.uuid;
    }
}

// Looked up by its client UUID through a key index that lost its entry, a local order seemed new and
// was written a second time, lines and all. The index is made again before the pull applies it.
TEST(Pull, AnOrderHiddenByADamagedKeyIndexIsUpdatedNotWrittenAgain)
{
    SyncFixture f;
    const QString path = databasePath(f.dir);
    openOnce();
    {
        Connection c;
        c.open(path);
        c.executeScript(uR"(
            INSERT INTO orders (client_uuid, local_number, total_cents, created_at) VALUES ('known', 'T6474-12', 5000, 1700000000);
            INSERT INTO order_items (order_uuid, name) VALUES ('known', 'Tajine');
        )"_s);
    }
    keepIndexEntries(path, u"sqlite_autoindex_orders_1"_s, u"false"_s);
    DatabaseLog log;

    const Json payload = {{"orders",
                           {{{"client_uuid", "known"}, {"id", 55}, {"status", "paid"}, {"items", {{{"name", "Tajine"}}}}},
                            {{"client_uuid", "new"}, {"id", 56}, {"items", {{{"name", "Harira"}}}}}}}};
    await(f.pull->applyPullPayload(payload));

    const auto known = rowsHolding(f.db, f.db.orders(), u"client_uuid"_s, u"known"_s);
    ASSERT_EQ(known.size(), 1u);
    EXPECT_EQ(known[0].localNumber, u"T6474-12"_s);
    EXPECT_EQ(known[0].serverId, 55);
    EXPECT_EQ(known[0].status, u"paid"_s);
    EXPECT_EQ(f.count(u"orders"_s), 2);
    EXPECT_EQ(f.count(u"order_items"_s), 2) << "the known order's line once, the new order's line";
    EXPECT_GE(log.count(u"sqlite_autoindex_orders_1"_s), 1);
    f.db.close();
    EXPECT_EQ(integrityOf(path), QStringList{u"ok"_s});
}

// The key index checked whole at the first pull, an entry lost afterwards while the till runs: the
// next pull of that order found no row through the index and wrote the order a second time.
TEST(Pull, AnOrderWhoseKeyEntryIsLostWhileTheTillRunsIsUpdatedNotWrittenAgain)
{
    SyncFixture f;
    const QString path = databasePath(f.dir);
    await(f.pull->applyPullPayload({{"orders", {{{"client_uuid", "first"}, {"id", 54}, {"items", Json::array()}}}}}));
    f.execute(u"INSERT INTO orders (client_uuid, local_number, total_cents, created_at) VALUES ('known', 'T6474-12', 5000,"
              " 1700000000); INSERT INTO order_items (order_uuid, name) VALUES ('known', 'Tajine')"_s);
    keepIndexEntries(path, u"sqlite_autoindex_orders_1"_s, u"client_uuid = 'first'"_s);

    const Json payload = {{"orders",
                           {{{"client_uuid", "known"}, {"id", 55}, {"status", "paid"}, {"items", {{{"name", "Tajine"}}}}},
                            {{"client_uuid", "new"}, {"id", 56}, {"items", {{{"name", "Harira"}}}}}}}};
    await(f.pull->applyPullPayload(payload));

    const QStringList stored = pulledOrdersReadWhole(f);
    EXPECT_EQ(stored, (QStringList{u"first/pending/0"_s, u"known/paid/1"_s, u"new/pending/1"_s}));
    f.db.close();
    EXPECT_EQ(integrityOf(path), QStringList{u"ok"_s});
}

// The key index counted whole, then an entry lost and balanced by a stray one under a key no order
// holds: the counts still agree, so a pull of that order took the key as naming no row and wrote a
// second order under it, which the unique index could not refuse. The key's own second index finds
// the row: the order is updated once, and the key index made again.
TEST(Pull, AnOrderWhoseLostKeyEntryIsBalancedByAStrayOneIsUpdatedNotWrittenAgain)
{
    SyncFixture f;
    const QString path = databasePath(f.dir);
    f.execute(u"INSERT INTO orders (client_uuid, local_number, total_cents, created_at) VALUES ('known', 'T6474-12', 289100,"
              " 1700000000); INSERT INTO order_items (order_uuid, name) VALUES ('known', 'Tajine')"_s);
    await(f.pull->applyPullPayload({{"orders", {{{"client_uuid", "first"}, {"id", 54}, {"items", Json::array()}}}}}));
    swapIndexEntries(path, u"sqlite_autoindex_orders_1"_s, u"known"_s, u"stray-key"_s);
    DatabaseLog log;

    const Json payload = {{"orders",
                           {{{"client_uuid", "known"}, {"id", 55}, {"status", "paid"}, {"items", {{{"name", "Tajine"}}}}},
                            {{"client_uuid", "new"}, {"id", 56}, {"items", {{{"name", "Harira"}}}}}}}};
    await(f.pull->applyPullPayload(payload));

    const QStringList stored = pulledOrdersReadWhole(f);
    EXPECT_EQ(stored, (QStringList{u"known/paid/1"_s, u"first/pending/0"_s, u"new/pending/1"_s}));
    EXPECT_GE(log.count(u"lacks the row of the key known"_s), 1) << log.text().toStdString();
    f.db.close();
    EXPECT_EQ(integrityOf(path), QStringList{u"ok"_s});
}

// Whether the key index hides an order the pull is about to insert is asked beside the writer: a
// sale made meanwhile never waits for a read of every order.
TEST(Pull, TheKeyCheckOfAPullNeverReadsEveryOrderOnTheWriter)
{
    SyncFixture f;
    sellForAWhile(databasePath(f.dir));
    const auto writerScans = [&f] { return await(f.db.run([](Connection &c) { return c.fullScanSteps(); })); };
    const qint64 before = writerScans();

    await(f.pull->applyPullPayload({{"orders", {{{"client_uuid", "new"}, {"id", 56}, {"items", Json::array()}}}}}));
    EXPECT_LT(writerScans() - before, kSoldOrders);
    EXPECT_EQ(f.count(u"orders"_s), kSoldOrders + 1);
}

// The entries of two orders pointing at each other's rows: a status the server sent for one landed
// on the other. Each order now takes what the server sends for it.
TEST(Pull, WhatTheServerSendsForAnOrderReachesItWhenItsKeyEntryPointsAtAnother)
{
    SyncFixture f;
    const QString path = databasePath(f.dir);
    f.execute(u"INSERT INTO orders (client_uuid, local_number, total_cents, created_at, synced) VALUES"
              " ('a', 'T6474-1', 5000, 1700000000, 1), ('b', 'T6474-2', 7000, 1700000000, 1)"_s);
    swapIndexEntries(path, u"sqlite_autoindex_orders_1"_s, u"a"_s, u"b"_s);
    ASSERT_NE(integrityOf(path), QStringList{u"ok"_s});

    await(f.pull->applyPullPayload(
        {{"orders", {{{"client_uuid", "a"}, {"id", 55}, {"status", "pending"}, {"payment_status", "paid"}, {"total", 50.0}}}}}));

    const Order a = orderHeld(f.db, u"a"_s);
    const Order b = orderHeld(f.db, u"b"_s);
    EXPECT_EQ(a.paymentStatus, u"paid"_s);
    EXPECT_EQ(a.serverId, 55);
    EXPECT_EQ(b.paymentStatus, u"unpaid"_s);
    EXPECT_EQ(b.serverId, std::nullopt);
    EXPECT_EQ(f.count(u"orders"_s), 2);
    f.db.close();
    EXPECT_EQ(integrityOf(path), QStringList{u"ok"_s});
}

namespace {

void writePulled(Json &delivery, const char *key, const std::optional<qint64> &value)
{
    delivery[key] = *value;
}

void writePulled(Json &delivery, const char *key, const std::optional<QString> &value)
{
    delivery[key] = toStd(*value);
}

#define ZANTO_WRITE_PULLED(type, field) writePulled(delivery, keys.field, fields.field);

// A delivery as the back office sends it, each field of the list under its name there.
Json pulledDelivery(const DeliveryFields &fields)
{
    constexpr PulledDeliveryKeys keys;
    Json delivery = Json::object();
    ZANTO_DELIVERY_FIELDS(ZANTO_WRITE_PULLED)
    return delivery;
}

#undef ZANTO_WRITE_PULLED

DeliveryFields deliveryOf(const Order &order)
{
    DeliveryFields fields;
    DeliveryFields::copy(fields, order);
    return fields;
}

} // namespace

// The pull copied an order's delivery field by field by hand, and no test read a pulled order whole:
// a field dropped there, new or old, left every test green. A new order and a known one are read
// back whole here, each field named when it differs.
TEST(Pull, APulledOrderKeepsEveryDeliveryField)
{
    SyncFixture f;
    f.execute(u"INSERT INTO orders (client_uuid, local_number, total_cents, created_at) VALUES"
              " ('known', 'T6474-12', 5000, 1700000000)"_s);
    const DeliveryFields sent = everyDeliveryField();
    const Json delivery = pulledDelivery(sent);
    await(f.pull->applyPullPayload({{"orders",
                                     {{{"client_uuid", "known"}, {"id", 55}, {"delivery", delivery}},
                                      {{"client_uuid", "new"}, {"id", 56}, {"delivery", delivery}}}}}));

    EXPECT_TRUE(sameFields(deliveryOf(orderHeld(f.db, u"known"_s)), sent));
    EXPECT_TRUE(sameFields(deliveryOf(orderHeld(f.db, u"new"_s)), sent));
}

// An order whose key holds a NUL: SQLite cut the key at it, the look for it failed the whole pull at
// every cycle ("still misses a row after its repair") and the cursor never moved. The key is
// malformed input: that order is left out and logged, the rest of the pull applied, the order whose
// key the malformed one begins with left as it was.
TEST(Pull, AnOrderWhoseKeyHoldsAControlCharacterIsLeftOutAndTheRestApplied)
{
    SyncFixture f;
    f.setSetting(u"last_pull_at"_s, u"2026-03-14T10:00:00Z"_s);
    await(f.pull->applyPullPayload({{"orders", {{{"client_uuid", "o-held"}, {"id", 55}, {"status", "pending"}}}}}));
    for (const std::string &malformed : {std::string("o-held\0tail", 11), std::string("o-held\n"), std::string("\x1b")}) {
        SCOPED_TRACE(malformed);
        const Json payload = {{"orders",
                               {{{"client_uuid", malformed}, {"id", 56}, {"status", "cancelled"}},
                                {{"client_uuid", "o-new-" + std::to_string(malformed.size())}, {"id", 57}}}},
                              {"server_time", "2026-03-14T12:00:00Z"}};
        LogCapture log("zanto.sync.pull");
        await(f.pull->applyPullPayload(payload));
        EXPECT_EQ(orderHeld(f.db, u"o-held"_s).status, u"pending"_s);
        EXPECT_EQ(orderHeld(f.db, u"o-held"_s).serverId, 55);
        EXPECT_TRUE(storedOrder(f.db, u"o-new-"_s + QString::number(malformed.size())).has_value());
        EXPECT_EQ(f.setting(u"last_pull_at"_s), u"2026-03-14T12:00:00Z"_s);
        EXPECT_EQ(log.count(u"holds a control character"_s), 1);
    }
    EXPECT_EQ(f.count(u"orders"_s), 4);
}

// The line for an order left out for its key named neither its server id nor its number: no one could
// find on the back office which sale the till did not take. The key itself is never written out.
TEST(Pull, TheLogLineForAnOrderLeftOutForItsKeyNamesItsServerIdAndNumber)
{
    struct Case
    {
        const char *label;
        Json order;
        QString named;
    };
    const std::string withNul("o-1\0tail", 8);
    const Case cases[] = {
        {"id and number", {{"client_uuid", withNul}, {"id", 56}, {"number", 12}}, u"(server id 56, number 12)"_s},
        {"id only", {{"client_uuid", "o-2\x1b[2J"}, {"id", 57}}, u"(server id 57, number none)"_s},
        {"neither", {{"client_uuid", "o-3\nforged line"}, {"id", "x"}}, u"(server id none, number none)"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        SyncFixture f;
        LogCapture log("zanto.sync.pull");
        await(f.pull->applyPullPayload({{"orders", {c.order}}}));
        const QStringList lines = log.lines().filter(u"holds a control character"_s);
        ASSERT_EQ(lines.size(), 1) << log.text().toStdString();
        EXPECT_TRUE(lines.front().contains(c.named)) << lines.front().toStdString();
        for (const QChar character : lines.front())
            EXPECT_GE(character.unicode(), 0x20) << "the key's own characters stay out of the log";
        EXPECT_EQ(f.count(u"orders"_s), 0);
    }
}
