// Rows written and read through the database engine (worker thread, typed companions, integrity
// check, cached statements) against the same statements through the raw SQLite C API on the same
// file, in one run. The counter "ratio" is engine time / raw time.

#include "data/local/zanto_database.h"

#include "support/await.h"
#include "support/temp_data_dir.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRows = 500;

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

struct Bench
{
    TempDataDir dir;
    ZantoDatabase db{_openConnection()};
    sqlite3 *raw = nullptr;
    int batch = 0;

    Bench()
    {
        await(db.run([](Connection &) {}));  // opened and migrated
        sqlite3_open(dir.filePath(u"tillo_zanto.sqlite"_s).toUtf8().constData(), &raw);
        sqlite3_busy_timeout(raw, 5000);
    }
    ~Bench() { sqlite3_close(raw); }

    void engineInsert()
    {
        const QString prefix = u"e"_s + QString::number(batch++) + u"-"_s;
        await(db.transaction([&](Connection &c) {
            for (int i = 0; i < kRows; ++i) {
                OutboxCompanion op;
                op.operationUuid = prefix + QString::number(i);
                op.type = u"order.created"_s;
                op.payloadJson = u"{\"client_uuid\":\"x\"}"_s;
                op.createdAt = QDateTime::currentDateTimeUtc();
                insert(c, db.outbox(), op);
            }
        }));
    }

    void rawInsert()
    {
        const QByteArray prefix = "r" + QByteArray::number(batch++) + "-";
        sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(raw,
                           "INSERT INTO \"outbox\" (\"operation_uuid\", \"type\", \"payload_json\", \"created_at\") "
                           "VALUES (?, ?, ?, ?)",
                           -1, &stmt, nullptr);
        for (int i = 0; i < kRows; ++i) {
            const QByteArray uuid = prefix + QByteArray::number(i);
            sqlite3_bind_text(stmt, 1, uuid.constData(), int(uuid.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 2, "order.created", -1, SQLITE_STATIC);
            sqlite3_bind_text(stmt, 3, "{\"client_uuid\":\"x\"}", -1, SQLITE_STATIC);
            sqlite3_bind_int64(stmt, 4, QDateTime::currentSecsSinceEpoch());
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    }

    size_t engineRead()
    {
        const auto rows = await(db.select(db.outbox())
                                    .where(db.outbox().status == u"pending"_s)
                                    .orderBy(db.outbox().createdAt.asc())
                                    .limit(kRows)
                                    .get());
        return rows.size();
    }

    size_t rawRead()
    {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(raw,
                           "SELECT \"operation_uuid\", \"type\", \"payload_json\", \"created_at\", \"attempts\", "
                           "\"status\", \"last_error\", \"next_attempt_at\" FROM \"outbox\" WHERE \"status\" = ? "
                           "ORDER BY \"created_at\" ASC LIMIT ?",
                           -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, "pending", -1, SQLITE_STATIC);
        sqlite3_bind_int(stmt, 2, kRows);
        size_t count = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // Read every column as the engine does, into Qt values.
            const QString uuid = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            const QString payload = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2)));
            const QDateTime created = QDateTime::fromSecsSinceEpoch(sqlite3_column_int64(stmt, 3));
            benchmark::DoNotOptimize(uuid);
            benchmark::DoNotOptimize(payload);
            benchmark::DoNotOptimize(created);
            ++count;
        }
        sqlite3_finalize(stmt);
        return count;
    }
};

void BM_InsertRows(benchmark::State &state)
{
    Bench bench;
    double engine = 0;
    double raw = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        bench.engineInsert();
        engine += seconds(start);
        start = Clock::now();
        bench.rawInsert();
        raw += seconds(start);
    }
    state.counters["engine_ms_per_batch"] = engine * 1000 / double(state.iterations());
    state.counters["raw_ms_per_batch"] = raw * 1000 / double(state.iterations());
    state.counters["ratio"] = engine / raw;
}
BENCHMARK(BM_InsertRows)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ReadRows(benchmark::State &state)
{
    Bench bench;
    bench.rawInsert();
    double engine = 0;
    double raw = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(bench.engineRead());
        engine += seconds(start);
        start = Clock::now();
        benchmark::DoNotOptimize(bench.rawRead());
        raw += seconds(start);
    }
    state.counters["engine_ms_per_read"] = engine * 1000 / double(state.iterations());
    state.counters["raw_ms_per_read"] = raw * 1000 / double(state.iterations());
    state.counters["ratio"] = engine / raw;
}
BENCHMARK(BM_ReadRows)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
