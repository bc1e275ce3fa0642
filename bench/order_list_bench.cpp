// The orders list query (OrderListQuery: conditions, newest first, at most 300 rows, mapped to
// rows on the database worker and handed to the UI thread) on a file holding 200,000 orders, once
// per filter, against the floor: the very same SQL text and bound values run through the raw SQLite
// C API on the same file (so on the same indexes, those the program adds at opening) in the same
// run, every column of every row read; for a search over every order, the count of its candidates
// on the search index comes first, as in the program. Counters give the mean of both and their ratio per filter;
// a table at the end gives each filter's milliseconds and the plan SQLite chose for it. The aim is
// 50 ms for every filter, those without a session scope included. Last, the opening of the file,
// with its search index and without it: how soon the first job is answered, how long the index
// takes to be trusted (built in the background when missing), and the longest any job waited
// meanwhile.

#include "data/local/data_directory.h"
#include "data/local/order_list_query.h"
#include "data/local/order_search_index.h"
#include "data/local/zanto_database.h"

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

// 200,000 orders over 60 days: tables, take-away and two delivery methods, every status and
// payment method, 20 waiters, 200 sessions.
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
        // Ten orders in a row (one of each kind, every payment) per waiter.
        sqlite3_bind_int64(stmt, 5, 1 + (i / 10) % kWaiters);
        // Orders are spread over the sessions in time order; one in 50 has no session.
        if (i % 50 == 0)
            sqlite3_bind_null(stmt, 6);
        else
            sqlite3_bind_int64(stmt, 6, 1 + i * qint64(kSessions) / kOrders);
        const bool paid = i % 3 != 0;
        sqlite3_bind_text(stmt, 7, i % 97 == 0 ? "merged" : (i % 89 == 0 ? "cancelled" : "pending"), -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 8, paid ? "paid" : "unpaid", -1, SQLITE_STATIC);
        if (paid)
            sqlite3_bind_text(stmt, 9, methods[(i / 3) % 3], -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(stmt, 9);
        if (kind >= 8) {
            const bool coursier = kind == 8;
            const std::string name = std::string(firstNames[i % 5]) + " " + std::to_string(i);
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
    }
    sqlite3_finalize(stmt);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

void bind(sqlite3_stmt *stmt, const SqlValues &values)
{
    int index = 0;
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

// The floor: the same statement through the C API, every column of every row read.
qint64 runRaw(sqlite3 *db, const QByteArray &sql, const SqlValues &values)
{
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr), db);
    bind(stmt, values);
    qint64 rows = 0;
    qint64 sink = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++rows;
        const int columns = sqlite3_column_count(stmt);
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(stmt, c) == SQLITE_TEXT)
                sink += sqlite3_column_bytes(stmt, c) + (sqlite3_column_text(stmt, c) ? 1 : 0);
            else
                sink += sqlite3_column_int64(stmt, c);
        }
    }
    sqlite3_finalize(stmt);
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
        // The orders written behind the program's back are taken into the search index by its
        // upkeep; the figures are those of a till whose index is trusted.
        await(db->connection().whenIdle(), 600000);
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

std::vector<Case> cases()
{
    OrderSessionScope scope;
    scope.loaded = true;
    scope.openSessionIds = {kSessions - 2, kSessions - 1, kSessions};
    scope.start = kNow.addDays(-1);
    const auto with = [&](auto change) {
        OrderListFilter filter;
        filter.waiterId = 7; // the member's own orders, as the screen opens
        filter.scope = scope;
        change(filter);
        return filter;
    };
    const auto unscoped = [](auto change) {
        OrderListFilter filter;
        change(filter);
        return filter;
    };
    return {
        {"default", with([](OrderListFilter &) {})},
        {"status_unpaid", with([](OrderListFilter &f) { f.status = u"unpaid"_s; })},
        {"status_paid", with([](OrderListFilter &f) { f.status = u"paid"_s; })},
        {"mode_dine_in", with([](OrderListFilter &f) { f.mode = u"dine_in"_s; })},
        {"mode_takeaway", with([](OrderListFilter &f) { f.mode = u"takeaway"_s; })},
        {"mode_delivery", with([](OrderListFilter &f) { f.mode = u"delivery"_s; })},
        {"mode_method", with([](OrderListFilter &f) { f.mode = u"method:coursier"_s; })},
        {"payment_cash", with([](OrderListFilter &f) { f.payment = u"cash"_s; })},
        {"period_today", with([](OrderListFilter &f) { f.period = u"today"_s; })},
        {"period_week", with([](OrderListFilter &f) { f.period = u"week"_s; })},
        {"search_number", with([](OrderListFilter &f) { f.search = u"CMD-199990"_s; })},
        {"search_name", with([](OrderListFilter &f) { f.search = u"Amine"_s; })},
        {"every_waiter", with([](OrderListFilter &f) { f.waiterId.reset(); })},
        {"oldest_first", with([](OrderListFilter &f) { f.newestFirst = false; })},
        // No session scope at all (before the first load) and every waiter: the whole table.
        {"unscoped_every_waiter", unscoped([](OrderListFilter &) {})},
        {"unscoped_search_name", unscoped([](OrderListFilter &f) { f.search = u"Amine"_s; })},
        // A name many delivery orders carry: the search ends as soon as 300 are found.
        {"unscoped_search_common_name", unscoped([](OrderListFilter &f) { f.search = u"Nadia"_s; })},
        {"unscoped_own_orders", unscoped([](OrderListFilter &f) { f.waiterId = 7; })},
        {"unscoped_unpaid_every_waiter", unscoped([](OrderListFilter &f) { f.status = u"unpaid"_s; })},
        // A search nobody matches: every order is read.
        {"unscoped_search_nothing", unscoped([](OrderListFilter &f) { f.search = u"Zineb"_s; })},
        {"unscoped_coursier_week_card", unscoped([](OrderListFilter &f) {
             f.mode = u"method:coursier"_s;
             f.period = u"week"_s;
             f.payment = u"card"_s;
         })},
        {"unscoped_oldest_first", unscoped([](OrderListFilter &f) { f.newestFirst = false; })},
        // Through the search index: part of a phone number (200 orders), a ticket's local number.
        {"unscoped_search_phone", unscoped([](OrderListFilter &f) { f.search = u"0610001"_s; })},
        {"unscoped_search_local_number", unscoped([](OrderListFilter &f) { f.search = u"T3F9A-1999"_s; })},
        // Too many candidates for the index (11,111): the walk, which they end early.
        {"unscoped_search_many", unscoped([](OrderListFilter &f) { f.search = u"T3F9A-12"_s; })},
        // Too short for the index and matching nothing: every order is read.
        {"unscoped_search_short_nothing", unscoped([](OrderListFilter &f) { f.search = u"Zi"_s; })},
    };
}

void BM_OrderListQuery(benchmark::State &state)
{
    Database &data = database();
    const Case c = cases().at(std::size_t(state.range(0)));
    state.SetLabel(c.name);
    const OrderListFilter filter = c.filter;
    const QString match = await(data.db->run([filter](Connection &conn) { return OrderListQuery::drivingMatch(conn, filter); }));
    const Select<OrdersTable> query = OrderListQuery::select(*data.db, c.filter, kNow, match);
    SqlValues values;
    const QByteArray sql = query.spec().sql(query.spec().rowColumns(), values).toUtf8();
    const QString candidates = OrderListQuery::candidateMatch(c.filter);
    const QByteArray countSql = OrderListQuery::candidateCountSql.toUtf8();
    const SqlValues countValues{candidates, OrderListQuery::indexedSearchLimit};

    double engineTotal = 0, rawTotal = 0;
    qint64 rows = 0, rawRows = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto started = SteadyClock::now();
        auto task = OrderListQuery::get(*data.db, c.filter, kNow);
        const std::vector<Order> result = await(std::move(task), 120000);
        engineTotal += microseconds(started);
        rows = qint64(result.size());

        const auto rawStarted = SteadyClock::now();
        if (!candidates.isEmpty())
            runRaw(data.raw, countSql, countValues);
        rawRows = runRaw(data.raw, sql, values);
        rawTotal += microseconds(rawStarted);
        ++runs;
    }
    if (rows != rawRows)
        state.SkipWithError("the engine and the raw statement disagree on the rows");
    state.counters["rows"] = double(rows);
    state.counters["engine_us"] = engineTotal / runs;
    state.counters["raw_floor_us"] = rawTotal / runs;
    state.counters["ratio"] = engineTotal / rawTotal;
    g_figures[int(state.range(0))] = {c.name, {engineTotal / runs / 1000.0, rawTotal / runs / 1000.0, rows,
                                               planOf(data.raw, sql, values)}};
}

// Opening the file as the till's start does: the first job's answer, then, job after job (each
// a check of the index's state), until the index is trusted. Each job waits for at most one step
// of the index's upkeep: the longest wait is what a sale could meet while the index is built.
void measureOpening(const char *label)
{
    const auto started = SteadyClock::now();
    ZantoDatabase db(_openConnection());
    await(db.run([](Connection &) {}), 600000);
    const double openMs = microseconds(started) / 1000.0;
    std::vector<double> waitsMs;
    for (;;) {
        const auto asked = SteadyClock::now();
        const bool trusted = await(db.run([](Connection &c) { return OrderSearchIndex::trusted(c); }), 600000);
        waitsMs.push_back(microseconds(asked) / 1000.0);
        if (trusted)
            break;
    }
    const double trustedMs = microseconds(started) / 1000.0;
    std::sort(waitsMs.begin(), waitsMs.end());
    std::printf("opening %d orders %s: first job answered after %.1f ms; index trusted after %.1f ms"
                " (%zu jobs meanwhile, waits p99 %.1f ms, longest %.1f ms)\n",
                kOrders, label, openMs, trustedMs, waitsMs.size(), waitsMs[waitsMs.size() * 99 / 100],
                waitsMs.back());
    db.close();
}

void measureOpenings()
{
    Database &data = database();
    data.db->close();
    std::printf("\n");
    measureOpening("with the search index");
    check(sqlite3_exec(data.raw,
                       "DROP TRIGGER IF EXISTS orders_search_pending_insert;"
                       " DROP TRIGGER IF EXISTS orders_search_pending_update;"
                       " DROP TRIGGER IF EXISTS orders_search_pending_delete;"
                       " DROP TABLE IF EXISTS orders_search; DROP TABLE IF EXISTS orders_search_pending;"
                       " DROP TABLE IF EXISTS orders_search_state",
                       nullptr, nullptr, nullptr),
          data.raw);
    measureOpening("without it (built in the background)");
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

BENCHMARK(BM_OrderListQuery)->DenseRange(0, int(cases().size()) - 1)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printFigures();
    measureOpenings();
    return 0;
}
