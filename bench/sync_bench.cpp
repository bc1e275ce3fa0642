// Draining a backlog of 5,000 operations against the fake back office on loopback.
//  - BM_DrainBacklog: whole cycles (heartbeat, push of 50, verdicts) until the queue is empty.
//  - BM_BookkeepingPerOperation: the database work a cycle does per operation (due read, then every
//    verdict of the push in one job and one transaction: mark applied, order reconciled) through the
//    repositories, against a floor doing the same statements through the raw SQLite C API on the
//    same file, prepared once, one transaction per push, in the same run, timed on the database
//    thread (see floor_timing.h): "ratio" is engine / raw.
//    The UI thread sleeps on events between jobs, as in the running program.
//  - BM_CycleQueueLength: whole cycles with 1,000 and with 50,000 pending operations in the same
//    run; "ratio" is the long queue's cycle time over the short one's.
//  - BM_DueQuery: the due-operations read with a growing history of accepted rows; before the runs
//    the query plan is printed and must walk the outbox_due index in order, without a sort.
#include "data/sync/sync_worker.h"

#include "floor_timing.h"
#include "support/await.h"
#include "support/sync_rig.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <vector>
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

// One due row into the same row type as the engine reads.
OutboxData readOutboxRow(sqlite3_stmt *stmt)
{
    auto text = [stmt](int i) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                 sqlite3_column_bytes(stmt, i));
    };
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
    return row;
}

sqlite3 *openRaw(const SyncRig &rig)
{
    sqlite3 *raw = nullptr;
    sqlite3_open(rig.dir.filePath(u"tillo_zanto.sqlite"_s).toUtf8().constData(), &raw);
    sqlite3_busy_timeout(raw, 5000);
    // The engine's connection settings, so the floor is a fair one.
    sqlite3_exec(raw, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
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
    sqlite3_stmt *select = nullptr;
    sqlite3_stmt *mark = nullptr;
    sqlite3_stmt *order = nullptr;
    sqlite3_prepare_v3(raw, kDueSql, -1, SQLITE_PREPARE_PERSISTENT, &select, nullptr);
    sqlite3_prepare_v3(raw, "UPDATE \"outbox\" SET \"status\" = ?, \"last_error\" = ? WHERE \"operation_uuid\" = ?",
                       -1, SQLITE_PREPARE_PERSISTENT, &mark, nullptr);
    sqlite3_prepare_v3(raw, "UPDATE \"orders\" SET \"server_id\" = ?, \"server_number\" = ?, \"synced\" = ? "
                            "WHERE \"client_uuid\" = ?", -1, SQLITE_PREPARE_PERSISTENT, &order, nullptr);
    double engine = 0;
    double rawTime = 0;
    int operations = 0;
    auto putBack = [&](const std::vector<QString> &uuids) {
        await(rig.db->transaction([&](Connection &c) {
            for (const QString &uuid : uuids)
                c.execute(u"UPDATE outbox SET status = 'pending' WHERE operation_uuid = ?"_s, {uuid}, {u"outbox"_s});
        }));
    };
    for (auto _ : state) {
        // Engine: one cycle's database work for a batch of 50, as the sync worker does it.
        auto start = SteadyClock::now();
        const auto due = await(rig.outbox->pending());
        await(RowsByKey::write(*rig.db, [&](RowsByKey &keys) {
            for (const OutboxData &op : due) {
                rig.outbox->markApplied(keys, op.operationUuid);
                OrdersCompanion synced;
                synced.serverId = std::optional<qint64>(1);
                synced.serverNumber = std::optional<qint64>(1);
                synced.synced = true;
                (void)keys.update(rig.db->orders(), op.operationUuid, synced);
            }
        }));
        engine += secondsSince(start);
        operations += int(due.size());
        std::vector<QString> uuids;
        for (const OutboxData &op : due)
            uuids.push_back(op.operationUuid);
        putBack(uuids);

        // Floor: the same statements and values, one transaction for the push.
        std::vector<QString> rawUuids;
        rawTime += floorMicroseconds(*rig.db, [&] {
            const QByteArray pending = QString(u"pending"_s).toUtf8();
            sqlite3_bind_text(select, 1, pending.constData(), int(pending.size()), SQLITE_STATIC);
            sqlite3_bind_int64(select, 2, rig.clock.nowUtc().toSecsSinceEpoch());
            std::vector<OutboxData> rawDue;
            while (sqlite3_step(select) == SQLITE_ROW)
                rawDue.push_back(readOutboxRow(select));
            sqlite3_reset(select);
            for (const OutboxData &op : rawDue)
                rawUuids.push_back(op.operationUuid);
            sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            const QByteArray applied = QString(u"applied"_s).toUtf8();
            for (const QString &uuid : rawUuids) {
                const QByteArray text = uuid.toUtf8();
                sqlite3_bind_text(mark, 1, applied.constData(), int(applied.size()), SQLITE_STATIC);
                sqlite3_bind_null(mark, 2);
                sqlite3_bind_text(mark, 3, text.constData(), int(text.size()), SQLITE_STATIC);
                sqlite3_step(mark);
                sqlite3_reset(mark);
                sqlite3_bind_int64(order, 1, 1);
                sqlite3_bind_int64(order, 2, 1);
                sqlite3_bind_int64(order, 3, 1);
                sqlite3_bind_text(order, 4, text.constData(), int(text.size()), SQLITE_STATIC);
                sqlite3_step(order);
                sqlite3_reset(order);
            }
            sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        }) / 1e6;
        putBack(rawUuids);
    }
    sqlite3_finalize(select);
    sqlite3_finalize(mark);
    sqlite3_finalize(order);
    sqlite3_close(raw);
    state.counters["engine_us_per_operation"] = engine * 1e6 / operations;
    state.counters["raw_us_per_operation"] = rawTime * 1e6 / operations;
    state.counters["ratio"] = engine / rawTime;
}
BENCHMARK(BM_BookkeepingPerOperation)->Unit(benchmark::kMillisecond)->Iterations(20);

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Whole cycles (heartbeat, due read, push of 50, verdicts, catalogue check, pull) on two terminals,
// one with 1,000 and one with 50,000 pending operations, taken in turns so that both see the same
// machine load; the medians keep a busy machine's stray delays out of the figure. Each terminal
// first runs the one-off full pull and purge.
void BM_CycleQueueLength(benchmark::State &state)
{
    constexpr int kCycles = 19;
    SyncRig shortRig;
    fill(shortRig, u"s"_s, 1000, 0);
    SyncRig longRig;
    fill(longRig, u"l"_s, 50000, 0);
    std::vector<double> shortQueue;
    std::vector<double> longQueue;
    for (auto _ : state) {
        if (!shortRig.sync().ok() || !longRig.sync().ok()) {
            state.SkipWithError("a cycle failed");
            return;
        }
        auto timed = [](SyncRig &rig, std::vector<double> &samples) {
            const auto start = SteadyClock::now();
            const bool ok = rig.sync().ok();
            samples.push_back(secondsSince(start) * 1000);
            return ok;
        };
        for (int i = 0; i < kCycles; ++i) {
            // Each goes first in turn: the first cycle after a pause pays for waking up.
            bool shortOk = true;
            bool longOk = true;
            if (i % 2 == 0) {
                shortOk = timed(shortRig, shortQueue);
                longOk = timed(longRig, longQueue);
            } else {
                longOk = timed(longRig, longQueue);
                shortOk = timed(shortRig, shortQueue);
            }
            if (!shortOk || !longOk) {
                state.SkipWithError("a cycle failed");
                return;
            }
        }
    }
    state.counters["ms_per_cycle_1000"] = median(shortQueue);
    state.counters["ms_per_cycle_50000"] = median(longQueue);
    state.counters["ratio"] = median(longQueue) / median(shortQueue);
}
BENCHMARK(BM_CycleQueueLength)->Unit(benchmark::kMillisecond)->Iterations(1);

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
    bool sorts = false;
    std::printf("Due-operations query plan:\n");
    while (sqlite3_step(plan) == SQLITE_ROW) {
        const QString detail = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(plan, 3)));
        std::printf("  %s\n", detail.toUtf8().constData());
        usesIndex = usesIndex || detail.contains(u"outbox_due"_s);
        sorts = sorts || detail.contains(u"TEMP B-TREE"_s);
    }
    sqlite3_finalize(plan);
    sqlite3_close(raw);
    std::printf("  walks outbox_due in order, no sort: %s\n", usesIndex && !sorts ? "yes" : "NO");
    return usesIndex && !sorts;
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
