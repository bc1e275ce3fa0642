// What comparing the indexes with their tables costs on a year of orders (tests/support/
// year_of_orders.h): the quiet check as the till runs it (DatabaseConnection::checkIndexesWhenQuiet:
// on a thread and a read-only connection of its own, from its start to its answer on the UI
// thread), and the cashier's sales made while it runs against the same sales made alone, in the
// same run. Then what the checks of a change by key cost: a merge and a split that hold every line
// of their orders (the lines their index finds held against the count each order keeps) against
// the same merge and split written plainly, alternated, on a year and on four years of orders, with
// the sales made meanwhile; and a settlement's look-up and change of one order checked on its row
// against the plain statements by key. Then the repair a sale pays when it meets a damaged index: the index of the
// orders list, then the key of the orders (the table made again from its rows, then the file
// rebuilt). Then what a read costs for a key no order holds (the order's details, the settlement's
// read, the receipt and the kitchen ticket) against the same read written plainly by key,
// alternated, on a year and on four years of orders (`index_check_bench missing-key` runs only
// that part).

#include "core/local_time_zone.h"
#include "data/local/data_directory.h"
#include "data/local/database_sync_state_store.h"
#include "data/local/order_queries.h"
#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "data/local/till_queries.h"
#include "data/local/zanto_database.h"
#include "data/sync/outbox_repository.h"
#include "printing/ticket_payload_builder.h"

#include "data/local/damaged_file.h"
#include "data/local/rows_by_key.h"
#include "alternation.h"
#include "percentile.h"
#include "support/await.h"
#include "support/fake_clock.h"
#include "support/memory_secure_store.h"
#include "support/temp_data_dir.h"
#include "support/year_of_orders.h"

#include <QCoreApplication>
#include <QByteArray>
#include <QFileInfo>
#include <QSignalSpy>
#include <QUuid>


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using bench::percentile;

using SteadyClock = std::chrono::steady_clock;

double milliseconds(SteadyClock::time_point from)
{
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - from).count();
}

OrderInput sale()
{
    OrderInput input;
    for (int i = 0; i < 4; ++i) {
        CartLine line;
        line.menuItemId = 1 + i;
        line.name = u"Tajine "_s + QString::number(i);
        line.quantity = 1;
        line.unitPriceCents = 8500;
        line.menuId = 1;
        input.items.push_back(line);
    }
    input.waiterId = YearOfOrders::memberId;
    input.preparationPrintMode = u"local"_s;
    input.applyPayment({PaymentMethod::cash, 34000, 0, {}, {}, {}});
    return input;
}

// Makes the year of orders `years` years long: its orders and their lines again under other keys, as
// many years before it as asked (a file four times larger for the reads that walk a table).
void growTo(const QString &file, int years)
{
    if (years <= 1)
        return;
    const auto started = SteadyClock::now();
    Connection c;
    c.open(file);
    const auto columnsOf = [&c](const QString &table, const QString &skipped) {
        QStringList columns;
        for (const ResultRow &row : c.query(u"SELECT name FROM pragma_table_info(?) ORDER BY cid"_s, {table}))
            if (std::get<QString>(row.at(0)) != skipped)
                columns << u"\""_s + std::get<QString>(row.at(0)) + u"\""_s;
        return columns;
    };
    const QStringList orders = columnsOf(u"orders"_s, {});
    const QStringList lines = columnsOf(u"order_items"_s, u"id"_s);
    c.transaction([&](Connection &t) {
        for (int year = 1; year < years; ++year) {
            const qint64 back = qint64(year) * 365 * 86400;
            QStringList orderValues = orders;
            orderValues.replaceInStrings(u"\"client_uuid\""_s, u"\"client_uuid\" || '-' || ?1"_s);
            orderValues.replaceInStrings(u"\"created_at\""_s, u"\"created_at\" - ?2"_s);
            t.execute(u"INSERT INTO orders ("_s + orders.join(u", "_s) + u") SELECT "_s + orderValues.join(u", "_s)
                          + u" FROM orders NOT INDEXED WHERE client_uuid NOT LIKE '%-_'"_s,
                      {qint64(year), back});
            QStringList lineValues = lines;
            lineValues.replaceInStrings(u"\"order_uuid\""_s, u"\"order_uuid\" || '-' || ?1"_s);
            t.execute(u"INSERT INTO order_items ("_s + lines.join(u", "_s) + u") SELECT "_s + lineValues.join(u", "_s)
                          + u" FROM order_items NOT INDEXED WHERE order_uuid NOT LIKE '%-_' ORDER BY id"_s,
                      {qint64(year)});
        }
    });
    const auto count = [&c](const QString &table) {
        return std::get<qint64>(c.query(u"SELECT count(*) FROM "_s + table).front().at(0));
    };
    std::printf("%d years of orders: %lld orders, %lld lines, %.1f MB (made in %.0f s)\n", years,
                static_cast<long long>(count(u"orders"_s)), static_cast<long long>(count(u"order_items"_s)),
                double(QFileInfo(file).size()) / 1e6, milliseconds(started) / 1000);
}

// A till opened on a copy of the year of orders, made `years` long; `beforeOpening` may damage the
// file first.
struct YearTill
{
    TempDataDir dir;
    QString file;
    std::unique_ptr<ZantoDatabase> db;
    std::unique_ptr<OutboxRepository> outbox;
    std::unique_ptr<OrdersRepository> orders;

    explicit YearTill(const std::function<void(const QString &file)> &beforeOpening = {}, int years = 1)
    {
        YearOfOrders::copyInto(dir.path());
        file = dir.filePath(u"tillo_zanto.sqlite"_s);
        growTo(file, years);
        if (beforeOpening)
            beforeOpening(file);
        db = std::make_unique<ZantoDatabase>(_openConnection());
        outbox = std::make_unique<OutboxRepository>(*db);
        orders = std::make_unique<OrdersRepository>(*db, *outbox, u"3f9a1c2e-7b4d-4e8f-9a0b-1c2d3e4f5a6b"_s);
        await(db->run([](Connection &) {}), 600000);
    }
    ~YearTill() { db->close(); }
};

// `count` sales, each timed in microseconds into `times`.
void sellTimed(OrdersRepository &orders, const OrderInput &input, std::size_t count, std::vector<double> &times)
{
    for (std::size_t i = 0; i < count; ++i) {
        const auto started = SteadyClock::now();
        await(orders.createOrder(input));
        times.push_back(milliseconds(started) * 1000);
    }
}

// Sales, each timed in microseconds into `times`, made as the cashier goes on selling until `done`.
void sellUntil(OrdersRepository &orders, const OrderInput &input, const std::function<bool()> &done,
               std::vector<double> &times)
{
    while (!done()) {
        sellTimed(orders, input, 1, times);
        QCoreApplication::processEvents();
    }
}

void measureQuietCheck()
{
    YearTill till;
    ZantoDatabase &db = *till.db;
    OrdersRepository &orders = *till.orders;
    const QString &file = till.file;
    std::printf("year of orders: %.1f MB\n", double(QFileInfo(file).size()) / 1e6);
    DatabaseConnection &connection = db.connection();
    connection.setIndexCheckTimes(std::chrono::hours(1), std::chrono::milliseconds(0));
    QSignalSpy checked(&connection, &DatabaseConnection::indexesChecked);
    const OrderInput input = sale();
    await(orders.createOrder(input));

    constexpr int kRounds = 3;
    std::vector<double> alone, beside, checks;
    for (int round = 0; round < kRounds; ++round) {
        // Sales alone, as many as the check lasted the round before (at least 20).
        sellTimed(orders, input, std::max<std::size_t>(20, beside.size() / std::size_t(std::max(round, 1))), alone);
        const int before = int(checked.count());
        (void)connection.checkIndexesWhenQuiet();  // an order was written: the tick only notes it
        const auto started = SteadyClock::now();
        if (!connection.checkIndexesWhenQuiet())
            qFatal("the check did not start");
        sellUntil(orders, input, [&] { return checked.count() != before; }, beside);
        checks.push_back(milliseconds(started));
        if (!checked.last().at(0).toStringList().isEmpty())
            qFatal("the check found disagreeing indexes on a sound file");
        checked.clear();
    }
    std::printf("quiet check of every index against its table: %.0f ms, %.0f ms, %.0f ms\n", checks[0], checks[1],
                checks[2]);
    std::printf("a sale alone: p50 %.0f us, p99 %.0f us (%zu sales); while the check runs: p50 %.0f us, p99 %.0f us"
                " (%zu sales)\n",
                percentile(alone, 0.5), percentile(alone, 0.99), alone.size(), percentile(beside, 0.5),
                percentile(beside, 0.99), beside.size());
}

// A pull that brings orders the till does not hold has them looked for without the key index, on a
// connection beside the writer, before it inserts them: the cashier's sales meanwhile against the
// same sales alone.
void measurePullKeyCheck()
{
    YearTill till;
    ZantoDatabase &db = *till.db;
    OrdersRepository &orders = *till.orders;
    const OrderInput input = sale();
    await(orders.createOrder(input));
    QStringList pulled;
    for (int i = 0; i < 50; ++i)
        pulled << QUuid::createUuid().toString(QUuid::WithoutBraces);

    constexpr int kRounds = 5;
    std::vector<double> alone, beside, checks;
    for (int round = 0; round < kRounds; ++round) {
        sellTimed(orders, input, 20, alone);
        bool done = false;
        const auto started = SteadyClock::now();
        auto check = [](ZantoDatabase &db, QStringList keys, bool &done) -> QCoro::Task<> {
            const RowsByKey::Confirmed confirmed = co_await RowsByKey::confirmKeys(db, OrdersTable::info(), keys);
            if (confirmed.absent.value(OrdersTable::info().name).size() != keys.size())
                qFatal("the pulled orders were found in the table");
            done = true;
        }(db, pulled, done);
        sellUntil(orders, input, [&done] { return done; }, beside);
        checks.push_back(milliseconds(started));
    }
    std::sort(checks.begin(), checks.end());
    std::printf("50 pulled orders looked for beside the writer: %.0f to %.0f ms\n", checks.front(), checks.back());
    std::printf("a sale alone: p50 %.0f us, p99 %.0f us (%zu sales); while the pull's keys are looked for: p50 %.0f us,"
                " p99 %.0f us (%zu sales)\n",
                percentile(alone, 0.5), percentile(alone, 0.99), alone.size(), percentile(beside, 0.5),
                percentile(beside, 0.99), beside.size());
}

OrderInput held()
{
    OrderInput input = sale();
    input.paymentStatus = u"unpaid"_s;
    input.paymentMethod = std::nullopt;
    input.cashCents = 0;
    return input;
}

// The end of a change of lines written plainly: the order's total summed through the lines' index,
// and its operation queued.
void totalAndOperation(Connection &c, const QString &order, const QString &type, const QString &key)
{
    c.execute(u"UPDATE orders SET total_cents = (SELECT COALESCE(SUM(COALESCE(line_total_cents, 0)), 0)"
              " FROM order_items WHERE order_uuid = ?1), synced = 0 WHERE client_uuid = ?1"_s,
              {order}, {u"orders"_s});
    c.execute(u"INSERT INTO outbox (operation_uuid, type, payload_json, created_at) VALUES (?, ?, ?,"
              " strftime('%s', 'now'))"_s,
              {QUuid::createUuid().toString(QUuid::WithoutBraces), type, u"{\""_s + key + u"\":\""_s + order + u"\"}"_s},
              {u"outbox"_s});
}

// A merge of two held orders as the till makes it (every line of both held against the count each
// order keeps), against the same merge written plainly by key (lines moved through their index, the
// target's total summed through it, the operation queued); then a split of one line of a held order
// as the till makes it against the same split written plainly (the new order and its line inserted,
// the line taken off the source, its total written, the operation queued); each alternated with
// its floor, on `years` years of orders. And the cashier's sales while a merge runs against the
// same sales alone.
void measureMergeLineCheck(int years)
{
    YearTill till({}, years);
    ZantoDatabase &db = *till.db;
    OrdersRepository &orders = *till.orders;
    const OrderInput input = sale();
    const OrderInput open = held();
    await(orders.createOrder(input));

    constexpr int kRounds = 15;
    std::vector<double> checked, plain, split, plainSplit, alone, beside;
    for (int round = 0; round < kRounds; ++round) {
        sellTimed(orders, input, 10, alone);
        const QString target = await(orders.createOrder(open));
        const QString source = await(orders.createOrder(open));
        bool done = false;
        auto started = SteadyClock::now();
        auto merge = [](OrdersRepository &orders, QString target, QString source, bool &done) -> QCoro::Task<> {
            co_await orders.mergeOrders(target, {source});
            done = true;
        }(orders, target, source, done);
        sellUntil(orders, input, [&done] { return done; }, beside);
        checked.push_back(milliseconds(started));

        const QString plainTarget = await(orders.createOrder(open));
        const QString plainSource = await(orders.createOrder(open));
        started = SteadyClock::now();
        await(db.transaction([plainTarget, plainSource](Connection &c) {
            c.execute(u"UPDATE order_items SET order_uuid = ? WHERE order_uuid = ?"_s, {plainTarget, plainSource},
                      {u"order_items"_s});
            c.execute(u"UPDATE orders SET status = 'merged', merged_into_uuid = ? WHERE client_uuid = ?"_s,
                      {plainTarget, plainSource}, {u"orders"_s});
            totalAndOperation(c, plainTarget, u"order.merged"_s, u"target_client_uuid"_s);
        }));
        plain.push_back(milliseconds(started));

        const QString splitSource = await(orders.createOrder(open));
        started = SteadyClock::now();
        (void)await(orders.splitOrder(splitSource, {open.items.front()}, std::nullopt, u"local"_s));
        split.push_back(milliseconds(started));

        const QString plainSplitSource = await(orders.createOrder(open));
        started = SteadyClock::now();
        await(db.transaction([plainSplitSource, line = open.items.front()](Connection &c) {
            const QString target = QUuid::createUuid().toString(QUuid::WithoutBraces);
            c.execute(u"INSERT INTO orders (client_uuid, split_from_uuid, total_cents, created_at)"
                      " VALUES (?, ?, ?, strftime('%s', 'now'))"_s,
                      {target, plainSplitSource, line.lineTotalCents()}, {u"orders"_s});
            c.execute(u"INSERT INTO order_items (order_uuid, item_id, name, unit_price_cents, quantity, line_total_cents)"
                      " VALUES (?, ?, ?, ?, ?, ?)"_s,
                      {target, *line.menuItemId, line.name, *line.unitPriceCents, line.quantity, line.lineTotalCents()},
                      {u"order_items"_s});
            c.execute(u"DELETE FROM order_items WHERE id = (SELECT id FROM order_items WHERE order_uuid = ?"
                      " AND item_id = ? LIMIT 1)"_s,
                      {plainSplitSource, *line.menuItemId}, {u"order_items"_s});
            totalAndOperation(c, plainSplitSource, u"order.split"_s, u"source_client_uuid"_s);
        }));
        plainSplit.push_back(milliseconds(started));
    }
    for (std::vector<double> *times : {&checked, &plain, &split, &plainSplit})
        std::sort(times->begin(), times->end());
    std::printf("%d year(s): a merge of two held orders, every line held against the orders' counts: p50 %.1f ms"
                " (%.1f to %.1f); written plainly by key: p50 %.2f ms (%.2f to %.2f)\n",
                years, percentile(checked, 0.5), checked.front(), checked.back(), percentile(plain, 0.5),
                plain.front(), plain.back());
    std::printf("%d year(s): a split of one line of a held order, every line held against its count: p50 %.1f ms"
                " (%.1f to %.1f); written plainly by key: p50 %.2f ms (%.2f to %.2f)\n",
                years, percentile(split, 0.5), split.front(), split.back(), percentile(plainSplit, 0.5),
                plainSplit.front(), plainSplit.back());
    std::printf("%d year(s): a sale alone: p50 %.0f us, p99 %.0f us (%zu sales); while a merge runs: p50 %.0f us,"
                " p99 %.0f us (%zu sales)\n",
                years, percentile(alone, 0.5), percentile(alone, 0.99), alone.size(), percentile(beside, 0.5),
                percentile(beside, 0.99), beside.size());
    if (years > 1)
        return;

    // A settlement's look-up and change of one order: through RowsByKey (the row read by its row id
    // beside its entry, the change by row id and key) against the plain select and update by key,
    // alternated, on the year's unpaid orders.
    QStringList unpaid = await(db.run([](Connection &c) {
        QStringList keys;
        for (const ResultRow &row : c.query(u"SELECT client_uuid FROM orders WHERE payment_status = 'unpaid' LIMIT 400"_s))
            keys << std::get<QString>(row.at(0));
        return keys;
    }));
    std::vector<double> keyed, byKey;
    for (const QString &key : unpaid) {
        auto started = SteadyClock::now();
        await(RowsByKey::write(db, [key](RowsByKey &keys) {
            const auto found = keys.find(keys.database().orders(), key);
            OrdersCompanion touched;
            touched.synced = false;
            keys.update(keys.database().orders(), *found, touched);
        }));
        keyed.push_back(milliseconds(started) * 1000);
        started = SteadyClock::now();
        await(db.transaction([key](Connection &c) {
            (void)c.query(u"SELECT * FROM orders WHERE client_uuid = ?"_s, {key});
            c.execute(u"UPDATE orders SET synced = 0 WHERE client_uuid = ?"_s, {key}, {u"orders"_s});
        }));
        byKey.push_back(milliseconds(started) * 1000);
    }
    std::printf("a settlement's look-up and change of one order, checked on its row: p50 %.0f us, p99 %.0f us;"
                " plain by key: p50 %.0f us, p99 %.0f us (%zu orders)\n",
                percentile(keyed, 0.5), percentile(keyed, 0.99), percentile(byKey, 0.5), percentile(byKey, 0.99),
                keyed.size());
}

// A read of a key no order holds, as staff wait for it (the order's details, the settlement's read
// of the order, the receipt and the kitchen ticket), against the same read written plainly by key
// (the order's select, and its lines' for the details, on the engine's connection), alternated, a
// sale made every tenth pair; on `years` years of orders. First the count the till makes at opening
// of the orders against their key index's entries, and the first read after it, timed alone.
void measureMissingKey(int years)
{
    YearTill till({}, years);
    ZantoDatabase &db = *till.db;
    OrdersRepository &orders = *till.orders;
    FakeClock clock;
    DatabaseSyncStateStore store(db);
    MemorySecureStore secrets;
    SettingsRepository settings(store, secrets, clock, [] { return dataDirectory(); });
    TicketPayloadBuilder tickets(db, settings);
    const TillQueries queries(db);
    const OrderInput input = sale();
    const auto missing = [](int i) { return u"no-such-order-"_s + QString::number(i); };
    const auto plainOrder = [&db](const QString &key) {
        return await(db.run([key](Connection &c) {
            return int(c.query(u"SELECT * FROM orders WHERE client_uuid = ?"_s, {key}).size());
        }));
    };

    const int readsBefore = RowsByKey::keyReadsBeside();
    // As the till does once its first screen is up: the orders counted against their key index's
    // entries, off the writer, a sale made meanwhile.
    auto started = SteadyClock::now();
    QCoro::Task<void> counting = RowsByKey::confirmKeyIndex(db, OrdersTable::info());
    const auto saleStarted = SteadyClock::now();
    await(orders.createOrder(input));
    const double saleMeanwhile = milliseconds(saleStarted);
    await(std::move(counting), 600000);
    std::printf("%d year(s): the key index counted beside the writer at opening: %.1f ms (a sale meanwhile: %.2f"
                " ms)\n",
                years, milliseconds(started), saleMeanwhile);
    started = SteadyClock::now();
    (void)await(queries.order(missing(-1)));
    std::printf("%d year(s): the first read of a key no order holds after it: %.2f ms\n", years,
                milliseconds(started));

    struct Read
    {
        const char *label;
        std::function<int(const QString &)> work;
        std::function<int(const QString &)> floor;
    };
    const std::vector<Read> reads = {
        {"details",
         [&db](const QString &key) { return int(await(OrderQueries::lines(db, key)).size()); },
         [&db](const QString &key) {
             return await(db.run([key](Connection &c) {
                 return int(c.query(u"SELECT * FROM orders WHERE client_uuid = ?"_s, {key}).size()
                            + c.query(u"SELECT * FROM order_items WHERE order_uuid = ? ORDER BY id"_s, {key}).size());
             }));
         }},
        {"settlement", [&queries](const QString &key) { return int(await(queries.order(key)).has_value()); },
         plainOrder},
        {"receipt", [&tickets](const QString &key) { return int(await(tickets.buildTicket(key)).has_value()); },
         plainOrder},
        {"kitchen", [&tickets](const QString &key) {
             return int(await(tickets.buildPreparationTicket(key)).has_value());
         },
         plainOrder},
    };
    constexpr int kPairs = 300;
    for (const Read &read : reads) {
        const bench::AlternatedTimes times = bench::timeInAlternation(
            kPairs, [&](int i) { return read.work(missing(i)); }, [&](int i) { return read.floor(missing(i)); },
            [&](int i) {
                if (i % 10 == 0)
                    await(orders.createOrder(input));
            });
        const QByteArray extra = " years=" + QByteArray::number(years) + " p99_us="
                                 + QByteArray::number(bench::percentile(times.work, 0.99), 'f', 1)
                                 + " floor_p99_us="
                                 + QByteArray::number(bench::percentile(times.floor, 0.99), 'f', 1);
        bench::printAlternated("missing-key", read.label, times, extra.constData());
    }
    std::printf("%d year(s): reads of the orders beside the writer in the run: %d\n", years,
                RowsByKey::keyReadsBeside() - readsBefore);

    // A pull of orders new to the till, as the pull writes them: their keys looked for once for the
    // whole pull, then one job each that finds no row under its key (the key index, then its second
    // index) and inserts the order.
    constexpr int kPulls = 10;
    constexpr int kNewOrders = 50;
    std::vector<double> pulls;
    for (int round = 0; round < kPulls; ++round) {
        QStringList keys;
        for (int i = 0; i < kNewOrders; ++i)
            keys << QUuid::createUuid().toString(QUuid::WithoutBraces);
        const auto pullStarted = SteadyClock::now();
        const RowsByKey::Confirmed confirmed = await(RowsByKey::confirmKeys(db, OrdersTable::info(), keys));
        for (const QString &key : keys) {
            await(RowsByKey::write(
                db,
                [key](RowsByKey &found) {
                    if (found.find(found.database().orders(), key))
                        qFatal("a new order was found in the table");
                    OrdersCompanion row;
                    row.clientUuid = key;
                    row.totalCents = qint64(1500);
                    row.createdAt = QDateTime::currentDateTimeUtc();
                    row.lineCount = qint64(0);
                    row.totalFromLines = false;
                    insert(found.connection(), found.database().orders(), row);
                },
                confirmed));
        }
        pulls.push_back(milliseconds(pullStarted));
    }
    std::sort(pulls.begin(), pulls.end());
    std::printf("%d year(s): a pull of %d orders new to the till: median %.1f ms (%.2f ms an order), %.1f to %.1f ms"
                " over %d pulls\n",
                years, kNewOrders, percentile(pulls, 0.5), percentile(pulls, 0.5) / kNewOrders, pulls.front(),
                pulls.back(), kPulls);
}

void measureRepair(const QString &index)
{
    YearTill till([&index](const QString &file) {
        std::printf("  %s: %d pages overwritten\n", qPrintable(index), overwritePages(file, index));
    });
    OrdersRepository &orders = *till.orders;
    const QString &file = till.file;
    const OrderInput input = sale();
    auto started = SteadyClock::now();
    await(orders.createOrder(input), 600000);
    const double repaired = milliseconds(started);
    started = SteadyClock::now();
    await(orders.createOrder(input));
    std::printf("  the sale that met it: %.0f ms (the next: %.1f ms); file %.1f MB\n", repaired, milliseconds(started),
                double(QFileInfo(file).size()) / 1e6);
}

} // namespace

int main(int argc, char **argv)
{
    readLocalTimeZoneOnce(); // as the program does
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "missing-key") {
        measureMissingKey(1);
        measureMissingKey(4);
        return 0;
    }
    measureQuietCheck();
    measurePullKeyCheck();
    measureMergeLineCheck(1);
    measureMergeLineCheck(4);
    measureMissingKey(1);
    measureMissingKey(4);
    std::printf("repair at a sale:\n");
    measureRepair(u"orders_created"_s);
    measureRepair(u"sqlite_autoindex_orders_1"_s);
    return 0;
}
