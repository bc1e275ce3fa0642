// ctest-label: data
#include "data/sync/outbox_repository.h"

#include "data/local/damaged_file.h"
#include "support/orders_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

OutboxData entry(OrdersFixture &f, const QString &uuid)
{
    return operationHeld(f.db, uuid);
}

QStringList uuidsOf(const std::vector<OutboxData> &rows)
{
    QStringList uuids;
    for (const OutboxData &row : rows)
        uuids << row.operationUuid;
    return uuids;
}

} // namespace

TEST(Outbox, DueEntriesOldestFirstWithSameSecondTiesInInsertionOrder)
{
    OrdersFixture f;
    // UUIDs that sort against their insertion order, all in the same second.
    QStringList expected;
    // 51 entries, one more than pending() hands out at a time. The UUIDs run from 99-op down to
    // 49-op, so sorting by UUID would give exactly the reverse of the order expected.
    for (int i = 0; i < 51; ++i) {
        f.uuids.queue(u"%1-op"_s.arg(99 - i));
        expected << u"%1-op"_s.arg(99 - i);
        await(f.outbox.enqueue(u"order.created"_s, Json{{"n", i}}));
        if (i == 20)
            f.clock.advanceMs(400);  // still the same whole second
    }
    EXPECT_EQ(uuidsOf(await(f.outbox.pending())), expected.mid(0, 50));

    // One made a second earlier comes first; one not yet due stays back.
    EXPECT_TRUE(await(f.outbox.enqueueRaw(u"relayed"_s, u"order.paid"_s, Json::object(), f.clock.nowUtc().addSecs(-1))));
    await(f.outbox.markFailed(expected[0]));
    f.clock.advanceSeconds(1);  // the retry is due 2 seconds after the refusal
    // The relayed entry and 50 of the first 51 are due now, for 50 places; expected[0] is still
    // one second short of its time.
    const auto due = uuidsOf(await(f.outbox.pending()));
    EXPECT_EQ(due.front(), u"relayed"_s);
    EXPECT_FALSE(due.contains(expected[0]));
    f.clock.advanceSeconds(1);
    EXPECT_TRUE(uuidsOf(await(f.outbox.pending())).contains(expected[0]));
}

TEST(Outbox, RefusalsBackOffAndTheEighthIsFinal)
{
    OrdersFixture f;
    const QString uuid = await(f.outbox.enqueue(u"order.created"_s, Json::object()));
    const qint64 delays[] = {2, 4, 8, 16, 32, 64, 128, 256};
    // The delay doubles with each refusal, from 2 seconds after the first to 256 after the eighth.
    // The eighth also turns the entry to failed, though a next attempt time is still written.
    for (int n = 1; n <= 8; ++n) {
        const QDateTime refusedAt = f.clock.nowUtc();
        await(f.outbox.markFailed(uuid, u"refus %1"_s.arg(n)));
        const OutboxData row = entry(f, uuid);
        EXPECT_EQ(row.attempts, n);
        EXPECT_EQ(row.status, n < 8 ? u"pending"_s : u"failed"_s);
        EXPECT_EQ(row.lastError, u"refus %1"_s.arg(n));
        EXPECT_EQ(row.nextAttemptAt->toUTC(), refusedAt.addSecs(delays[n - 1])) << n;
        f.clock.advanceSeconds(delays[n - 1]);
    }
    // By the clock the entry is long due again; its failed status is what keeps it out of
    // pending().
    f.clock.advanceSeconds(3600);
    EXPECT_TRUE(await(f.outbox.pending()).empty());
    // 2 to the 9th is 512, and the 10th power, 1024, is cut to 900. The 400th does not fit in 64
    // bits, so the limit has to hold without an integer overflowing on the way.
    EXPECT_EQ(OutboxRepository::retryDelaySeconds(9), 512);
    EXPECT_EQ(OutboxRepository::retryDelaySeconds(10), 900);
    EXPECT_EQ(OutboxRepository::retryDelaySeconds(400), 900);

    // A relayed repeat of the failed operation changes nothing.
    EXPECT_TRUE(await(f.outbox.enqueueRaw(uuid, u"order.paid"_s, Json{{"b", 1}, {"a", 2}})));
    // enqueueRaw answers true for the repeat too, yet the row keeps its status and first type: a
    // relayed copy does not revive an operation that has used up its tries.
    EXPECT_EQ(entry(f, uuid).status, u"failed"_s);
    EXPECT_EQ(entry(f, uuid).type, u"order.created"_s);
    EXPECT_TRUE(await(f.outbox.enqueueRaw(u"peer-op"_s, u"order.paid"_s, Json{{"b", 1}, {"a", 2}})));
    // The stored text keeps the keys in the order given, b before a, and does not sort them.
    EXPECT_EQ(entry(f, u"peer-op"_s).payloadJson, u"{\"b\":1,\"a\":2}"_s);
}

TEST(Outbox, AcceptanceAndErrorsAreRecordedPerEntry)
{
    OrdersFixture f;
    const QString uuid = await(f.outbox.enqueue(u"order.created"_s, Json::object()));
    await(f.outbox.markFailed(uuid, u"boom"_s));
    // A refusal without a reason clears the earlier one, so lastError speaks of the latest refusal
    // and not of an older one.
    await(f.outbox.markFailed(uuid));
    EXPECT_EQ(entry(f, uuid).lastError, std::nullopt);
    await(f.outbox.markFailed(uuid, u"again"_s));
    await(f.outbox.markApplied(uuid));
    const OutboxData applied = entry(f, uuid);
    EXPECT_EQ(applied.status, u"applied"_s);
    // Acceptance clears the error but leaves the three counted refusals and the last retry time as
    // they were.
    EXPECT_EQ(applied.attempts, 3);
    EXPECT_EQ(applied.lastError, std::nullopt);
    EXPECT_TRUE(applied.nextAttemptAt.has_value());

    // Unknown UUIDs change nothing and report nothing.
    await(f.outbox.markApplied(u"nope"_s));
    await(f.outbox.markFailed(u"nope"_s, u"x"_s));
    EXPECT_EQ(f.operations().size(), 1u);

    // A payload has to be an object. In the next call the byte 0xff is not valid UTF-8, so the
    // value has no JSON text; both end in the same error.
    EXPECT_THROW(await(f.outbox.enqueue(u"order.created"_s, Json::array())), InvalidDataError);
    EXPECT_THROW(await(f.outbox.enqueue(u"order.created"_s, Json{{"bad", "\xff"}})), InvalidDataError);
}

TEST(Outbox, PurgeRemovesOnlyOldAppliedEntries)
{
    OrdersFixture f;
    const QString applied = await(f.outbox.enqueue(u"a"_s, Json::object()));
    const QString failed = await(f.outbox.enqueue(u"b"_s, Json::object()));
    const QString pending = await(f.outbox.enqueue(u"c"_s, Json::object()));
    // Failed is reached at the eighth refusal; with fewer, this entry would still be pending and
    // cover the same case as the next one.
    for (int i = 0; i < 8; ++i)
        await(f.outbox.markFailed(failed, u"refused"_s));
    await(f.outbox.markApplied(applied));
    f.clock.advanceSeconds(8 * 24 * 3600);
    const QString recent = await(f.outbox.enqueue(u"d"_s, Json::object()));
    await(f.outbox.markApplied(recent));

    // The cut-off lies seven days back and the first three entries are eight days old. The applied
    // one goes, while the failed and the pending one stay at the same age; the entry made just now
    // is too young.
    EXPECT_EQ(await(f.outbox.purgeApplied(f.clock.nowUtc().addSecs(-7 * 24 * 3600))), 1);
    EXPECT_EQ(uuidsOf(f.operations()), (QStringList{failed, pending, recent}));
    EXPECT_EQ(entry(f, failed).status, u"failed"_s);
}

// The outbox's key index lost its entries while the till runs: the server's verdict on an operation
// found no row and was taken as recorded, so the operation stayed pending and was pushed again.
TEST(Outbox, AVerdictReachesAnOperationWhoseKeyEntryWasLost)
{
    OrdersFixture f;
    const QString applied = await(f.outbox.enqueue(u"order.created"_s, Json::object()));
    const QString refused = await(f.outbox.enqueue(u"order.paid"_s, Json::object()));
    // SQLite builds this index itself for a unique key of the table. The condition false keeps
    // none of its entries, while the rows stay in the table.
    keepIndexEntries(databasePath(f.dir), u"sqlite_autoindex_outbox_1"_s, u"false"_s);

    await(f.outbox.markApplied(applied));
    await(f.outbox.markFailed(refused, u"refus"_s));
    const auto stored = await(f.db.run([](Connection &c) {
        QStringList rows;
        // NOT INDEXED makes SQLite read the table itself, so the comparison sees the rows and not
        // what an index leads to.
        for (const ResultRow &row : c.query(u"SELECT status, attempts FROM outbox NOT INDEXED ORDER BY rowid"_s))
            rows << std::get<QString>(row.at(0)) + u"/"_s + QString::number(std::get<qint64>(row.at(1)));
        return rows;
    }));
    EXPECT_EQ(stored, (QStringList{u"applied/0"_s, u"pending/1"_s}));
    EXPECT_EQ(uuidsOf(await(f.outbox.pending())), QStringList()) << "the refused one waits for its delay";
    // Closed first, because the check goes to the file by its path. It expects ok, so recording
    // the verdicts must also leave the index whole again.
    f.db.close();
    EXPECT_EQ(integrityOf(databasePath(f.dir)), QStringList{u"ok"_s});
}

// The entries of two operations pointing at each other's rows: "applied" for one marked the other
// applied, and that sale never reached the server; a refusal counted on the other. Each verdict now
// reaches the operation it names alone, and a relayed repeat is still known.
TEST(Outbox, AVerdictReachesOnlyTheOperationItNamesWhenItsKeyEntryPointsAtAnother)
{
    OrdersFixture f;
    const QString applied = await(f.outbox.enqueue(u"order.created"_s, Json::object()));
    const QString waiting = await(f.outbox.enqueue(u"order.created"_s, Json::object()));
    const QString refused = await(f.outbox.enqueue(u"order.paid"_s, Json::object()));
    const QString other = await(f.outbox.enqueue(u"order.paid"_s, Json::object()));
    // Two separate pairs, one for the acceptance and one for the refusal, so that a verdict
    // landing on the wrong row shows in the partner's status.
    swapIndexEntries(databasePath(f.dir), u"sqlite_autoindex_outbox_1"_s, applied, waiting);
    swapIndexEntries(databasePath(f.dir), u"sqlite_autoindex_outbox_1"_s, refused, other);
    // Makes sure the damage took: on a sound index the checks below would pass without proving
    // anything.
    ASSERT_NE(integrityOf(databasePath(f.dir)), QStringList{u"ok"_s});

    await(f.outbox.markApplied(applied));
    await(f.outbox.markFailed(refused, u"refus"_s));
    // This key's entry leads to another row. Taken at its word, it would make the operation look
    // new; the count of 4 below shows that no second row was added.
    EXPECT_TRUE(await(f.outbox.enqueueRaw(waiting, u"order.created"_s, Json::object())));
    const auto status = [&f](const QString &uuid) -> QString {
        const OutboxData row = operationHeld(f.db, uuid);
        return row.status + u"/"_s + QString::number(row.attempts);
    };
    EXPECT_EQ(status(applied), u"applied/0"_s);
    EXPECT_EQ(status(waiting), u"pending/0"_s) << "its sale still goes to the server";
    EXPECT_EQ(status(refused), u"pending/1"_s);
    EXPECT_EQ(status(other), u"pending/0"_s);
    EXPECT_EQ(f.operations().size(), 4u) << "a repeat is not queued again";
    f.db.close();
    EXPECT_EQ(integrityOf(databasePath(f.dir)), QStringList{u"ok"_s});
}
