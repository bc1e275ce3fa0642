// A full catalogue import (5,000 items, 2,000 options, 100 tables, 10,000 customers: delete,
// printers, catalogue rows in one transaction on the database worker, then customers and the
// configuration) against the floor: the same rows written by hand through the raw SQLite C API in
// one transaction on the same file, in the same run, timed on the database thread (see
// floor_timing.h). While the import runs, a 1 ms timer on the UI
// thread records its largest gap: the longest stall the import causes on screen (aim: under 16 ms).

#include "core/zanto_api.h"
#include "data/local/customer_repository.h"
#include "data/local/data_directory.h"
#include "data/local/database_sync_state_store.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "data/sync/catalog_import.h"

#include "floor_timing.h"
#include "support/await.h"
#include "support/catalog_generator.h"
#include "support/fake_clock.h"
#include "support/memory_secure_store.h"
#include "support/temp_data_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

using namespace Qt::StringLiterals;

namespace {

using SteadyClock = std::chrono::steady_clock;

// Keeps the fraction, so 1.25 ms stays 1.25 and is not cut to 1. The steady clock cannot jump when
// the system time is adjusted.
double millisecondsSince(SteadyClock::time_point from)
{
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - from).count();
}

// SQLITE_DONE and SQLITE_ROW are how sqlite3_step reports success, so they pass along with
// SQLITE_OK. Any other code throws with the connection's latest message, so db must be the
// connection that made the call.
void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// A prepared statement filled by chained calls: each text() or integer() binds the next
// placeholder from the left, and run() ends the row. The order of the calls must therefore match
// the column list in the SQL. It owns its handle and finalizes it on leaving scope.
struct Statement
{
    sqlite3 *db;
    sqlite3_stmt *stmt = nullptr;
    // Position of the last bound placeholder. SQLite counts them from 1, hence the increment
    // before each bind.
    int index = 0;
    Statement(sqlite3 *database, const char *sql) : db(database) { check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db); }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement &text(const std::string &value)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so temporaries from str()
        // or dump() can be passed.
        sqlite3_bind_text(stmt, ++index, value.c_str(), int(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement &integer(qint64 value)
    {
        sqlite3_bind_int64(stmt, ++index, value);
        return *this;
    }
    // One step completes an INSERT or DELETE, which return no rows. Reset keeps the old bindings,
    // so each row must bind every placeholder again; a skipped one would silently repeat the
    // previous row's value. Setting index to 0 makes the next bind start at placeholder 1.
    void run()
    {
        check(sqlite3_step(stmt), db);
        sqlite3_reset(stmt);
        index = 0;
    }
};

// A missing key, a JSON null or a value of another type gives the fallback, so the column receives
// text and not SQL NULL. An empty string that is present stays empty.
std::string str(const Json &object, const char *key, const char *fallback = "")
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
}
// Goes through double and drops the fraction (7.9 gives 7); whole numbers are exact up to 2^53.
qint64 num(const Json &object, const char *key, qint64 fallback = 0)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? qint64(it->get<double>()) : fallback;
}
// Turns a decimal amount into whole cents. Rounding matters: 19.99 * 100 is slightly under 1999 in
// binary floating point, and a plain cast would store 1998.
qint64 money(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? std::llround(it->get<double>() * 100.0) : 0;
}

// The floor: the rows of the import, written by hand in one transaction.
void rawImport(sqlite3 *db, const Json &answer)
{
    // IMMEDIATE takes the write lock here, so any wait for another connection happens before the
    // first row is touched.
    check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    // Customers and their addresses are not emptied here; they are replaced one by one further
    // down.
    for (const char *table : {"items", "categories", "item_options", "menus", "zanto_tables", "staff", "printers"})
        check(sqlite3_exec(db, (std::string("DELETE FROM ") + table).c_str(), nullptr, nullptr, nullptr), db);
    Statement printer(db, "INSERT INTO printers (id, name, usage, usage_label, usage_label_fr, is_preparation, mode, host, port, dots, sort_order, language, category_ids_json, item_ids_json, category_ids, item_ids) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    for (const Json &p : answer["printers"]) {
        const std::string categories = p["category_ids"].dump();
        const std::string items = p["item_ids"].dump();
        // The label fills both label columns, and each id list is serialized once but bound twice,
        // for the last four columns.
        printer.integer(num(p, "id")).text(str(p, "name")).text(str(p, "usage")).text(str(p, "usage_label"))
            .text(str(p, "usage_label")).integer(p["is_preparation"].get<bool>()).text(str(p, "mode"))
            .text(str(p, "host")).integer(num(p, "port")).integer(num(p, "dots")).integer(num(p, "sort_order"))
            .text(str(p, "language")).text(categories).text(items).text(categories).text(items).run();
    }
    Statement menu(db, "INSERT OR REPLACE INTO menus (id, name, names_json) VALUES (?,?,?)");
    Statement category(db, "INSERT OR REPLACE INTO categories (id, menu_id, name, names_json, image_url, sort_order, prep_minutes) VALUES (?,?,?,?,?,?,?)");
    Statement item(db, "INSERT OR REPLACE INTO items (id, menu_id, category_id, name, names_json, image_url, price_cents, unit, sort_order, is_active, option_ids_json) VALUES (?,?,?,?,?,?,?,?,?,?,?)");
    Statement option(db, "INSERT OR REPLACE INTO item_options (id, menu_id, name, names_json, price_delta_cents, is_active) VALUES (?,?,?,?,?,?)");
    // Categories, items and options take their menu id from the enclosing menu, not from their own
    // fields. Keys read with [] must be present, unlike those read through str() or num().
    for (const Json &m : answer["menus"]) {
        const qint64 menuId = num(m, "id");
        menu.integer(menuId).text(str(m, "name")).text(m["names"].dump()).run();
        for (const Json &c : m["categories"])
            category.integer(num(c, "id")).integer(menuId).text(str(c, "name")).text(c["names"].dump())
                .text(str(c, "image_url")).integer(num(c, "sort_order")).integer(num(c, "prep_minutes")).run();
        // A price of 12.5 is stored as 1250. The default in value() covers only an absent key; a
        // null there throws.
        for (const Json &i : m["items"])
            item.integer(num(i, "id")).integer(menuId).integer(num(i, "menu_category_id")).text(str(i, "name"))
                .text(i["names"].dump()).text(str(i, "image_url")).integer(money(i, "price"))
                .text(str(i, "unit", "piece")).integer(num(i, "sort_order")).integer(i.value("is_active", true))
                .text(i["option_ids"].dump()).run();
        for (const Json &o : m["options"])
            option.integer(num(o, "id")).integer(menuId).text(str(o, "name")).text(o["names"].dump())
                .integer(money(o, "price_delta")).integer(o.value("is_active", true)).run();
    }
    Statement table(db, "INSERT OR REPLACE INTO zanto_tables (id, code, name, menu_id, capacity, room_id, room_name, status) VALUES (?,?,?,?,?,?,?,?)");
    for (const Json &t : answer["tables"])
        table.integer(num(t, "id")).text(str(t, "code")).text(str(t, "name")).integer(num(t, "menu_id"))
            .integer(num(t, "capacity")).integer(num(t, "room_id")).text(str(t, "room_name")).text(str(t, "status", "free")).run();
    Statement staff(db, "INSERT OR REPLACE INTO staff (id, name, role, can_accept_payment) VALUES (?,?,?,?)");
    for (const Json &s : answer["staff"])
        staff.integer(num(s, "id")).text(str(s, "name")).text(str(s, "role")).integer(s.value("can_accept_payment", false)).run();
    Statement customer(db, "INSERT OR REPLACE INTO customers (id, phone, name, marketing_consent, orders_count) VALUES (?,?,?,?,?)");
    Statement dropAddresses(db, "DELETE FROM customer_addresses WHERE customer_id = ?");
    Statement address(db, "INSERT OR REPLACE INTO customer_addresses (id, customer_id, label, address, is_default) VALUES (?,?,?,?,?)");
    for (const Json &c : answer["customers"]) {
        const qint64 id = num(c, "id");
        customer.integer(id).text(str(c, "phone")).text(str(c, "name")).integer(c.value("marketing_consent", false))
            .integer(num(c, "orders_count")).run();
        // REPLACE overwrites only addresses whose ids come back, so the customer's old ones are
        // deleted first, or those absent from the answer would remain.
        dropAddresses.integer(id).run();
        for (const Json &a : c["addresses"])
            address.integer(num(a, "id")).integer(id).text(str(a, "label")).text(str(a, "address"))
                .integer(a.value("is_default", false)).run();
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

void BM_FullCatalogueImport(benchmark::State &state)
{
    TempDataDir dir;
    ZantoDatabase db(_openConnection());
    FakeClock clock;
    DatabaseSyncStateStore store(db);
    MemorySecureStore secrets;
    SettingsRepository settings(store, secrets, clock, [] { return dataDirectory(); });
    CustomerRepository customers(db);
    auto none = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    ZantoApi api(AppConfig{u"http://127.0.0.1:9"_s}, none, none);
    CatalogImport import(api, db, settings, customers, clock, [](const QString &) {});

    CatalogShape shape;
    shape.menus = 4;
    shape.categoriesPerMenu = 25;
    shape.items = 5000;
    shape.options = 2000;
    shape.rooms = 4;
    shape.tables = 100;
    shape.staff = 40;
    shape.printers = 4;
    shape.customers = 10000;
    const Json answer = CatalogGenerator(shape).bootstrap();
    // The raw connection below needs this done first: opening it alone would give an empty file,
    // and the first DELETE would fail for want of a table.
    await(db.run([](Connection &) {})); // opens the file and creates the schema

    sqlite3 *raw = nullptr;
    check(sqlite3_open(QDir(dataDirectory()).filePath(QString::fromUtf16(kDatabaseFileName)).toUtf8().constData(), &raw), raw);
    // Two connections share the file, so a locked database is retried for up to 5 seconds before
    // the call fails.
    sqlite3_busy_timeout(raw, 5000);
    // The engine's durability, so the floor is a fair one.
    check(sqlite3_exec(raw, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), raw);

    // The two totals are averaged over the runs, while worstGap keeps the single worst gap of them
    // all.
    double engineTotal = 0, rawTotal = 0, worstGap = 0;
    int runs = 0;
    for (auto _ : state) {
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        auto last = SteadyClock::now();
        double largestGap = 0;
        // A tick can fire only when the UI thread returns to its event loop, so work there shows
        // up as a late tick. With ticks at 2 ms and 14 ms the gap is 12. The normal interval is
        // included, so even an idle thread reads about 1.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            largestGap = std::max(largestGap, millisecondsSince(last));
            last = SteadyClock::now();
        });
        Json copy = answer; // made before the clock starts: the answer arrives as one JSON value
        ticker.start();
        // Set again because the copy above ran after the first reading and would otherwise count
        // as a stall.
        last = SteadyClock::now();
        const auto started = SteadyClock::now();
        // Whatever the import does before it first suspends runs inside this call, so it counts in
        // both the total and the gap. The copy is consumed, which is why each run makes a new one.
        auto importTask = import.applyBootstrap(std::move(copy));
        await(std::move(importTask), 120000);
        engineTotal += millisecondsSince(started);
        // Closes the last gap by hand. If the final tick came at 3 ms and the import ended at 23,
        // those 20 ms would otherwise go unseen.
        largestGap = std::max(largestGap, millisecondsSince(last));
        ticker.stop();
        worstGap = std::max(worstGap, largestGap);

        // Runs after the ticker has stopped, so the floor never affects the stall figure. Division
        // by 1000 turns microseconds into milliseconds.
        rawTotal += floorMicroseconds(db, [&] { rawImport(raw, answer); }) / 1000.0;
        ++runs;
    }
    // The statements of rawImport are already finalized when it returns, as sqlite3_close refuses
    // a connection that still has some.
    sqlite3_close(raw);
    db.close();
    state.counters["engine_ms"] = engineTotal / runs;
    state.counters["raw_floor_ms"] = rawTotal / runs;
    // The number of runs cancels out, so totals give the same ratio as averages: 300 ms against
    // 200 ms is 1.5.
    state.counters["ratio"] = engineTotal / rawTotal;
    state.counters["ui_longest_stall_ms"] = worstGap;
}

} // namespace

// The time the framework itself reports covers the copy, the import and the floor together; the
// counters hold the separate figures.
BENCHMARK(BM_FullCatalogueImport)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // Timers and the event loop need the application object, so it is created before any benchmark
    // runs.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
