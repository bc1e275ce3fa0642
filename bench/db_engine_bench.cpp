// Rows written and read through the database engine (worker thread, typed companions, integrity
// check, statements kept by shape) against the same statements through the raw SQLite C API on the
// same file, in one run. The floor does the same work: the same durability (synchronous=FULL),
// values that start as Qt strings and date-times, every column of every row read back into the
// same row type, statements prepared once, no automatic checkpoint, timed on the database thread
// (see floor_timing.h). The counter "ratio" is engine time / raw time.

#include "data/local/zanto_database.h"

#include "floor_timing.h"
#include "support/await.h"
#include "support/temp_data_dir.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <stdexcept>
#include <vector>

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
        sqlite3_exec(raw, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        // No automatic checkpoints on either connection: the one that happened to commit as the
        // log crossed the threshold would pay a whole checkpoint in its batch, and which side
        // that is shifts from run to run.
        sqlite3_exec(raw, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
        await(db.run([](Connection &c) { c.executeScript(u"PRAGMA wal_autocheckpoint=0"_s); }));
        sqlite3_prepare_v3(raw,
                           "INSERT INTO \"outbox\" (\"operation_uuid\", \"type\", \"payload_json\", \"created_at\") "
                           "VALUES (?, ?, ?, ?)",
                           -1, SQLITE_PREPARE_PERSISTENT, &insertStmt, nullptr);
        sqlite3_prepare_v3(raw,
                           "SELECT \"operation_uuid\", \"type\", \"payload_json\", \"created_at\", \"attempts\", "
                           "\"status\", \"last_error\", \"next_attempt_at\" FROM \"outbox\" WHERE \"status\" = ? "
                           "ORDER BY \"created_at\" ASC LIMIT ?",
                           -1, SQLITE_PREPARE_PERSISTENT, &readStmt, nullptr);
    }
    ~Bench()
    {
        sqlite3_finalize(insertStmt);
        sqlite3_finalize(readStmt);
        sqlite3_close(raw);
    }
    sqlite3_stmt *insertStmt = nullptr;
    sqlite3_stmt *readStmt = nullptr;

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
        const QString prefix = u"r"_s + QString::number(batch++) + u"-"_s;
        const QString type = u"order.created"_s;
        const QString payload = u"{\"client_uuid\":\"x\"}"_s;
        sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt *stmt = insertStmt;
        for (int i = 0; i < kRows; ++i) {
            const QByteArray uuid = (prefix + QString::number(i)).toUtf8();
            const QByteArray typeText = type.toUtf8();
            const QByteArray payloadText = payload.toUtf8();
            sqlite3_bind_text(stmt, 1, uuid.constData(), int(uuid.size()), SQLITE_STATIC);
            sqlite3_bind_text(stmt, 2, typeText.constData(), int(typeText.size()), SQLITE_STATIC);
            sqlite3_bind_text(stmt, 3, payloadText.constData(), int(payloadText.size()), SQLITE_STATIC);
            sqlite3_bind_int64(stmt, 4, QDateTime::currentDateTimeUtc().toSecsSinceEpoch());
            if (sqlite3_step(stmt) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(raw));
            sqlite3_reset(stmt);
        }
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
        sqlite3_stmt *stmt = readStmt;
        const QByteArray status = QString(u"pending"_s).toUtf8();
        sqlite3_bind_text(stmt, 1, status.constData(), int(status.size()), SQLITE_STATIC);
        sqlite3_bind_int(stmt, 2, kRows);
        auto text = [stmt](int i) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                     sqlite3_column_bytes(stmt, i));
        };
        // Every column of every row into the same row type as the engine, with the same null checks.
        std::vector<OutboxData> rows;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            OutboxData row;
            row.operationUuid = text(0);
            row.type = text(1);
            row.payloadJson = text(2);
            row.createdAt = QDateTime::fromSecsSinceEpoch(sqlite3_column_int64(stmt, 3));
            row.attempts = sqlite3_column_int64(stmt, 4);
            row.status = text(5);
            if (sqlite3_column_type(stmt, 6) != SQLITE_NULL)
                row.lastError = text(6);
            if (sqlite3_column_type(stmt, 7) != SQLITE_NULL)
                row.nextAttemptAt = QDateTime::fromSecsSinceEpoch(sqlite3_column_int64(stmt, 7));
            rows.push_back(std::move(row));
        }
        sqlite3_reset(stmt);
        return rows.size();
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
        raw += floorMicroseconds(bench.db, [&] { bench.rawInsert(); }) / 1e6;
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
        raw += floorMicroseconds(bench.db, [&] { benchmark::DoNotOptimize(bench.rawRead()); }) / 1e6;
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
