// The orders list as the orders screen reads it, on a file holding 200,000 orders: its session
// scope read from the open sessions (OrderListAnswers::readScoped, the screen's first list), then
// every answer of the watched list (OrderListAnswers::read: the conditions within that scope, newest
// first, at most 300 orders mapped to rows, and their item counts) handed to the UI thread, once
// per filter the screen offers, searches included, each of them matching orders of the scope.
// Against the floor: the very same list statement (SQL text and bound values) and a plain count of
// the listed orders' items, run through the raw SQLite C API on the same file (so on the same
// indexes, those the program adds at opening) in the same run, every column of every row read: its
// statements prepared once per filter, its connection set as the engine sets its own (page cache
// included), timed on the database thread (floor_timing.h).
// Counters give the mean of both and their ratio per filter; a table at the end gives each filter's
// milliseconds and the plan SQLite chose for it. The aim is 50 ms for every filter. Last, the
// opening of the file: how soon its first job is answered.

#include "core/local_time_zone.h"
#include "data/local/data_directory.h"
#include "data/local/order_lines.h"
#include "data/local/order_list_answer.h"
#include "data/local/order_list_query.h"
#include "data/local/zanto_database.h"

#include "floor_timing.h"
#include "support/await.h"
#include "support/temp_data_dir.h"

#include <QCoreApplication>
#include <QDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kOrders = 200000;
constexpr int kWaiters = 20;
constexpr int kSessions = 200; // the last 3 are open
constexpr int kOrdersPerSession = kOrders / kSessions;
constexpr qint64 kMember = 7;
const QDateTime kNow = QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC);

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

// 200,000 orders over 60 days with two lines each: tables, take-away and two delivery methods,
// every status and payment method, 20 waiters taking ten orders in a row (one of each kind), 200
// sessions of 1,000 orders in time order, one order in 50 without a session. The last three
// sessions are open: the member (waiter 7) holds 150 of their orders, 30 of them deliveries to
// customers of five first names, "T3F9A-" and the order's number as local ticket, the order's
// number as server ticket, "06" and 10,000,000 plus it as phone.
void fill(sqlite3 *db)
{
    check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO orders (client_uuid, server_number, local_number, table_id, waiter_id, "
                             "staff_session_id, status, payment_status, payment_method, delivery_method_id, "
                             "delivery_method_key, delivery_method_name, delivery_customer_name, delivery_phone, "
                             "delivery_address, total_cents, created_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                             -1, &stmt, nullptr),
          db);
    sqlite3_stmt *line = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO order_items (order_uuid, item_id, name, unit_price_cents, quantity, "
                             "line_total_cents) VALUES (?, ?, 'Tajine', 8500, ?, ?)",
                             -1, &line, nullptr),
          db);
    const qint64 newest = kNow.toSecsSinceEpoch();
    const char *methods[] = {"cash", "card", "mixed"};
    const char *firstNames[] = {"Amine", "Salma", "Youssef", "Nadia", "Karim"};
    for (int i = 0; i < kOrders; ++i) {
        const std::string uuid = "order-" + std::to_string(i);
        const std::string local = "T3F9A-" + std::to_string(i + 1);
        sqlite3_bind_text(stmt, 1, uuid.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(stmt, 2, i + 1);
        sqlite3_bind_text(stmt, 3, local.c_str(), -1, SQLITE_TRANSIENT);
        const int kind = i % 10; // 0-4 table, 5-7 take-away, 8-9 delivery
        if (kind < 5)
            sqlite3_bind_int64(stmt, 4, 1 + i % 40);
        else
            sqlite3_bind_null(stmt, 4);
        sqlite3_bind_int64(stmt, 5, 1 + (i / 10) % kWaiters);
        if (i % 50 == 0)
            sqlite3_bind_null(stmt, 6);
        else
            sqlite3_bind_int64(stmt, 6, 1 + i / kOrdersPerSession);
        const bool paid = i % 3 != 0;
        sqlite3_bind_text(stmt, 7, i % 97 == 0 ? "merged" : (i % 89 == 0 ? "cancelled" : "pending"), -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 8, paid ? "paid" : "unpaid", -1, SQLITE_STATIC);
        if (paid)
            sqlite3_bind_text(stmt, 9, methods[(i / 3) % 3], -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(stmt, 9);
        if (kind >= 8) {
            const bool coursier = kind == 8;
            // A waiter's run of ten orders names one customer; the next run of theirs another.
            const std::string name = std::string(firstNames[(i / 200) % 5]) + " " + std::to_string(i);
            const std::string phone = "06" + std::to_string(10000000 + i);
            sqlite3_bind_int64(stmt, 10, coursier ? 1 : 2);
            sqlite3_bind_text(stmt, 11, coursier ? "coursier" : "own", -1, SQLITE_STATIC);
            sqlite3_bind_text(stmt, 12, coursier ? "Coursier" : "Livreur", -1, SQLITE_STATIC);
            sqlite3_bind_text(stmt, 13, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 14, phone.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 15, "12 rue des Orangers, Casablanca", -1, SQLITE_STATIC);
        } else {
            for (int column = 10; column <= 15; ++column)
                sqlite3_bind_null(stmt, column);
        }
        sqlite3_bind_int64(stmt, 16, 500 + (i * 37) % 20000);
        // Oldest first, about 26 seconds apart: 60 days in all, the newest at kNow.
        sqlite3_bind_int64(stmt, 17, newest - qint64(kOrders - 1 - i) * 26);
        check(sqlite3_step(stmt), db);
        sqlite3_reset(stmt);
        for (int l = 0; l < 2; ++l) {
            sqlite3_bind_text(line, 1, uuid.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(line, 2, 1 + (i + l) % 10);
            sqlite3_bind_int64(line, 3, 1 + l);
            sqlite3_bind_int64(line, 4, 8500 * (1 + l));
            check(sqlite3_step(line), db);
            sqlite3_reset(line);
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_finalize(line);
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO sessions (id, client_uuid, number, waiter_id, opened_at, status) "
                             "VALUES (?, ?, ?, ?, ?, ?)",
                             -1, &stmt, nullptr),
          db);
    for (int id = 1; id <= kSessions; ++id) {
        const std::string uuid = "session-" + std::to_string(id);
        const bool open = id > kSessions - 3;
        sqlite3_bind_int64(stmt, 1, id);
        sqlite3_bind_text(stmt, 2, uuid.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(stmt, 3, id);
        sqlite3_bind_int64(stmt, 4, open ? kMember : 1 + id % kWaiters);
        sqlite3_bind_int64(stmt, 5, newest - qint64(kOrders - (id - 1) * kOrdersPerSession) * 26);
        sqlite3_bind_text(stmt, 6, open ? "open" : "closed", -1, SQLITE_STATIC);
        check(sqlite3_step(stmt), db);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

void bind(sqlite3_stmt *stmt, const SqlValues &values, int first = 1)
{
    int index = first - 1;
    for (const SqlValue &value : values) {
        ++index;
        if (const auto *integer = std::get_if<qint64>(&value))
            sqlite3_bind_int64(stmt, index, *integer);
        else if (const auto *real = std::get_if<double>(&value))
            sqlite3_bind_double(stmt, index, *real);
        else if (const auto *text = std::get_if<QString>(&value)) {
            const QByteArray utf8 = text->toUtf8();
            sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        } else
            sqlite3_bind_null(stmt, index);
    }
}

// The floor's statements for one filter, each prepared once: the list, and the item counts of a
// list of as many orders as it gives.
class FloorStatements
{
public:
    FloorStatements(sqlite3 *db, const QByteArray &sql) : _db(db)
    {
        check(sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &_list, nullptr), db);
    }
    ~FloorStatements()
    {
        sqlite3_finalize(_list);
        for (const auto &[size, statement] : _counts)
            sqlite3_finalize(statement);
    }
    FloorStatements(const FloorStatements &) = delete;
    FloorStatements &operator=(const FloorStatements &) = delete;

    [[nodiscard]] sqlite3 *db() const { return _db; }
    [[nodiscard]] sqlite3_stmt *list() const { return _list; }
    sqlite3_stmt *counts(std::size_t orders)
    {
        sqlite3_stmt *&statement = _counts[orders];
        if (!statement) {
            std::string sql = "SELECT order_uuid, COALESCE(SUM(quantity), 0) FROM order_items WHERE order_uuid IN (?";
            for (std::size_t i = 1; i < orders; ++i)
                sql += ",?";
            sql += ") GROUP BY order_uuid";
            check(sqlite3_prepare_v2(_db, sql.c_str(), int(sql.size()), &statement, nullptr), _db);
        }
        return statement;
    }

private:
    sqlite3 *_db;
    sqlite3_stmt *_list = nullptr;
    std::map<std::size_t, sqlite3_stmt *> _counts;
};

// The floor: the list statement through the C API, every column of every row read, then the item
// counts of the listed orders in one plain grouped statement.
qint64 runRaw(FloorStatements &statements, const SqlValues &values)
{
    sqlite3_stmt *stmt = statements.list();
    bind(stmt, values);
    qint64 rows = 0;
    qint64 sink = 0;
    std::vector<std::string> uuids;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++rows;
        const int columns = sqlite3_column_count(stmt);
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(stmt, c) == SQLITE_TEXT)
                sink += sqlite3_column_bytes(stmt, c) + (sqlite3_column_text(stmt, c) ? 1 : 0);
            else
                sink += sqlite3_column_int64(stmt, c);
        }
        uuids.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (!uuids.empty()) {
        stmt = statements.counts(uuids.size());
        for (std::size_t i = 0; i < uuids.size(); ++i)
            sqlite3_bind_text(stmt, int(i + 1), uuids[i].data(), int(uuids[i].size()), SQLITE_STATIC);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            sink += sqlite3_column_int64(stmt, 1);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    benchmark::DoNotOptimize(sink);
    return rows;
}

struct Database
{
    TempDataDir dir;
    std::unique_ptr<ZantoDatabase> db;
    sqlite3 *raw = nullptr;

    Database()
    {
        db = std::make_unique<ZantoDatabase>(_openConnection());
        await(db->run([](Connection &) {})); // opens the file and creates the schema
        check(sqlite3_open(QDir(dataDirectory()).filePath(QString::fromUtf16(kDatabaseFileName)).toUtf8().constData(),
                           &raw),
              raw);
        sqlite3_busy_timeout(raw, 5000);
        fill(raw);
        // The engine's own settings (its page cache above all), for the floor's reads.
        for (const QString &setting : SchemaMigration::connectionSettings())
            check(sqlite3_exec(raw, setting.toUtf8().constData(), nullptr, nullptr, nullptr), raw);
    }
    ~Database()
    {
        sqlite3_close(raw);
        db->close();
    }
};

Database &database()
{
    static Database instance;
    return instance;
}

struct Case
{
    const char *name;
    OrderListFilter filter;
    bool search = false; // must find orders
};

struct Figures
{
    double engineMs = 0;
    double floorMs = 0;
    qint64 rows = 0;
    QString plan;
};
std::map<int, std::pair<std::string, Figures>> g_figures;

// SQLite's plan for the statement, its steps joined on one line.
QString planOf(sqlite3 *db, const QByteArray &sql, const SqlValues &values)
{
    const QByteArray explain = "EXPLAIN QUERY PLAN " + sql;
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(db, explain.constData(), int(explain.size()), &stmt, nullptr), db);
    bind(stmt, values);
    QStringList steps;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        steps << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3)));
    sqlite3_finalize(stmt);
    return steps.join(u"; "_s);
}

// The filters the screen offers, each with the member's session scope put in as the screen reads
// it. The searched texts are those of the member's orders in the open sessions (see fill).
std::vector<Case> cases()
{
    const auto own = [](auto change) {
        OrderListFilter filter;
        filter.waiterId = kMember; // the member's own orders, as the screen opens
        change(filter);
        return filter;
    };
    const auto everyWaiter = [](auto change) {
        OrderListFilter filter;
        change(filter);
        return filter;
    };
    return {
        {"default", own([](OrderListFilter &) {})},
        {"status_unpaid", own([](OrderListFilter &f) { f.status = u"unpaid"_s; })},
        {"status_paid", own([](OrderListFilter &f) { f.status = u"paid"_s; })},
        {"mode_dine_in", own([](OrderListFilter &f) { f.mode = u"dine_in"_s; })},
        {"mode_takeaway", own([](OrderListFilter &f) { f.mode = u"takeaway"_s; })},
        {"mode_delivery", own([](OrderListFilter &f) { f.mode = u"delivery"_s; })},
        {"mode_method", own([](OrderListFilter &f) { f.mode = u"method:coursier"_s; })},
        {"payment_cash", own([](OrderListFilter &f) { f.payment = u"cash"_s; })},
        {"period_today", own([](OrderListFilter &f) { f.period = u"today"_s; })},
        {"period_week", own([](OrderListFilter &f) { f.period = u"week"_s; })},
        {"oldest_first", own([](OrderListFilter &f) { f.newestFirst = false; })},
        {"search_server_number", own([](OrderListFilter &f) { f.search = u"CMD-199065"_s; }), true},
        {"search_local_number", own([](OrderListFilter &f) { f.search = u"T3F9A-1990"_s; }), true},
        {"search_name", own([](OrderListFilter &f) { f.search = u"Amine"_s; }), true},
        {"search_phone", own([](OrderListFilter &f) { f.search = u"06101990"_s; }), true},
        {"search_wildcard", own([](OrderListFilter &f) { f.search = u"Orangers%Casa"_s; }), true},
        {"every_waiter", everyWaiter([](OrderListFilter &) {})},
        {"every_waiter_unpaid", everyWaiter([](OrderListFilter &f) { f.status = u"unpaid"_s; })},
        {"every_waiter_search_name", everyWaiter([](OrderListFilter &f) { f.search = u"Nadia"_s; }), true},
        {"every_waiter_search_phone", everyWaiter([](OrderListFilter &f) { f.search = u"0610198"_s; }), true},
    };
}

void BM_OrderList(benchmark::State &state)
{
    Database &data = database();
    ZantoDatabase &db = *data.db;
    const Case c = cases().at(std::size_t(state.range(0)));
    state.SetLabel(c.name);
    // The scope as the screen's first read finds it; every later answer reads within it.
    const ScopedOrderList first = await(OrderListAnswers::readScoped(db, c.filter, kMember, kNow), 120000);
    const OrderListFilter filter = first.filter;
    const Select<OrdersTable> query = OrderListQuery::select(db, filter, kNow);
    SqlValues values;
    const QByteArray sql = query.spec().sql(query.spec().rowColumns(), values).toUtf8();

    FloorStatements floor(data.raw, sql);
    qint64 rawRows = runRaw(floor, values);  // prepares the counts of a list of that size

    double engineTotal = 0, rawTotal = 0;
    qint64 rows = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto started = SteadyClock::now();
        const OrderListAnswer answer =
            await(OrderLines::run(db, [&db, filter](Connection &conn, OrderLinesPass pass) {
                return OrderListAnswers::read(pass, conn, db, filter, kNow);
            }),
                  120000);
        engineTotal += microseconds(started);
        rows = qint64(answer.orders.size());

        rawTotal += floorMicroseconds(db, [&] { rawRows = runRaw(floor, values); });
        ++runs;
    }
    if (rows != rawRows)
        state.SkipWithError("the engine and the raw statement disagree on the rows");
    if (c.search && rows == 0)
        state.SkipWithError("the search finds nothing: it times no real search");
    state.counters["rows"] = double(rows);
    state.counters["engine_us"] = engineTotal / runs;
    state.counters["raw_floor_us"] = rawTotal / runs;
    state.counters["ratio"] = engineTotal / rawTotal;
    g_figures[int(state.range(0))] = {c.name, {engineTotal / runs / 1000.0, rawTotal / runs / 1000.0, rows,
                                               planOf(data.raw, sql, values)}};
}

// Opening the file as the till's start does: the first job's answer.
void measureOpening()
{
    Database &data = database();
    data.db->close();
    const auto started = SteadyClock::now();
    ZantoDatabase db(_openConnection());
    await(db.run([](Connection &) {}), 600000);
    std::printf("\nopening %d orders: first job answered after %.1f ms\n", kOrders, microseconds(started) / 1000.0);
    db.close();
}

void printFigures()
{
    std::printf("\n%-30s %10s %10s %7s %5s  plan\n", "filter", "engine ms", "floor ms", "ratio", "rows");
    for (const auto &[index, entry] : g_figures) {
        const Figures &f = entry.second;
        std::printf("%-30s %10.2f %10.2f %7.2f %5lld  %s\n", entry.first.c_str(), f.engineMs, f.floorMs,
                    f.engineMs / f.floorMs, static_cast<long long>(f.rows), f.plan.toUtf8().constData());
    }
}

} // namespace

BENCHMARK(BM_OrderList)->DenseRange(0, int(cases().size()) - 1)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    readLocalTimeZoneOnce(); // as the program does
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printFigures();
    measureOpening();
    return 0;
}
