// Recording a 10-line sale (OrdersRepository::createOrder: counter, session, table, order, lines,
// outbox operation in one transaction on the database worker) on a file that already holds 100,000
// orders, against the floor: the same statements as one hand-written transaction through the raw
// SQLite C API on the same file, in the same run, doing the same work (a new UUID, Qt strings for
// the values, the same operation payload built and encoded, the same durability), timed on the
// database thread (see floor_timing.h). Counters give p50 and p99 of both and their ratios.
// Automatic write-ahead-log checkpoints are off on both connections; a checkpoint (with the
// restart of the log it causes) runs every few sales outside both timings and is reported on its
// own, so one side paying a checkpoint does not decide the figure.
//
// Then the weight of a sale on a year of orders (tests/support/year_of_orders.h): the file's size,
// its opening, and per sale the database time (p50, p99) and the pages it adds to the write-ahead
// log.

#include "core/local_time_zone.h"
#include "data/local/orders_repository.h"
#include "data/local/zanto_database.h"
#include "data/sync/outbox_payloads.h"
#include "data/sync/outbox_repository.h"

#include "floor_timing.h"
#include "percentile.h"
#include "support/await.h"
#include "support/temp_data_dir.h"
#include "support/year_of_orders.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using bench::percentile;

constexpr int kEarlierOrders = 100000;
constexpr int kLines = 10;
const QString kTerminal = u"3f9a1c2e-7b4d-4e8f-9a0b-1c2d3e4f5a6b"_s;

using SteadyClock = std::chrono::steady_clock;

double microseconds(SteadyClock::time_point from)
{
    return std::chrono::duration<double, std::micro>(SteadyClock::now() - from).count();
}

void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

struct Statement
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    Statement(sqlite3 *database, const char *sql) : db(database)
    {
        check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db);
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement &text(int i, const std::string &value)
    {
        sqlite3_bind_text(stmt, i, value.data(), int(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement &integer(int i, qint64 value)
    {
        sqlite3_bind_int64(stmt, i, value);
        return *this;
    }
    Statement &null(int i)
    {
        sqlite3_bind_null(stmt, i);
        return *this;
    }
    int step()
    {
        const int rc = sqlite3_step(stmt);
        check(rc, db);
        return rc;
    }
    void reset()
    {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

struct Bench
{
    TempDataDir dir;
    ZantoDatabase db{_openConnection()};
    OutboxRepository outbox{db};
    OrdersRepository orders{db, outbox, kTerminal};
    sqlite3 *raw = nullptr;
    qint64 restarts = 0;

    Bench()
    {
        await(db.run([](Connection &) {}));  // created and migrated
        sqlite3_open(dir.filePath(u"tillo_zanto.sqlite"_s).toUtf8().constData(), &raw);
        sqlite3_busy_timeout(raw, 5000);
        sqlite3_exec(raw, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        sqlite3_exec(raw, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
        await(db.run([](Connection &c) { c.executeScript(u"PRAGMA wal_autocheckpoint=0"_s); }));
        fill();
        checkpoint();
    }

    // A full checkpoint, timed on its own (milliseconds). It includes the first write after it:
    // that write starts the log anew, and SQLite flushes the new log's header to disk before
    // it, whichever connection writes first. Left to the next sale, that flush would always fall
    // on the same side (the engine's sale follows the checkpoint) and decide its p99. The write
    // must change a value: SQLite leaves a page alone when a row is overwritten with itself, and
    // such a transaction writes nothing to the log.
    double checkpoint()
    {
        const auto start = SteadyClock::now();
        check(sqlite3_wal_checkpoint_v2(raw, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr), raw);
        const std::string restart = "INSERT OR REPLACE INTO sync_state_entries (key, value) VALUES "
                                    "('bench:checkpoints', '" + std::to_string(++restarts) + "')";
        check(sqlite3_exec(raw, restart.c_str(), nullptr, nullptr, nullptr), raw);
        return microseconds(start) / 1000.0;
    }
    ~Bench() { sqlite3_close(raw); }

    void fill()
    {
        sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_exec(raw,
                     "INSERT INTO zanto_tables (id, code, name) VALUES (4, 'T4', 'Table 4');"
                     "INSERT INTO sessions (id, client_uuid, waiter_id, status) VALUES (15, 's-15', 5, 'open');",
                     nullptr, nullptr, nullptr);
        Statement order(raw, "INSERT INTO orders (client_uuid, local_number, waiter_id, staff_session_id, "
                             "payment_status, total_cents, created_at, synced) VALUES (?, ?, 5, 15, 'paid', 3000, ?, 1)");
        Statement line(raw, "INSERT INTO order_items (order_uuid, item_id, name, unit_price_cents, quantity, "
                            "line_total_cents) VALUES (?, 1, 'Tajine', 1000, 3, 3000)");
        Statement op(raw, "INSERT INTO outbox (operation_uuid, type, payload_json, created_at, status) "
                          "VALUES (?, 'order.created', '{}', ?, 'applied')");
        const qint64 start = QDateTime::currentSecsSinceEpoch() - kEarlierOrders;
        for (int i = 0; i < kEarlierOrders; ++i) {
            const std::string uuid = "earlier-" + std::to_string(i);
            order.text(1, uuid).text(2, "T3F9A-" + std::to_string(i + 1)).integer(3, start + i).step();
            order.reset();
            for (int l = 0; l < 3; ++l) {
                line.text(1, uuid).step();
                line.reset();
            }
            op.text(1, "op-" + uuid).integer(2, start + i).step();
            op.reset();
        }
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    }

    OrderInput sale() const
    {
        OrderInput input;
        for (int i = 0; i < kLines; ++i) {
            CartLine line;
            line.menuItemId = 100 + i;
            line.name = u"Article "_s + QString::number(i);
            line.quantity = 1 + i % 3;
            line.unitPriceCents = 450 + i;
            line.menuId = 7;
            line.options = {1, 2};
            input.items.push_back(line);
        }
        input.tableId = 4;
        input.waiterId = 5;
        input.preparationPrintMode = u"local"_s;
        input.receiptPrintMode = u"local"_s;
        input.applyPayment({PaymentMethod::cash, 10000, 0, {}, {}, {}});
        return input;
    }

    // The same statements, written by hand, prepared once as the engine's cache does.
    struct RawStatements
    {
        Statement readCounter, writeCounter, session, table, order, line, op;
        explicit RawStatements(sqlite3 *db)
            : readCounter(db, "SELECT value FROM sync_state_entries WHERE key = ?")
            , writeCounter(db, "INSERT OR REPLACE INTO sync_state_entries (key, value) VALUES (?, ?)")
            , session(db, "SELECT id FROM sessions WHERE status = 'open' AND waiter_id = ? ORDER BY id DESC LIMIT 1")
            , table(db, "UPDATE zanto_tables SET status = 'occupied' WHERE id = ?")
            , order(db, "INSERT INTO orders (client_uuid, local_number, table_id, waiter_id, staff_session_id, "
                        "payment_status, payment_method, note, delivery_method_id, delivery_method_key, "
                        "delivery_method_name, delivery_customer_name, delivery_phone, delivery_address, "
                        "delivery_fee_cents, total_cents, cash_cents, card_cents, customer_id, customer_phone, "
                        "customer_name, marketing_consent, business_day_uuid, scheduled_for, created_at) "
                        "VALUES (?, ?, ?, ?, ?, 'paid', 'cash', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, ?, ?, "
                        "0, NULL, NULL, NULL, 0, NULL, NULL, ?)")
            , line(db, "INSERT INTO order_items (order_uuid, item_id, name, unit_price_cents, quantity, "
                       "line_total_cents, option_ids_json, comment) VALUES (?, ?, ?, ?, ?, ?, '[1,2]', NULL)")
            , op(db, "INSERT INTO outbox (operation_uuid, type, payload_json, created_at) VALUES (?, 'order.created', ?, ?)")
        {
        }
    };

    void rawSale(RawStatements &s, const OrderInput &input)
    {
        const QString clientUuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const std::string uuid = clientUuid.toStdString();
        const std::string key = "local_sequence:raw";
        const QDateTime occurred = QDateTime::currentDateTimeUtc();
        qint64 total = 0;
        for (const CartLine &line : input.items)
            total += line.lineTotalCents();
        sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        qint64 last = 0;
        if (s.readCounter.text(1, key).step() == SQLITE_ROW)
            last = sqlite3_column_int64(s.readCounter.stmt, 0);
        s.readCounter.reset();
        s.writeCounter.text(1, key).text(2, std::to_string(last + 1)).step();
        s.writeCounter.reset();
        qint64 session = 0;
        if (s.session.integer(1, 5).step() == SQLITE_ROW)
            session = sqlite3_column_int64(s.session.stmt, 0);
        s.session.reset();
        s.table.integer(1, 4).step();
        s.table.reset();
        const qint64 now = occurred.toSecsSinceEpoch();
        const QString localNumber = u"TRAW-"_s + QString::number(last + 1);
        s.order.text(1, uuid).text(2, localNumber.toStdString()).integer(3, 4).integer(4, 5)
            .integer(5, session).integer(6, 10000).integer(7, 10000).integer(8, now).step();
        s.order.reset();
        for (const CartLine &line : input.items) {
            s.line.text(1, uuid).integer(2, *line.menuItemId).text(3, line.name.toStdString())
                .integer(4, line.unitPriceCents.value_or(0)).integer(5, line.quantity).integer(6, line.lineTotalCents()).step();
            s.line.reset();
        }
        const std::string payload =
            OutboxPayloads::orderCreated(input, {clientUuid, localNumber, qint64(7), total, occurred}).dump();
        const std::string operation = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        s.op.text(1, operation).text(2, payload).integer(3, now).step();
        s.op.reset();
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    }
};

void BM_RecordSale(benchmark::State &state)
{
    Bench bench;
    Bench::RawStatements statements(bench.raw);
    const OrderInput sale = bench.sale();
    std::vector<double> engine;
    std::vector<double> raw;
    std::vector<double> checkpoints;
    std::vector<double> handoffs;
    for (auto _ : state) {
        auto start = SteadyClock::now();
        benchmark::DoNotOptimize(await(bench.orders.createOrder(sale)));
        engine.push_back(microseconds(start));
        // An empty job: the hand-off to the database thread and back alone, which the engine pays
        // and the floor does not. Its p99 shows how much of the engine's tail is the machine's
        // scheduling of two threads rather than the sale's work.
        start = SteadyClock::now();
        await(bench.db.run([](Connection &) {}));
        handoffs.push_back(microseconds(start));
        raw.push_back(floorMicroseconds(bench.db, [&] { bench.rawSale(statements, sale); }));
        if (engine.size() % 25 == 0)
            checkpoints.push_back(bench.checkpoint());
    }
    const double engineP50 = percentile(engine, 0.5), engineP99 = percentile(engine, 0.99);
    const double rawP50 = percentile(raw, 0.5), rawP99 = percentile(raw, 0.99);
    state.counters["engine_p50_us"] = engineP50;
    state.counters["engine_p99_us"] = engineP99;
    state.counters["raw_p50_us"] = rawP50;
    state.counters["raw_p99_us"] = rawP99;
    state.counters["ratio_p50"] = engineP50 / rawP50;
    state.counters["ratio_p99"] = engineP99 / rawP99;
    state.counters["handoff_p50_us"] = percentile(handoffs, 0.5);
    state.counters["handoff_p99_us"] = percentile(handoffs, 0.99);
    state.counters["checkpoint_p50_ms"] = checkpoints.empty() ? 0 : percentile(checkpoints, 0.5);
    state.counters["checkpoint_max_ms"] = checkpoints.empty() ? 0 : percentile(checkpoints, 1.0);
}
BENCHMARK(BM_RecordSale)->Unit(benchmark::kMicrosecond)->Iterations(1000);

qint64 integerOf(ZantoDatabase &db, const QString &sql)
{
    return await(db.run([sql](Connection &c) { return std::get<qint64>(c.query(sql).front().at(0)); }));
}

// The cashier's sales on the year's file, one at a time as at the till, with the log checkpointed
// before the first and never during them, so its growth is what the sales wrote.
void BM_SaleOnAYearOfOrders(benchmark::State &state)
{
    TempDataDir dir;
    YearOfOrders::copyInto(dir.path());
    const QString file = dir.filePath(u"tillo_zanto.sqlite"_s);
    ZantoDatabase db{_openConnection()};
    OutboxRepository outbox{db};
    OrdersRepository orders{db, outbox, kTerminal};
    auto started = SteadyClock::now();
    await(db.run([](Connection &) {}), 600000);
    const double openMs = microseconds(started) / 1000.0;
    await(db.run([](Connection &c) {
        c.query(u"PRAGMA wal_autocheckpoint=0"_s);
        c.query(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
    }));
    const qint64 pageSize = integerOf(db, u"PRAGMA page_size"_s);
    const qint64 pages = integerOf(db, u"PRAGMA page_count"_s);
    const qint64 freePages = integerOf(db, u"PRAGMA freelist_count"_s);
    const qint64 fileBytes = QFileInfo(file).size();
    const QString wal = file + u"-wal"_s;

    OrderInput input;
    for (int i = 0; i < 4; ++i) {
        CartLine line;
        line.menuItemId = 1 + i;
        line.name = u"Tajine "_s + QString::number(i);
        line.quantity = 1 + i % 2;
        line.unitPriceCents = 8500;
        line.menuId = 1;
        input.items.push_back(line);
    }
    input.tableId = 5;
    input.waiterId = YearOfOrders::memberId;
    input.preparationPrintMode = u"local"_s;
    input.applyPayment({PaymentMethod::cash, 100000, 0, {}, {}, {}});

    std::vector<double> sales;
    // The first sale starts the log anew (its header): counted from the second on.
    await(orders.createOrder(input));
    const qint64 walStart = QFileInfo(wal).size();
    for (auto _ : state) {
        started = SteadyClock::now();
        benchmark::DoNotOptimize(await(orders.createOrder(input)));
        sales.push_back(microseconds(started));
    }
    const double frames = double(QFileInfo(wal).size() - walStart) / double(pageSize + 24);
    state.counters["sale_p50_us"] = percentile(sales, 0.5);
    state.counters["sale_p99_us"] = percentile(sales, 0.99);
    state.counters["wal_pages_per_sale"] = frames / double(sales.size());
    state.counters["file_mb"] = double(fileBytes) / 1e6;
    state.counters["free_pages"] = double(freePages);
    state.counters["open_ms"] = openMs;
    std::printf("year of orders: file %.1f MB (%lld pages of %lld bytes, %lld free), opened in %.1f ms;"
                " a sale: p50 %.0f us, p99 %.0f us, %.1f log pages (%.0f bytes)\n",
                double(fileBytes) / 1e6, static_cast<long long>(pages), static_cast<long long>(pageSize),
                static_cast<long long>(freePages), openMs, percentile(sales, 0.5), percentile(sales, 0.99),
                frames / double(sales.size()), frames * double(pageSize + 24) / double(sales.size()));
    db.close();
}
BENCHMARK(BM_SaleOnAYearOfOrders)->Unit(benchmark::kMicrosecond)->Iterations(300);

} // namespace

int main(int argc, char **argv)
{
    readLocalTimeZoneOnce(); // as the program does
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
