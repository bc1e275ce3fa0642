// ctest-cost: 45
#include "data/sync/sync_worker.h"
#include "data/local/order_inputs.h"

#include "data/local/damaged_file.h"
#include "support/database_helpers.h"
#include "support/await.h"
#include "support/sync_rig.h"
#include "support/io_wait.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The smallest payload the worker needs here. Its client_uuid is what ties the server's verdict on
// the operation to a local order; the total takes no part in that.
Json orderPayload(const QString &clientUuid)
{
    return Json{{"client_uuid", toStd(clientUuid)}, {"total", 15.0}};
}

// Keeps the order in which the operations were sent, so comparing the result with a list checks
// the order as well as the content.
QStringList pushedUuids(const RecordedRequest &request)
{
    QStringList uuids;
    const Json body = request.json();
    for (const Json &operation : body["operations"])
        uuids.append(fromStd(operation["uuid"].get<std::string>()));
    return uuids;
}

} // namespace

TEST(SyncWorker, ACallWhileACycleRunsReturnsOkAtOnceAndTheFlagAlwaysClears)
{
    SyncRig rig;
    rig.enqueue(u"order.created"_s, orderPayload(u"o-1"_s));

    // A QCoro task starts running when it is called and goes on to its first real wait. The flag
    // is therefore set before anything is awaited, and the second call below meets a cycle in
    // progress.
    QCoro::Task<SyncOutcome> first = rig.worker->syncOnce();
    ASSERT_TRUE(rig.worker->isRunning());
    QCoro::Task<SyncOutcome> second = rig.worker->syncOnce();
    EXPECT_TRUE(second.isReady());
    EXPECT_EQ(await(std::move(second)), SyncOutcome::finished());
    // The first cycle has not reached the network yet, so these calls have cost no request.
    // Together with the single push counted below, this shows that the second call started no
    // cycle of its own.
    EXPECT_TRUE(rig.server.requests().isEmpty());

    EXPECT_EQ(await(std::move(first)), SyncOutcome::finished());
    EXPECT_FALSE(rig.worker->isRunning());
    EXPECT_EQ(rig.server.requestsTo("POST", u"/sync/push"_s).size(), 1);

    // A failure to read the offline flag is the one that reaches the caller; the flag still clears.
    rig.db->close();
    // With the database closed the cycle fails before any outcome exists, so the caller gets the
    // exception itself. If the flag stayed set on that path, each later call would return at once
    // and nothing would be sent again.
    EXPECT_THROW(rig.sync(), DatabaseError);
    EXPECT_FALSE(rig.worker->isRunning());
}

TEST(SyncWorker, OfflineModeMakesNoRequestAndLeavesTheQueue)
{
    SyncRig rig;
    const QString uuid = rig.enqueue(u"order.created"_s, orderPayload(u"o-1"_s));
    await(rig.settings->setOfflineMode(true));

    // Offline has an outcome of its own, so a caller can tell it from a cycle that ran. The
    // attempts stay at 0 below: time spent offline uses up none of an operation's tries.
    EXPECT_EQ(rig.sync(), SyncOutcome::offline());
    EXPECT_TRUE(rig.server.requests().isEmpty());
    const auto row = rig.operation(uuid);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->status, u"pending"_s);
    EXPECT_EQ(row->attempts, 0);
}

TEST(SyncWorker, HeartbeatCarriesTheStaffIdOnlyWhenItIsAnInteger)
{
    struct Case
    {
        const char *name;
        std::optional<Json> staff;
        QByteArray header; // empty: no header
    };
    // The id has to be a JSON integer. The text "7" and the number 7.5 are not converted or
    // rounded; the heartbeat goes out without the header.
    const std::vector<Case> cases = {
        {"nobody signed in", std::nullopt, {}},
        {"integer id", Json{{"id", 7}, {"name", "Amina"}}, "7"},
        {"text id", Json{{"id", "7"}}, {}},
        {"fractional id", Json{{"id", 7.5}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SyncRig rig;
        if (c.staff)
            await(rig.settings->setStaff(*c.staff));
        EXPECT_EQ(rig.sync(), SyncOutcome::finished());
        const auto heartbeats = rig.server.requestsTo("POST", u"/heartbeat"_s);
        ASSERT_EQ(heartbeats.size(), 1);
        // Both checks are needed: a missing header and one sent empty compare equal by value, and
        // hasHeader tells them apart.
        EXPECT_EQ(heartbeats.first().hasHeader("X-Staff-Id"), !c.header.isEmpty());
        EXPECT_EQ(heartbeats.first().header("X-Staff-Id"), c.header);
        // An empty queue makes no push request.
        EXPECT_TRUE(rig.server.requestsTo("POST", u"/sync/push"_s).isEmpty());
    }
}

TEST(SyncWorker, PushesTheFiftyOldestDueOperationsPerCycle)
{
    SyncRig rig;
    QStringList uuids;
    for (int i = 0; i < 51; ++i)
        uuids.append(rig.enqueue(u"order.created"_s, orderPayload(u"o-%1"_s.arg(i))));
    // An operation whose retry lies in the future waits, however old it is.
    const QString later = uuids.takeFirst();
    // The refusal makes the oldest operation due two seconds from now. That leaves 50 due ones,
    // exactly one batch, and they must go out in the order they were made.
    await(rig.outbox->markFailed(later, u"busy"_s));

    EXPECT_EQ(rig.sync(), SyncOutcome::finished());
    auto pushes = rig.server.requestsTo("POST", u"/sync/push"_s);
    ASSERT_EQ(pushes.size(), 1);
    EXPECT_EQ(pushedUuids(pushes.first()), uuids);
    // After the oldest was taken out, the first one sent is that of o-1. Its payload arrives as it
    // was queued.
    const Json first = pushes.first().json()["operations"][0];
    EXPECT_EQ(first["type"], "order.created");
    EXPECT_EQ(first["payload"], orderPayload(u"o-1"_s));

    rig.server.clearRequests();
    // Exactly the delay after a first refusal, so the operation held back is due again and travels
    // alone.
    rig.clock.advanceSeconds(2);
    EXPECT_EQ(rig.sync(), SyncOutcome::finished());
    pushes = rig.server.requestsTo("POST", u"/sync/push"_s);
    ASSERT_EQ(pushes.size(), 1);
    EXPECT_EQ(pushedUuids(pushes.first()), QStringList{later});
    for (const OutboxData &row : rig.allOperations())
        EXPECT_EQ(row.status, u"applied"_s) << row.operationUuid.toStdString();
}

TEST(SyncWorker, EachVerdictIsRecordedAndAcceptedOperationsReconcileLocalRows)
{
    SyncRig rig;
    rig.insertOrder(u"o-applied"_s);
    rig.insertOrder(u"o-duplicate"_s);
    // The session and the business day carry no client UUID here. They are found through the
    // verdict's subject_id, 31 and 41, which equals their id.
    await(rig.db->insert(rig.db->sessions(), [] {
        SessionsCompanion s;
        s.id = qint64(31);
        s.status = u"open"_s;
        return s;
    }()));
    await(rig.db->insert(rig.db->businessDays(), [] {
        BusinessDaysCompanion d;
        d.id = qint64(41);
        d.date = u"2026-03-14"_s;
        return d;
    }()));
    const QString applied = rig.enqueue(u"order.created"_s, orderPayload(u"o-applied"_s));
    const QString duplicate = rig.enqueue(u"order.created"_s, orderPayload(u"o-duplicate"_s));
    const QString session = rig.enqueue(u"session.closed"_s, Json{{"client_uuid", "s-31"}});
    const QString day = rig.enqueue(u"day.closed"_s, Json{{"client_uuid", "d-41"}});
    // Names an order whose creation is accepted in the same push. The order must still end as
    // synced, although this payment is refused and waits.
    const QString failedBare = rig.enqueue(u"order.paid"_s, Json{{"client_uuid", "o-applied"}});
    const QString failedWithError = rig.enqueue(u"order.paid"_s, Json{{"client_uuid", "o-x"}});
    const QString missing = rig.enqueue(u"order.paid"_s, Json{{"client_uuid", "o-y"}});
    const QString odd = rig.enqueue(u"order.paid"_s, Json{{"client_uuid", "o-z"}});

    // Returning nullopt leaves the answer to the fake server, which accepts the operation and
    // gives the order number 1. The other branches cover a repeat, acceptance by subject, refusal
    // with and without a reason, and answers the worker cannot use.
    rig.server.pushScript = [&](const Json &operation) -> std::optional<Json> {
        const QString uuid = fromStd(operation["uuid"].get<std::string>());
        const std::string u = toStd(uuid);
        if (uuid == duplicate)
            return Json{{"uuid", u}, {"status", "duplicate"}, {"subject_id", 9001}, {"number", 77}};
        if (uuid == session)
            return Json{{"uuid", u}, {"status", "applied"}, {"subject_id", 31}};
        if (uuid == day)
            return Json{{"uuid", u}, {"status", "applied"}, {"subject_id", 41}};
        if (uuid == failedBare)
            return Json{{"uuid", u}, {"status", "failed"}};
        if (uuid == failedWithError)
            return Json{{"uuid", u}, {"status", "failed"}, {"error", "Commande inconnue"}};
        // A null in place of a result ends like the unknown status further down: the operation
        // counts one refusal, with the text for an unexpected answer, and is tried again.
        if (uuid == missing)
            return Json(nullptr);
        if (uuid == odd)
            return Json{{"uuid", u}, {"status", "queued"}};
        return std::nullopt;
    };
    EXPECT_EQ(rig.sync(), SyncOutcome::finished());

    struct Expected
    {
        QString uuid;
        QString status;
        qint64 attempts;
        std::optional<QString> error;
    };
    // A duplicate counts as accepted, since the server already has the operation. A refusal
    // without a reason gets a general text, so lastError is filled for the four refused ones.
    const std::vector<Expected> expected = {
        {applied, u"applied"_s, 0, std::nullopt},
        {duplicate, u"applied"_s, 0, std::nullopt},
        {session, u"applied"_s, 0, std::nullopt},
        {day, u"applied"_s, 0, std::nullopt},
        {failedBare, u"pending"_s, 1, u"Échec serveur."_s},
        {failedWithError, u"pending"_s, 1, u"Commande inconnue"_s},
        {missing, u"pending"_s, 1, u"Réponse serveur inattendue."_s},
        {odd, u"pending"_s, 1, u"Réponse serveur inattendue."_s},
    };
    for (const Expected &e : expected) {
        const auto row = rig.operation(e.uuid);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->status, e.status) << e.uuid.toStdString();
        EXPECT_EQ(row->attempts, e.attempts) << e.uuid.toStdString();
        EXPECT_EQ(row->lastError, e.error) << e.uuid.toStdString();
        // Operations accepted at the first try have no retry time; one is written when a refusal
        // is recorded.
        EXPECT_EQ(row->nextAttemptAt.has_value(), e.attempts > 0) << e.uuid.toStdString();
    }

    const auto order = [&](const QString &uuid) {
        return orderHeld(*rig.db, uuid);
    };
    const Order appliedOrder = order(u"o-applied"_s);
    EXPECT_TRUE(appliedOrder.synced);
    EXPECT_TRUE(appliedOrder.serverId.has_value());
    EXPECT_EQ(appliedOrder.serverNumber, std::optional<qint64>(1));
    const Order duplicateOrder = order(u"o-duplicate"_s);
    EXPECT_TRUE(duplicateOrder.synced);
    EXPECT_EQ(duplicateOrder.serverId, std::optional<qint64>(9001));
    EXPECT_EQ(duplicateOrder.serverNumber, std::optional<qint64>(77));
    // Acceptance fills in the server's id and number but leaves the amount of the sale alone.
    EXPECT_EQ(duplicateOrder.totalCents, 1500);
    EXPECT_EQ(await(rig.db->select(rig.db->sessions()).getSingle()).status, u"closed"_s);
    EXPECT_EQ(await(rig.db->select(rig.db->businessDays()).getSingle()).status, u"closed"_s);

    // The failed ones wait for their retry time, then go again; the accepted ones never do.
    rig.server.clearRequests();
    // Back to the fake server's own answers, so that the retries can be accepted.
    rig.server.pushScript = nullptr;
    // The clock has not moved since the refusals, so nothing is due and no push request is made.
    rig.sync();
    EXPECT_TRUE(rig.server.requestsTo("POST", u"/sync/push"_s).isEmpty());
    rig.clock.advanceSeconds(2);
    rig.sync();
    const auto retry = rig.server.requestsTo("POST", u"/sync/push"_s);
    ASSERT_EQ(retry.size(), 1);
    // The retried operations keep the order in which they were created; their refusal does not
    // reorder them.
    EXPECT_EQ(pushedUuids(retry.first()), (QStringList{failedBare, failedWithError, missing, odd}));
}

TEST(SyncWorker, AResultThatIsNotAnObjectMarksNothing)
{
    SyncRig rig;
    const QString a = rig.enqueue(u"order.created"_s, orderPayload(u"o-1"_s));
    const QString b = rig.enqueue(u"order.created"_s, orderPayload(u"o-2"_s));
    Json results = Json::array();
    results.push_back(Json{{"uuid", toStd(a)}, {"status", "applied"}});
    // The number 5 spoils the whole answer. Even the first result, a well-formed acceptance, is
    // not recorded, so the entire list has to be checked before the first row is changed.
    results.push_back(5);
    rig.server.overrideRoute("POST", u"/sync/push"_s, FakeReply::json(Json{{"results", results}}));
    const SyncOutcome outcome = rig.sync();
    EXPECT_FALSE(outcome.ok());
    EXPECT_FALSE(outcome.unauthorized());
    EXPECT_TRUE(outcome.message().has_value());
    // Both operations stay due at once and lose none of their tries, so the next cycle can send
    // them again.
    for (const QString &uuid : {a, b}) {
        EXPECT_EQ(rig.operation(uuid)->status, u"pending"_s);
        EXPECT_EQ(rig.operation(uuid)->attempts, 0);
    }
}

TEST(SyncWorker, FailuresBeforeThePullEndTheCycle)
{
    struct Case
    {
        const char *name;
        QString route;
        FakeReply reply;
        bool unauthorized;
    };
    // Only a 401 makes the outcome unauthorized, and it then carries no message. The server error,
    // the dropped connection and the body that is not JSON do carry one.
    const std::vector<Case> cases = {
        {"heartbeat refused", u"/heartbeat"_s, FakeReply::withStatus(401), true},
        {"push refused", u"/sync/push"_s, FakeReply::withStatus(401), true},
        {"heartbeat 500", u"/heartbeat"_s, FakeReply::withStatus(500), false},
        {"push dropped", u"/sync/push"_s, FakeReply::drop(), false},
        {"heartbeat not json", u"/heartbeat"_s, FakeReply::raw("<html>"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SyncRig rig;
        const QString uuid = rig.enqueue(u"order.created"_s, orderPayload(u"o-1"_s));
        rig.server.overrideRoute("POST", c.route, c.reply);
        const SyncOutcome outcome = rig.sync();
        EXPECT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.unauthorized(), c.unauthorized);
        EXPECT_EQ(outcome.message().has_value(), !c.unauthorized);
        EXPECT_EQ(rig.operation(uuid)->status, u"pending"_s);
        // A request that fails as a whole is no verdict on the operation, so it must not count as
        // a refusal: eight of those would end the operation for good.
        EXPECT_EQ(rig.operation(uuid)->attempts, 0);
        if (c.route == u"/heartbeat"_s) {
            // The heartbeat comes first in a cycle, so when it fails the push is not tried.
            EXPECT_EQ(rig.server.requests().size(), 1); // nothing after the refused heartbeat
        }
        // The purge did not run either.
        EXPECT_FALSE(await(rig.store->read(u"last_purge_at"_s)).has_value());
    }
}

namespace {
// Qt takes the message handler as a plain function pointer, which cannot capture anything, so the
// lines are gathered in a global.
QStringList g_syncLog;
// Keeps the cycle messages of the sync category and drops the others without printing them, for as
// long as it is installed.
void collectSyncLog(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (context.category && QByteArray(context.category) == "zanto.sync" && message.startsWith(u"sync cycle"_s))
        g_syncLog << message;
}
} // namespace

TEST(SyncWorker, ALastingOutageIsLoggedOnceAndThenItsEnd)
{
    SyncRig rig;
    // The list outlives a test, so lines left by an earlier run in the same process would upset
    // the count.
    g_syncLog.clear();
    const auto previous = qInstallMessageHandler(collectSyncLog);
    rig.server.overrideRoute("POST", u"/heartbeat"_s, FakeReply::drop());
    for (int cycle = 0; cycle < 5; ++cycle)
        EXPECT_FALSE(rig.sync().ok());
    // Another reason is news; the same one again is not.
    rig.server.overrideRoute("POST", u"/heartbeat"_s, FakeReply::withStatus(503));
    // The reason changes from a dropped connection to status 503, which gives a second line; the
    // repeat after it gives none.
    EXPECT_FALSE(rig.sync().ok());
    EXPECT_FALSE(rig.sync().ok());
    rig.server.clearOverrides();
    EXPECT_TRUE(rig.sync().ok());
    EXPECT_TRUE(rig.sync().ok());
    // Restored before the assertions, because a failing ASSERT leaves the function and would leave
    // the handler in place for later tests.
    qInstallMessageHandler(previous);

    // Nine cycles give three lines: the first drop, the first 503 and the first success. The
    // second success adds nothing.
    ASSERT_EQ(g_syncLog.size(), 3) << g_syncLog.join(u'\n').toStdString();
    EXPECT_TRUE(g_syncLog[0].startsWith(u"sync cycle ended early: POST /heartbeat failed"_s)) << g_syncLog[0].toStdString();
    EXPECT_TRUE(g_syncLog[1].contains(u"503"_s)) << g_syncLog[1].toStdString();
    // The count runs across both reasons: five dropped cycles and two with status 503 make 7.
    EXPECT_EQ(g_syncLog[2], u"sync cycles get through again after 7 ended early"_s);
}

TEST(SyncWorker, RevocationSignsOutOnlyTheSignedInMember)
{
    struct Case
    {
        const char *name;
        std::optional<Json> staff;
        Json staffSession;
        // When set, the value the revocation callback must receive. An empty object means that the
        // member was signed out but no usable device was named.
        std::optional<Json> device; // none: no revocation
    };
    const Json device = {{"name", "Caisse 2"}, {"uuid", "dev-2"}};
    // A revocation without a staff_id is taken to mean the member signed in. With one, it has to
    // be the same integer: 8 or the text "7" signs nobody out. A device that is not an object
    // becomes an empty object, and without a usable signed-in id nothing happens.
    const std::vector<Case> cases = {
        {"revoked by id", Json{{"id", 7}}, {{"status", "revoked"}, {"staff_id", 7}, {"device", device}}, device},
        {"revoked without id", Json{{"id", 7}}, {{"status", "revoked"}}, Json::object()},
        {"device not an object", Json{{"id", 7}}, {{"status", "revoked"}, {"device", "Caisse 2"}}, Json::object()},
        {"another member", Json{{"id", 7}}, {{"status", "revoked"}, {"staff_id", 8}, {"device", device}}, std::nullopt},
        {"id as text", Json{{"id", 7}}, {{"status", "revoked"}, {"staff_id", "7"}}, std::nullopt},
        {"still active", Json{{"id", 7}}, {{"status", "active"}, {"staff_id", 7}}, std::nullopt},
        {"nobody signed in", std::nullopt, {{"status", "revoked"}}, std::nullopt},
        {"signed-in id not an integer", Json{{"id", "7"}}, {{"status", "revoked"}}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SyncRig rig;
        // An open session of member 7, so that a revocation has something to close. Without a
        // revocation it queues nothing, which is why the other cases expect no push.
        SessionsCompanion open;
        open.id = qint64(3);
        open.clientUuid = u"sess-7"_s;
        open.waiterId = qint64(7);
        await(rig.db->insert(rig.db->sessions(), open));
        if (c.staff)
            await(rig.settings->setStaff(*c.staff));
        await(rig.settings->setStaffToken(u"staff-token-7"_s));
        rig.server.staffSession = c.staffSession;

        EXPECT_EQ(rig.sync(), SyncOutcome::finished());
        const auto pushes = rig.server.requestsTo("POST", u"/sync/push"_s);
        if (c.device) {
            // Stops here when the callback did not run, as front() on an empty list is undefined.
            ASSERT_EQ(rig.revocations.size(), 1u);
            EXPECT_EQ(rig.revocations.front(), *c.device);
            EXPECT_FALSE(await(rig.settings->staff()).has_value());
            EXPECT_FALSE(await(rig.settings->staffToken()).has_value());
            // The closing is queued and pushed in the same cycle, with no report printed.
            ASSERT_EQ(pushes.size(), 1);
            // The session is closed by the heartbeat's answer, and the push comes after the
            // heartbeat. So the closing reaches the server at once and does not wait for the next
            // cycle.
            const Json operation = pushes.first().json()["operations"][0];
            EXPECT_EQ(operation["type"], "session.closed");
            EXPECT_EQ(operation["payload"]["client_uuid"], "sess-7");
            EXPECT_EQ(operation["payload"]["waiter_id"], 7);
            EXPECT_EQ(operation["payload"]["print_report"], false);
        } else {
            // The staff token must survive too: a revocation aimed at someone else does not
            // disturb whoever is at the till.
            EXPECT_TRUE(rig.revocations.empty());
            EXPECT_TRUE(pushes.isEmpty());
            EXPECT_EQ(await(rig.settings->staffToken()), std::optional<QString>(u"staff-token-7"_s));
        }
    }
}

TEST(SyncWorker, HeartbeatDisplaySwitchesAndPendingTicketModeAreApplied)
{
    SyncRig rig;
    await(rig.settings->saveTerminalConfig(
        Json{{"currency", "EUR"}, {"settings", {{"show_hold_order", true}, {"receipt_header", "Bienvenue"}}}}));
    // The first switch is a boolean and replaces the stored true. The second is the text "yes",
    // which is not taken over, so its key is missing from the settings expected below. The receipt
    // header, which the heartbeat does not mention, stays.
    rig.server.zantoActions = Json{{"show_hold_order", false}, {"show_send_to_kitchen", "yes"}};
    await(rig.settings->setPendingTicketNumberMode(u"local"_s));

    // The ticket numbering flush may fail: the cycle goes on and the choice waits.
    rig.server.overrideRoute("PUT", u"/settings"_s, FakeReply::withStatus(503));
    // A failed flush does not show in the outcome; the pending choice, still stored, is the sign
    // that it has to be sent again.
    EXPECT_EQ(rig.sync(), SyncOutcome::finished());
    EXPECT_EQ(await(rig.settings->pendingTicketNumberMode()), std::optional<QString>(u"local"_s));
    // The cycle's catalogue step also stores the server's clock; the switches are the heartbeat's.
    const Json config = await(rig.settings->terminalConfig());
    EXPECT_EQ(config["currency"], "EUR");
    EXPECT_EQ(config["settings"], (Json{{"show_hold_order", false}, {"receipt_header", "Bienvenue"}}));

    rig.server.clearOverrides();
    EXPECT_EQ(rig.sync(), SyncOutcome::finished());
    // Once the server has taken the mode, it moves from pending to the stored setting. Clearing it
    // without that success would lose the choice made at the till.
    EXPECT_EQ(rig.server.ticketNumberMode, u"local"_s);
    EXPECT_FALSE(await(rig.settings->pendingTicketNumberMode()).has_value());
    EXPECT_EQ(await(rig.store->read(u"ticket_number_mode"_s)), std::optional<QString>(u"local"_s));
}

TEST(SyncWorker, PurgeRemovesOnlyOldAcceptedRowsAtMostEverySixHours)
{
    SyncRig rig;
    const QDateTime start = rig.clock.nowUtc();
    // Writes the row directly, since enqueue would give it the present time and pending status.
    // The age counts back from the clock at the moment of the call, so a row added after the clock
    // has moved is measured from the later time.
    const auto outboxRow = [&](const QString &uuid, const QString &status, qint64 ageDays) {
        OutboxCompanion row;
        row.operationUuid = uuid;
        row.type = u"order.created"_s;
        row.payloadJson = u"{}"_s;
        row.status = status;
        row.createdAt = rig.clock.nowUtc().addDays(-ageDays);
        row.nextAttemptAt = rig.clock.nowUtc().addDays(1); // never due in this test
        await(rig.db->insert(rig.db->outbox(), row));
    };
    const auto printRow = [&](const QString &status, qint64 ageDays) {
        PrintOutboxCompanion row;
        row.type = u"receipt"_s;
        row.payloadJson = u"{}"_s;
        row.status = status;
        row.createdAt = rig.clock.nowUtc().addDays(-ageDays);
        await(rig.db->insert(rig.db->printOutbox(), row));
    };
    // Names the outbox rows left and counts the print jobs, in one text. The names are sorted, so
    // the result does not depend on the order of the rows.
    const auto remaining = [&]() -> QString {
        QStringList uuids;
        for (const OutboxData &row : rig.allOperations())
            uuids.append(row.operationUuid);
        uuids.sort();
        const auto jobs = await(rig.db->select(rig.db->printOutbox()).get());
        return uuids.join(u',') + u" / "_s + QString::number(jobs.size());
    };
    // The ages of 8 and 6 days lie on either side of the limit. The failed and pending rows are
    // far older, so age alone would have removed them.
    outboxRow(u"a-old"_s, u"applied"_s, 8);
    outboxRow(u"a-new"_s, u"applied"_s, 6);
    outboxRow(u"f-old"_s, u"failed"_s, 30);
    outboxRow(u"p-old"_s, u"pending"_s, 30);
    printRow(u"done"_s, 8);
    printRow(u"done"_s, 1);
    printRow(u"failed"_s, 30);
    printRow(u"pending"_s, 30);

    rig.sync();
    // Of the four print jobs, the one done 8 days ago is gone; the recent one, the failed one and
    // the pending one make 3.
    EXPECT_EQ(remaining(), u"a-new,f-old,p-old / 3"_s);
    EXPECT_EQ(await(rig.store->read(u"last_purge_at"_s)), std::optional<QString>(start.toString(Qt::ISODate)));

    outboxRow(u"b-old"_s, u"applied"_s, 9);
    // One second short of six hours since the last purge, so b-old stays although it is old
    // enough.
    rig.clock.advanceSeconds(6 * 3600 - 1);
    rig.sync();
    EXPECT_EQ(remaining(), u"a-new,b-old,f-old,p-old / 3"_s);
    // At exactly six hours the purge may run again. The a-new row is then six and a quarter days
    // old and still stays.
    rig.clock.advanceSeconds(1);
    rig.sync();
    EXPECT_EQ(remaining(), u"a-new,f-old,p-old / 3"_s);

    // A stored time that does not parse lets the purge run; one in the future holds it back
    // until six hours after that time.
    struct Case
    {
        QString stored;
        qint64 advance;
        bool purged;
    };
    // The last two store a time one hour ahead. After 6 hours only 5 have passed since it, so
    // nothing is purged; after 7 hours it is exactly 6, and the purge runs.
    const std::vector<Case> cases = {
        {u"not a time"_s, 0, true},
        {rig.clock.nowUtc().addSecs(3600).toString(Qt::ISODate), 6 * 3600, false},
        {rig.clock.nowUtc().addSecs(3600).toString(Qt::ISODate), 7 * 3600, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        const QDateTime before = rig.clock.nowUtc();
        await(rig.store->write(u"last_purge_at"_s, c.stored));
        rig.clock.advanceSeconds(c.advance);
        outboxRow(u"c-old"_s, u"applied"_s, 10);
        rig.sync();
        EXPECT_EQ(rig.operation(u"c-old"_s).has_value(), !c.purged);
        // In the case that keeps the row it would still be there, and the next case inserts the
        // same UUID.
        executeSql(*rig.db, u"DELETE FROM outbox WHERE operation_uuid = 'c-old'"_s);
        // The stored times were worked out before the loop, from the clock as it stood then.
        // Without this step the time meant to lie one hour ahead would already be past in a later
        // case.
        rig.clock.set(before);
    }
}

// 500 sales queued while the back office fails at random, then recovers: each operation reaches
// it exactly once, in creation order for each order, and the queue ends empty of pending work.
TEST(SyncWorker, FaultyBackOfficeLosesNothingAndAcceptsEachOperationOnce)
{
    // Short limits, so that waiting on a connection or reply that does not come costs little over
    // the 40 faulty cycles.
    ZantoApiTimeouts timeouts;
    timeouts.connect = std::chrono::milliseconds(ioWait(500));
    timeouts.receive = std::chrono::milliseconds(ioWait(150));
    SyncRig rig(timeouts);

    QHash<QString, QStringList> perOrder; // client uuid -> operation uuids in creation order
    for (int i = 0; i < 500; ++i) {
        const QString order = u"sale-%1"_s.arg(i, 3, 10, QLatin1Char('0'));
        rig.insertOrder(order);
        perOrder[order].append(rig.enqueue(u"order.created"_s, orderPayload(order)));
        // Sales with an even number also get a payment, 250 of the 500, which makes the 750
        // operations expected. In those orders the creation has to reach the server before the
        // payment.
        if (i % 2 == 0)
            perOrder[order].append(rig.enqueue(u"order.paid"_s, Json{{"client_uuid", toStd(order)}}));
    }
    const int total = 750;

    rig.server.failAtRandom(20260314, 0.45);
    int failures = 0;
    // The clock stands still through the whole test. An operation counted as refused would get a
    // retry time that never comes, so failed cycles have to leave theirs due for the cleanup below
    // to finish.
    for (int cycle = 0; cycle < 40; ++cycle) {
        if (!rig.sync().ok())
            ++failures;
    }
    // Without a fault served and a cycle ended early, the checks that follow would say nothing
    // about recovery.
    EXPECT_GT(rig.server.faultsServed(), 0);
    EXPECT_GT(failures, 0);

    rig.server.stopFailing();
    // 750 operations at 50 a push need 15 cycles; two more are allowed. From here on each cycle
    // must finish.
    for (int cycle = 0; cycle < total / SyncWorker::pushBatchLimit + 2; ++cycle)
        ASSERT_EQ(rig.sync(), SyncOutcome::finished());

    const Json &accepted = rig.server.pushedOperations();
    ASSERT_EQ(accepted.size(), std::size_t(total));
    QSet<QString> seen;
    QHash<QString, QStringList> acceptedPerOrder;
    for (const Json &operation : accepted) {
        const QString uuid = fromStd(operation["uuid"].get<std::string>());
        EXPECT_FALSE(seen.contains(uuid)) << "accepted twice: " << uuid.toStdString();
        seen.insert(uuid);
        acceptedPerOrder[fromStd(operation["payload"]["client_uuid"].get<std::string>())].append(uuid);
    }
    // Comparing the lists order by order checks the sequence within an order. It also shows that
    // no operation turned up under another order.
    EXPECT_EQ(acceptedPerOrder, perOrder);
    for (const OutboxData &row : rig.allOperations())
        ASSERT_EQ(row.status, u"applied"_s) << row.operationUuid.toStdString();
    // Acceptance has to reach the local rows too: an order left unsynced would mean that a verdict
    // was not recorded here.
    const auto unsynced = await(rig.db->select(rig.db->orders()).where(rig.db->orders().synced == false).count());
    EXPECT_EQ(unsynced, 0);
}

TEST(SyncWorker, SalesMadeAfterAServerResetSurviveItAndArePushed)
{
    SyncRig rig;
    rig.insertOrder(u"before"_s);
    const QString lost = rig.enqueue(u"order.created"_s, orderPayload(u"before"_s));
    // The back office resets here; the terminal only learns of it at its next heartbeat.
    rig.server.ordersResetAt = toStd(rig.clock.nowUtc().toString(Qt::ISODate));
    rig.clock.advanceSeconds(1);
    rig.insertOrder(u"after"_s);
    const QString kept = rig.enqueue(u"order.created"_s, orderPayload(u"after"_s));

    EXPECT_EQ(rig.sync(), SyncOutcome::finished());
    const auto pushes = rig.server.requestsTo("POST", u"/sync/push"_s);
    ASSERT_EQ(pushes.size(), 1);
    // The heartbeat's answer is dealt with before the push, so the sale from before the reset is
    // already gone from the queue and is not sent.
    EXPECT_EQ(pushedUuids(pushes.first()), QStringList{kept});
    EXPECT_FALSE(rig.operation(lost));
    const auto orders = await(rig.db->select(rig.db->orders()).get());
    // The reset removes the order row as well as its queued operation, and leaves the later sale
    // with both.
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].clientUuid, u"after"_s);
}

// After an offline spell the queue holds more than one push; the pull of the same cycle must not
// put back the server's older view of an order whose own change is still queued here: a paid
// order shown unpaid again would be settled, and charged, a second time.
TEST(SyncWorker, APullKeepsTheLocalStateOfAnOrderWhoseChangeIsStillQueued)
{
    SyncRig rig;
    const auto order = [](qint64 cents) {
        OrderInput input;
        CartLine line;
        line.menuItemId = 4;
        line.name = u"Couscous"_s;
        line.unitPriceCents = cents;
        input.items.push_back(line);
        input.preparationPrintMode = u"local"_s;
        return input;
    };
    const QString held = await(rig.orders->createOrder(order(9000)));
    // The first cycle gives the order its server id, which the server's answer further down needs
    // to describe the same order.
    ASSERT_EQ(rig.sync(), SyncOutcome::finished());
    // Reads the row again at each call, since the point of the test is how it changes from one
    // cycle to the next.
    const auto local = [&] {
        return orderHeld(*rig.db, held);
    };
    const qint64 serverId = *local().serverId;

    // Fills one whole batch with newer sales, so the payment queued after them does not fit in the
    // next push.
    for (int i = 0; i < SyncWorker::pushBatchLimit; ++i)
        (void)await(rig.orders->createOrder(order(1000 + i)));
    OrderPayment payment;
    payment.paymentMethod = u"card"_s;
    payment.cardCents = 9000;
    payment.receiptPrintMode = u"direct"_s;
    payment.preparationPrintMode = u"local"_s;
    ASSERT_EQ(await(rig.orders->payOrder(held, payment)), PayOrderResult::paid);

    // The back office still has the order unpaid: the payment is 51st in the queue.
    const auto serverView = [&](const char *paymentStatus) {
        return Json{{"server_time", "2026-03-14T12:30:00Z"},
                    {"orders", Json::array({Json{{"client_uuid", toStd(held)},
                                                 {"id", serverId},
                                                 {"number", 77},
                                                 {"status", "pending"},
                                                 {"payment_status", paymentStatus},
                                                 {"total", 90.0}}})}};
    };
    rig.server.pullAnswer = serverView("unpaid");
    // Pushes the 50 sales and then pulls, while the payment is still queued. This is the moment
    // when the server's unpaid status could overwrite the local one.
    ASSERT_EQ(rig.sync(), SyncOutcome::finished());
    Order kept = local();
    EXPECT_EQ(kept.paymentStatus, u"paid"_s);
    EXPECT_EQ(kept.paymentMethod, u"card"_s);
    // Not synced, because a change of this order is still waiting to go out, even though the pull
    // has just mentioned it.
    EXPECT_FALSE(kept.synced);
    EXPECT_EQ(kept.serverNumber, 77) << "the server's number is taken all the same";
    // What the rule protects: with the order still paid here, a second attempt to settle it is
    // turned away.
    EXPECT_EQ(await(rig.orders->payOrder(held, payment)), PayOrderResult::notOpen);

    // Once the payment is accepted, the server's view is the order's again.
    rig.server.pullAnswer = serverView("paid");
    // The push, now down to the payment, comes before the pull, so by then the server's answer may
    // count again and the order ends as synced.
    ASSERT_EQ(rig.sync(), SyncOutcome::finished());
    kept = local();
    EXPECT_EQ(kept.paymentStatus, u"paid"_s);
    EXPECT_TRUE(kept.synced);
    int payments = 0;
    for (const Json &operation : rig.server.pushedOperations())
        payments += operation["type"] == "order.paid" ? 1 : 0;
    // Counted over both pushes: the attempt that was turned away queued no second payment.
    EXPECT_EQ(payments, 1);
}

// The server's acceptance of a sale whose key entry is lost changed no order and was recorded as
// done: the order kept no server id and stayed unsynced. With the entries of two sales pointing at
// each other's rows, each took the other's number. Each now reaches its own order; an operation a
// hub relays for another till's order still names no order here and changes none.
TEST(SyncWorker, TheServersAcceptanceReachesTheSaleItNamesWhateverItsKeyEntry)
{
    struct Case
    {
        const char *label;
        std::function<void(const QString &path)> damage;
    };
    const Case cases[] = {
        {"a sale's key entry lost",
         [](const QString &path) {
             // Keeps the index entries of the other orders and drops that of o-b, whose row stays
             // in the table.
             keepIndexEntries(path, u"sqlite_autoindex_orders_1"_s, u"client_uuid <> 'o-b'"_s);
         }},
        {"two sales' key entries pointing at each other's rows",
         [](const QString &path) { swapIndexEntries(path, u"sqlite_autoindex_orders_1"_s, u"o-a"_s, u"o-b"_s); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        SyncRig rig;
        rig.insertOrder(u"o-a"_s);
        rig.insertOrder(u"o-b"_s);
        const QString a = rig.enqueue(u"order.created"_s, orderPayload(u"o-a"_s));
        const QString b = rig.enqueue(u"order.created"_s, orderPayload(u"o-b"_s));
        // Stands for an order this database does not hold. Its acceptance still has to be recorded
        // on the operation, or it would be pushed again.
        const QString relayed = rig.enqueue(u"order.created"_s, orderPayload(u"o-of-another-till"_s));
        // The damage comes after the rows and operations are written and before the sync, so the
        // verdicts are the first to meet it.
        c.damage(databasePath(rig.dir));
        rig.server.pushScript = [&](const Json &operation) -> std::optional<Json> {
            const QString uuid = fromStd(operation["uuid"].get<std::string>());
            // Ids 501, 502 and 503 give the numbers 1, 2 and 3. With different values for each, an
            // answer that landed on the wrong order would show below.
            const qint64 id = uuid == a ? 501 : uuid == b ? 502 : 503;
            return Json{{"uuid", toStd(uuid)}, {"status", "applied"}, {"subject_id", id}, {"number", id - 500}};
        };

        EXPECT_EQ(rig.sync(), SyncOutcome::finished());
        for (const QString &operation : {a, b, relayed})
            EXPECT_EQ(rig.operation(operation)->status, u"applied"_s);
        const Order orderA = orderHeld(*rig.db, u"o-a"_s);
        const Order orderB = orderHeld(*rig.db, u"o-b"_s);
        EXPECT_EQ(orderA.serverId, 501);
        EXPECT_EQ(orderA.serverNumber, 1);
        EXPECT_TRUE(orderA.synced);
        EXPECT_EQ(orderB.serverId, 502);
        EXPECT_EQ(orderB.serverNumber, 2);
        EXPECT_TRUE(orderB.synced);
        // The acceptance of a relayed sale must not create an order here either.
        EXPECT_FALSE(storedOrder(*rig.db, u"o-of-another-till"_s).has_value());
        rig.db->close();
        // The file has to be sound again after the cycle, so the lost or swapped entries are put
        // right along with the verdicts.
        EXPECT_EQ(integrityOf(databasePath(rig.dir)), QStringList{u"ok"_s});
    }
}

// A hub pushes the sales other tills relayed to it: none names an order here. Each verdict job used
// to stop at the first such key and look for it alone beside the writer, so a push of n relayed
// sales read the orders n times. Now a push looks once, whatever n. A relayed key holding a NUL
// reaches SQLite whole: it never stands for the order whose key it begins with.
TEST(SyncWorker, AHubsPushOfOtherTillsSalesLooksBesideTheWriterOnce)
{
    // With the terminal's own sale these make 2, 11 and 41 operations, each within one push of 50,
    // so a count that grows with the number of sales would show.
    for (const int relayed : {1, 10, 40}) {
        SCOPED_TRACE(relayed);
        SyncRig rig;
        rig.insertOrder(u"o-own"_s);
        const QString own = rig.enqueue(u"order.created"_s, orderPayload(u"o-own"_s));
        QStringList operations{own};
        for (int i = 0; i < relayed; ++i) {
            const QString order =
                i == 0 ? QString(u"o-own"_s + QChar(0) + u"tail"_s) : QString(u"o-other-"_s + QString::number(i));
            operations << rig.enqueue(u"order.created"_s, orderPayload(order));
        }
        rig.server.pushScript = [&](const Json &operation) -> std::optional<Json> {
            const QString uuid = fromStd(operation["uuid"].get<std::string>());
            // The relayed sales get id 900 and so number 400, far from the 501 of the local one.
            // If one of them were taken for o-own, the id checked below would give it away.
            const qint64 id = uuid == own ? 501 : 900;
            return Json{{"uuid", toStd(uuid)}, {"status", "applied"}, {"subject_id", id}, {"number", id - 500}};
        };
        // The counter is read through the class and not through the rig, so it may already hold
        // reads from earlier rounds. The difference is what counts.
        const int before = RowsByKey::keyReadsBeside();

        EXPECT_EQ(rig.sync(), SyncOutcome::finished());
        EXPECT_EQ(RowsByKey::keyReadsBeside() - before, 1);
        for (const QString &operation : operations)
            EXPECT_EQ(rig.operation(operation)->status, u"applied"_s);
        const Order order = orderHeld(*rig.db, u"o-own"_s);
        EXPECT_EQ(order.serverId, 501) << "the relayed sale whose key begins with this one's changed nothing";
        // Still the one local order: the relayed sales were accepted without adding rows.
        EXPECT_EQ(await(rig.db->select(rig.db->orders()).count()), 1);
    }
}
