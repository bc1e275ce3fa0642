// Draining a backlog of 5,000 operations against the fake back office on loopback.
//  - BM_DrainBacklog: whole cycles (heartbeat, push of 50, verdicts) until the queue is empty.
//  - BM_BookkeepingPerOperation: the database work a cycle does per operation (due read, mark
//    applied, order reconciled) through the repositories, against the same statements through the
//    raw SQLite C API on the same file, in the same run: the counter "ratio" is engine / raw.
//  - BM_DueQuery: the due-operations read with a growing history of accepted rows; before the runs
//    the query plan is printed and must use the outbox_status index with LIMIT.
#include "data/sync/sync_worker.h"

#include "support/await.h"
#include "support/sync_rig.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

constexpr int kBacklog = 5000;
using SteadyClock = std::chrono::steady_clock;

double secondsSince(SteadyClock::time_point from)
{
    return std::chrono::duration<double>(SteadyClock::now() - from).count();
}

const char *const kDueSql =
    "SELECT \"operation_uuid\", \"type\", \"payload_json\", \"created_at\", \"attempts\", \"status\", "
    "\"last_error\", \"next_attempt_at\" FROM \"outbox\" WHERE (\"status\" = ? AND (\"next_attempt_at\" IS NULL "
    "OR \"next_attempt_at\" <= ?)) ORDER BY \"created_at\" ASC, rowid ASC LIMIT 50";

// Fills the queue in one transaction: `pending` due operations (each with its order) and `applied`
// accepted ones, created one second apart.
void fill(SyncRig &rig, const QString &prefix, int pending, int applied)
{
    const QDateTime base = rig.clock.nowUtc().addDays(-1);
    await(rig.db->transaction([&](Connection &c) {
        for (int i = 0; i < pending + applied; ++i) {
            const QString uuid = prefix + QString::number(i);
            OutboxCompanion op;
            op.operationUuid = uuid;
            op.type = u"order.created"_s;
            op.payloadJson = u"{\"client_uuid\":\""_s + uuid + u"\",\"total\":12.5}"_s;
            op.createdAt = base.addSecs(i);
            op.status = i < applied ? u"applied"_s : u"pending"_s;
            insert(c, rig.db->outbox(), op);
            OrdersCompanion order;
            order.clientUuid = uuid;
            order.createdAt = base.addSecs(i);
            insert(c, rig.db->orders(), order);
        }
    }));
}

sqlite3 *openRaw(const SyncRig &rig)
{
    sqlite3 *raw = nullptr;
    sqlite3_open(rig.dir.filePath(u"tillo_zanto.sqlite"_s).toUtf8().constData(), &raw);
    sqlite3_busy_timeout(raw, 5000);
    // The engine's connection settings, so the floor is a fair one.
    sqlite3_exec(raw, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    return raw;
}

void BM_DrainBacklog(benchmark::State &state)
{
    double total = 0;
    int cycles = 0;
    for (auto _ : state) {
        SyncRig rig;
        fill(rig, u"d"_s, kBacklog, 0);
        const auto start = SteadyClock::now();
        while (rig.server.pushedOperations().size() < std::size_t(kBacklog)) {
            if (!rig.sync().ok()) {
                state.SkipWithError("a cycle failed");
                break;
            }
            ++cycles;
        }
        const double elapsed = secondsSince(start);
        total += elapsed;
        state.SetIterationTime(elapsed);
    }
    state.counters["cycles"] = double(cycles) / double(state.iterations());
    state.counters["ms_per_operation"] = total * 1000 / (double(kBacklog) * double(state.iterations()));
}
BENCHMARK(BM_DrainBacklog)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

void BM_BookkeepingPerOperation(benchmark::State &state)
{
    SyncRig rig;
    fill(rig, u"e"_s, kBacklog, 0);
    sqlite3 *raw = openRaw(rig);
    double engine = 0;
    double rawTime = 0;
    int operations = 0;
    for (auto _ : state) {
        // Engine: one cycle's database work for a batch of 50.
        auto start = SteadyClock::now();
        const auto due = await(rig.outbox->pending());
        for (const OutboxData &op : due) {
            await(rig.outbox->markApplied(op.operationUuid));
            OrdersCompanion synced;
            synced.serverId = std::optional<qint64>(1);
            synced.serverNumber = std::optional<qint64>(1);
            synced.synced = true;
            await(rig.db->update(rig.db->orders(), synced, rig.db->orders().clientUuid == op.operationUuid));
        }
        engine += secondsSince(start);
        operations += int(due.size());
        // Put the batch back so both sides see the same queue.
        for (const OutboxData &op : due) {
            OutboxCompanion back;
            back.status = u"pending"_s;
            await(rig.db->update(rig.db->outbox(), back, rig.db->outbox().operationUuid == op.operationUuid));
        }

        // Raw floor: the same statements, each its own transaction as on the engine.
        start = SteadyClock::now();
        sqlite3_stmt *select = nullptr;
        sqlite3_stmt *mark = nullptr;
        sqlite3_stmt *order = nullptr;
        sqlite3_prepare_v2(raw, kDueSql, -1, &select, nullptr);
        sqlite3_prepare_v2(raw, "UPDATE \"outbox\" SET \"status\" = ?, \"last_error\" = NULL WHERE \"operation_uuid\" = ?",
                           -1, &mark, nullptr);
        sqlite3_prepare_v2(raw, "UPDATE \"orders\" SET \"server_id\" = ?, \"server_number\" = ?, \"synced\" = 1 "
                                "WHERE \"client_uuid\" = ?", -1, &order, nullptr);
        sqlite3_bind_text(select, 1, "pending", -1, SQLITE_STATIC);
        sqlite3_bind_int64(select, 2, rig.clock.nowUtc().toSecsSinceEpoch());
        std::vector<QByteArray> uuids;
        while (sqlite3_step(select) == SQLITE_ROW)
            uuids.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(select, 0)));
        for (const QByteArray &uuid : uuids) {
            sqlite3_bind_text(mark, 1, "applied", -1, SQLITE_STATIC);
            sqlite3_bind_text(mark, 2, uuid.constData(), int(uuid.size()), SQLITE_STATIC);
            sqlite3_step(mark);
            sqlite3_reset(mark);
            sqlite3_bind_int64(order, 1, 1);
            sqlite3_bind_int64(order, 2, 1);
            sqlite3_bind_text(order, 3, uuid.constData(), int(uuid.size()), SQLITE_STATIC);
            sqlite3_step(order);
            sqlite3_reset(order);
        }
        sqlite3_finalize(select);
        sqlite3_finalize(mark);
        sqlite3_finalize(order);
        rawTime += secondsSince(start);
        for (const QByteArray &uuid : uuids) {
            OutboxCompanion back;
            back.status = u"pending"_s;
            await(rig.db->update(rig.db->outbox(), back, rig.db->outbox().operationUuid == QString::fromUtf8(uuid)));
        }
    }
    sqlite3_close(raw);
    state.counters["engine_us_per_operation"] = engine * 1e6 / operations;
    state.counters["raw_us_per_operation"] = rawTime * 1e6 / operations;
    state.counters["ratio"] = engine / rawTime;
}
BENCHMARK(BM_BookkeepingPerOperation)->Unit(benchmark::kMillisecond)->Iterations(20);

// The due read behind a history of `range(0)` accepted operations, with `range(1)` due ones.
void BM_DueQuery(benchmark::State &state)
{
    SyncRig rig;
    fill(rig, u"q"_s, int(state.range(1)), int(state.range(0)));
    for (auto _ : state) {
        const auto due = await(rig.outbox->pending());
        if (due.size() != std::size_t(SyncWorker::pushBatchLimit))
            state.SkipWithError("wrong batch");
    }
    state.counters["accepted_rows"] = double(state.range(0));
    state.counters["due_rows"] = double(state.range(1));
}
BENCHMARK(BM_DueQuery)
    ->Unit(benchmark::kMicrosecond)
    ->Args({500, 50})
    ->Args({5000, 50})
    ->Args({50000, 50})
    ->Args({0, 500})
    ->Args({0, 5000});

// The plan of the due read; the bench stops when it no longer searches the status index.
bool printDuePlan()
{
    SyncRig rig;
    fill(rig, u"p"_s, 10, 10);
    sqlite3 *raw = openRaw(rig);
    sqlite3_stmt *plan = nullptr;
    const QByteArray sql = QByteArray("EXPLAIN QUERY PLAN ") + kDueSql;
    sqlite3_prepare_v2(raw, sql.constData(), -1, &plan, nullptr);
    bool usesIndex = false;
    std::printf("Due-operations query plan:\n");
    while (sqlite3_step(plan) == SQLITE_ROW) {
        const QString detail = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(plan, 3)));
        std::printf("  %s\n", detail.toUtf8().constData());
        usesIndex = usesIndex || (detail.contains(u"outbox_status"_s) && !detail.startsWith(u"SCAN outbox"_s));
    }
    sqlite3_finalize(plan);
    sqlite3_close(raw);
    std::printf("  uses outbox_status with LIMIT 50: %s\n", usesIndex ? "yes" : "NO");
    return usesIndex;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!printDuePlan())
        return EXIT_FAILURE;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
