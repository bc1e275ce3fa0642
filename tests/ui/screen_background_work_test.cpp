/*
 * Runs the background work that a screen owns: a sync step that posts a heartbeat, reports its
 * result through a callback and signals, and leaves printing to follow behind it. Fixture,
 * container and tests share one database and one fake back office, so an effect caused through the
 * services can be read back directly. Replies are overridden before a step starts, because the
 * outcome decides which signals fire. Most steps are awaited directly; the timer is used just
 * where the schedule itself is tested.
 */
#include "core/task_tracker.h"
#include "session/terminal_config_controller.h"
#include "data/local/settings_repository.h"
#include "data/p2p/p2p_sync_service.h"
#include "support/wait_until.h"
#include "support/await.h"
#include "support/database_helpers.h"
#include "support/shell_fixture.h"
#include "ui/screen_background_work.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The container is made by a member initializer, which runs once the ShellFixture base is
// complete. Tests can still change the back office's replies afterwards, as long as they do so
// before their first step.
struct WorkFixture : ShellFixture
{
    ServiceContainer &services = makeServices();

    qint64 heartbeats() const { return backOffice.requestsTo("POST", u"/heartbeat"_s).size(); }
    // Queues one receipt in the state a flush looks for. printJob() reads it back with
    // getSingle(), so the two helpers are meant for one job per test.
    void queuePrintJob()
    {
        PrintOutboxCompanion job;
        job.type = u"receipt"_s;
        job.payloadJson = u"{}"_s;
        job.status = u"pending"_s;
        job.createdAt = QDateTime::currentDateTimeUtc();
        await(database.insert(database.printOutbox(), job));
    }
    PrintOutboxData printJob()
    {
        return await(database.select(database.printOutbox()).getSingle());
    }
};

} // namespace

TEST(ScreenBackgroundWork, TheProductionIntervalIsTwentySeconds)
{
    WorkFixture f;
    ScreenBackgroundWork work(f.services, u"orders"_s);
    EXPECT_EQ(work.interval(), std::chrono::milliseconds(20000));
}

TEST(ScreenBackgroundWork, AGoodCycleFlushesPrintsAndReloadsTheConfiguration)
{
    WorkFixture f;
    f.queuePrintJob();
    // A new controller's state is empty until it loads, so finding EUR right after the step shows
    // that the load finished within the cycle.
    await(f.services.settings().saveTerminalConfig(Json{{"currency", "EUR"}}));
    ScreenBackgroundWork work(f.services, u"orders"_s);
    std::vector<bool> after;
    // Recording the outcome as a bool lets one vector show both how often the callback ran and
    // with what result.
    work.setAfterSync([&after](SyncOutcome outcome) -> QCoro::Task<> {
        after.push_back(outcome.ok());
        co_return;
    });
    QSignalSpy refused(&work, &ScreenBackgroundWork::terminalRefused);
    QSignalSpy synced(&work, &ScreenBackgroundWork::synced);

    const SyncOutcome outcome = await(work.syncStep());
    EXPECT_TRUE(outcome.ok());
    EXPECT_EQ(f.heartbeats(), 1);
    EXPECT_EQ(f.services.terminalConfig().state().value("currency", ""), "EUR");
    EXPECT_EQ(after, std::vector<bool>{true});
    EXPECT_EQ(synced.size(), 1);
    EXPECT_TRUE(refused.isEmpty());
    EXPECT_TRUE(work.online());
    // The flush is not awaited by the step; it runs right after, counted among the container's work.
    EXPECT_FALSE(f.services.tasks().isIdle());
    // Either a counted attempt or a status other than pending shows that the flush reached the
    // job, so the test doesn't depend on how the printing itself ended.
    EXPECT_TRUE(waitUntil([&] { return f.printJob().attempts > 0 || f.printJob().status != u"pending"_s; }));
}

TEST(ScreenBackgroundWork, ARefusedTerminalOnlyAsksForTheRevokedScreen)
{
    WorkFixture f;
    f.queuePrintJob();
    // With 401 on every route the outcome is unauthorized(), not merely a failed sync, and the
    // step takes the refusal path.
    f.backOffice.overrideAll(FakeReply::withStatus(401, Json{{"message", "revoked"}}));
    ScreenBackgroundWork work(f.services, u"orders"_s);
    bool afterRan = false;
    work.setAfterSync([&afterRan](SyncOutcome) -> QCoro::Task<> {
        afterRan = true;
        co_return;
    });
    QSignalSpy refused(&work, &ScreenBackgroundWork::terminalRefused);
    QSignalSpy synced(&work, &ScreenBackgroundWork::synced);

    EXPECT_TRUE(await(work.syncStep()).unauthorized());
    EXPECT_EQ(refused.size(), 1);
    EXPECT_TRUE(synced.isEmpty());
    EXPECT_FALSE(afterRan);
    // Draining the background work first gives a stray flush time to show itself. Checked at once,
    // zero attempts could just mean that it had not run yet.
    ASSERT_TRUE(waitForBackgroundWork(f.services));
    EXPECT_EQ(f.printJob().attempts, 0) << "no flush after a refused cycle";
}

TEST(ScreenBackgroundWork, ACycleThatMissedTheServerRelaysAndGoesOffline)
{
    WorkFixture f;
    // A 503 counts as a miss, not a refusal: the callback still runs and synced still fires, both
    // carrying false, whereas a 401 silences both.
    f.backOffice.overrideAll(FakeReply::withStatus(503));
    ScreenBackgroundWork work(f.services, u"sales"_s);
    std::vector<bool> after;
    work.setAfterSync([&after](SyncOutcome outcome) -> QCoro::Task<> {
        after.push_back(outcome.ok());
        co_return;
    });
    QSignalSpy synced(&work, &ScreenBackgroundWork::synced);
    EXPECT_FALSE(await(work.syncStep()).ok());
    EXPECT_FALSE(work.online());
    EXPECT_EQ(after, std::vector<bool>{false});
    ASSERT_EQ(synced.size(), 1);
    EXPECT_FALSE(synced.front().front().toBool());
}

TEST(ScreenBackgroundWork, TheTimerRunsASyncStepEveryIntervalUntilClosed)
{
    WorkFixture f;
    ScreenBackgroundWork work(f.services, u"orders"_s);
    work.setInterval(std::chrono::milliseconds(40));
    QSignalSpy ticked(&work, &ScreenBackgroundWork::ticked);
    work.startTimer();
    ASSERT_TRUE(waitUntil([&] { return f.heartbeats() >= 2; }));
    EXPECT_GE(ticked.size(), 2);
    work.close();
    EXPECT_FALSE(work.isTimerActive());
    // The cycle in flight ends; after it nothing is due any more.
    ASSERT_TRUE(waitForBackgroundWork(f.services));
    const qint64 seen = f.heartbeats();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.heartbeats(), seen);
    work.startTimer();
    EXPECT_FALSE(work.isTimerActive()) << "a closed work never starts again";
}

TEST(ScreenBackgroundWork, ThePeerServiceRunsWhileEitherScreenHasItStarted)
{
    WorkFixture f;
    P2PSyncService &peers = f.services.p2pSyncService();
    // Held by pointer so that one screen can be destroyed while the other lives. Destruction has
    // to give back the start that the object took, just as close() does.
    auto orders = std::make_unique<ScreenBackgroundWork>(f.services, u"orders"_s);
    auto sales = std::make_unique<ScreenBackgroundWork>(f.services, u"sales"_s);
    await(orders->startPeerService());
    await(sales->startPeerService());
    EXPECT_EQ(peers.startCount(), 2);
    sales.reset();
    ASSERT_TRUE(waitUntil([&] { return peers.startCount() == 1; }));
    // The repeated close() must not give back a second start: after sales is gone the count is 1,
    // and it has to settle at 0.
    orders->close();
    orders->close();
    ASSERT_TRUE(waitUntil([&] { return peers.startCount() == 0; }));
}

TEST(ScreenBackgroundWork, ClosedWhileACycleRunsNothingIsSignalled)
{
    WorkFixture f;
    // The 150 ms delay keeps the heartbeat unanswered while close() is called below.
    f.backOffice.overrideRoute("POST", u"/heartbeat"_s, FakeReply::withStatus(401).delayedBy(150));
    ScreenBackgroundWork work(f.services, u"orders"_s);
    QSignalSpy refused(&work, &ScreenBackgroundWork::terminalRefused);
    auto step = work.syncStep();
    work.close();
    // The step still runs to its end and returns its real outcome; closing suppresses the signal,
    // not the result.
    EXPECT_TRUE(await(std::move(step)).unauthorized());
    EXPECT_TRUE(refused.isEmpty());
}

TEST(ScreenBackgroundWork, RecordsTheScreenToResume)
{
    WorkFixture f;
    ScreenBackgroundWork work(f.services, u"sales"_s);
    work.recordResumeScreen();
    // The write is not awaited here, so the row is polled for. Its value is the screen name given
    // to the constructor.
    EXPECT_TRUE(waitUntil([&] {
            const auto rows = await(f.database.select(f.database.appStateEntries())
                                        .where(f.database.appStateEntries().key == u"resume_screen"_s)
                                        .get());
            return !rows.empty() && rows.front().value == u"sales"_s;
        }));
}
