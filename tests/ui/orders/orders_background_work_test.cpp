/*
 * Runs the background work of the orders screen against a fake back office, a test database and a
 * clock moved by hand. A test writes rows or a staff map through the fixture, awaits one step such
 * as sync or refreshSessionScope, and then reads the signals, the recorded requests and the stored
 * rows. The later tests use open, start and close instead, where the steps run together and
 * overlap with a sale or a timer. The order of writes and awaits matters throughout, because a
 * step works on what the database and the clock hold when it reads them.
 */
#include "session/staff_controller.h"
#include "data/local/order_list_answer.h"
#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "data/p2p/p2p_sync_service.h"
#include "data/sync/outbox_repository.h"
#include "support/wait_until.h"
#include "support/await.h"
#include "support/fake_clock.h"
#include "support/orders_fixture.h"
#include "support/shell_fixture.h"
#include "ui/orders/orders_background_work.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Outlives the container: work still in flight when a test ends reads the clock.
struct ClockHolder
{
    FakeClock clock;
};

// Bases are built in the order listed and destroyed in reverse, so the clock exists before
// ShellFixture and goes after it. The members follow the same rule: the container first, then the
// work that uses it, then the spy that listens to the work.
struct OrdersWorkFixture : ClockHolder, ShellFixture
{
    ServiceContainer &services = makeServices(withClock());
    OrdersBackgroundWork work{services};
    QSignalSpy reminders{&work, &OrdersBackgroundWork::reminderDue};

    // The container receives the address of the fixture's clock, so advancing that clock moves the
    // time the work reads, with no real waiting.
    ServiceContainer::Overrides withClock()
    {
        ServiceContainer::Overrides overrides;
        overrides.clock = &clock;
        return overrides;
    }
    // The defaults give an order that counts for the reminder, pending and unpaid. A test names a
    // status or a payment only to make an order that must be left out.
    void addOrder(const QString &uuid, const QString &status = u"pending"_s, const QString &payment = u"unpaid"_s)
    {
        OrdersCompanion order;
        order.clientUuid = uuid;
        order.status = status;
        order.paymentStatus = payment;
        order.createdAt = clock.nowUtc();
        await(database.insert(database.orders(), order));
    }
    // An empty openedAt stores an open session without a start time, a case the scope has to cope
    // with.
    void addSession(qint64 id, qint64 waiter, std::optional<QDateTime> openedAt)
    {
        SessionsCompanion session;
        session.id = id;
        session.waiterId = std::optional<qint64>(waiter);
        session.openedAt = openedAt;
        session.status = u"open"_s;
        await(database.insert(database.sessions(), session));
    }
    void signIn(Json staff) { await(services.staff().set(std::move(staff))); }
    // The reminders shown so far, by their counts.
    std::vector<qint64> shown() const
    {
        // The count is the first argument of each signal, and the spy keeps the signals in the
        // order they came.
        std::vector<qint64> counts;
        for (const QList<QVariant> &signal : reminders)
            counts.push_back(signal.front().toLongLong());
        return counts;
    }
};

} // namespace

TEST(OrdersBackgroundWork, TheReminderNeedsMoreThanFiveMinutesBetweenTwoNotices)
{
    OrdersWorkFixture f;
    f.addOrder(u"a"_s);
    // None of these three may count: the first two are unpaid by default and drop out by their
    // status, the third by its payment. The first notice therefore says 1 and not 4.
    f.addOrder(u"merged"_s, u"merged"_s);
    f.addOrder(u"cancelled"_s, u"cancelled"_s);
    f.addOrder(u"paid"_s, u"pending"_s, u"paid"_s);

    await(f.work.sync());
    EXPECT_EQ(f.shown(), std::vector<qint64>{1}) << "the first cycle with unpaid orders reminds at once";
    f.clock.advanceSeconds(300);
    // The new order is stored before the silent cycle, so the elapsed time alone holds the notice
    // back. At 301 seconds the notice counts both a and b.
    f.addOrder(u"b"_s);
    await(f.work.sync());
    EXPECT_EQ(f.shown().size(), 1u) << "exactly 300 seconds later: not yet";
    f.clock.advanceSeconds(1);
    await(f.work.sync());
    EXPECT_EQ(f.shown(), (std::vector<qint64>{1, 2}));
}

TEST(OrdersBackgroundWork, NoUnpaidOrderNoReminderAndTheClockIsNotReset)
{
    OrdersWorkFixture f;
    f.addOrder(u"a"_s);
    await(f.work.sync());
    const auto first = f.work.lastReminderAt();
    ASSERT_TRUE(first);
    // After 400 seconds the five-minute gap is over, so only the missing orders can keep the cycle
    // silent. The time of the last notice must stay as it was, since moving it would put off the
    // next real reminder.
    await(f.database.deleteWhere(f.database.orders()));
    f.clock.advanceSeconds(400);
    await(f.work.sync());
    EXPECT_EQ(f.work.lastReminderAt(), first);
    EXPECT_EQ(f.shown().size(), 1u);
}

TEST(OrdersBackgroundWork, AMissedServerStillRefreshesTheScopeAndReminds)
{
    OrdersWorkFixture f;
    // A 503 counts as a server out of reach, not as a refusal: the cycle goes on with its local
    // steps and reports itself offline.
    f.backOffice.overrideAll(FakeReply::withStatus(503));
    f.addOrder(u"a"_s);
    QSignalSpy online(&f.work, &OrdersBackgroundWork::onlineChanged);
    await(f.work.sync());
    EXPECT_TRUE(f.work.scope().loaded);
    EXPECT_EQ(f.shown().size(), 1u);
    ASSERT_EQ(online.size(), 1);
    EXPECT_FALSE(online.front().front().toBool());
}

TEST(OrdersBackgroundWork, ARefusedTerminalRunsNeitherScopeNorReminder)
{
    OrdersWorkFixture f;
    // With 401 the answer is a refusal. The unpaid order is there to show that the reminder is
    // held back by the refusal and not for want of something to count.
    f.backOffice.overrideAll(FakeReply::withStatus(401));
    f.addOrder(u"a"_s);
    QSignalSpy refused(&f.work, &OrdersBackgroundWork::terminalRefused);
    EXPECT_TRUE(await(f.work.sync()).unauthorized());
    EXPECT_EQ(refused.size(), 1);
    EXPECT_FALSE(f.work.scope().loaded);
    EXPECT_TRUE(f.shown().empty());
}

TEST(OrdersBackgroundWork, SessionScopeFromOpenSessionsOrPendingOpenings)
{
    OrdersWorkFixture f;
    // Nothing open and nothing pending: loaded, empty, no start.
    await(f.work.refreshSessionScope());
    EXPECT_TRUE(f.work.scope().loaded);
    EXPECT_TRUE(f.work.scope().openSessionIds.isEmpty());
    EXPECT_FALSE(f.work.scope().start);
    EXPECT_FALSE(f.work.ownSessionId());

    // An opening queued offline: the scope starts at its time ("Z" is UTC).
    await(f.services.outbox().enqueue(u"session.opened"_s, Json{{"occurred_at", "2026-03-14T08:30:00Z"}}));
    // A time that cannot be read must not spoil the scope: the start stays at 08:30, from the
    // opening that can be read.
    await(f.services.outbox().enqueue(u"session.opened"_s, Json{{"occurred_at", "not a time"}}));
    await(f.work.refreshSessionScope());
    EXPECT_EQ(f.work.scope().start, QDateTime(QDate(2026, 3, 14), QTime(8, 30), Qt::UTC));

    // Open rows win over pending openings; the member's own session is the highest id.
    const QDateTime early(QDate(2026, 3, 14), QTime(7, 0), Qt::UTC);
    // Rows 3 and 5 belong to member 7 and row 4 to member 9. All three ids enter the scope, and
    // its start is the earliest known time, 07:00 from row 4. Row 5 has no time and adds only its
    // id, yet it is the member's own session because 5 is above 3.
    f.addSession(3, 7, early.addSecs(600));
    f.addSession(5, 7, std::nullopt);
    f.addSession(4, 9, early);
    f.signIn(Json{{"staff", {{"id", 7.0}}}});
    await(f.work.refreshSessionScope());
    EXPECT_EQ(f.work.scope().openSessionIds, (QSet<qint64>{3, 4, 5}));
    EXPECT_EQ(f.work.scope().start, early);
    EXPECT_EQ(f.work.ownSessionId(), 5);
}

TEST(OrdersBackgroundWork, ProfileRefreshMergesTheAnswerOverTheStoredMap)
{
    OrdersWorkFixture f;
    f.signIn(Json{{"id", 4}, {"name", "Amal"}, {"role", "cashier"}});
    await(f.work.refreshStaffProfile());
    ASSERT_TRUE(f.services.staff().state());
    EXPECT_EQ(f.services.staff().state()->value("name", ""), "Staff"); // the answer wins
    EXPECT_EQ(f.services.staff().state()->value("role", ""), "cashier");
    EXPECT_TRUE(f.work.profileLoaded());
    EXPECT_EQ(f.backOffice.requestsTo("GET", u"/staff/4"_s).size(), 1);

    await(f.work.refreshStaffProfile());
    EXPECT_EQ(f.backOffice.requestsTo("GET", u"/staff/4"_s).size(), 1) << "not forced: once is enough";
    // The refresh is forced so that a request really leaves. The count going from 1 to 2 shows the
    // failing answer was asked for before the role is checked.
    f.backOffice.overrideRoute("GET", u"/staff/:id"_s, FakeReply::withStatus(500));
    await(f.work.refreshStaffProfile(true));
    EXPECT_EQ(f.backOffice.requestsTo("GET", u"/staff/4"_s).size(), 2);
    EXPECT_EQ(f.services.staff().state()->value("role", ""), "cashier") << "a failure keeps the stored map";
}

TEST(OrdersBackgroundWork, AProfileAnsweredWhileTheMemberSignsOutIsDropped)
{
    OrdersWorkFixture f;
    f.signIn(Json{{"id", 4}, {"name", "Amal"}, {"role", "cashier"}});
    // The profile takes 200 ms and the logout 600 ms, so the profile lands while the sign-out
    // still waits. With the delays swapped the member would already be gone at the first check.
    f.backOffice.overrideRoute("GET", u"/staff/:id"_s, FakeReply::json(Json{{"name", "Staff"}}).delayedBy(200));
    f.backOffice.overrideRoute("POST", u"/logout"_s, FakeReply::json(Json::object()).delayedBy(600));
    // Both tasks are started before either is awaited, which makes them overlap. The refresh goes
    // first so that it begins with a member signed in.
    auto refresh = f.work.refreshStaffProfile(true);
    auto signOut = f.services.staff().signOut();
    await(std::move(refresh));
    // The member is still known while the sign-out waits for the back office, but the late
    // profile must not be published again (it would sign the member back in behind the clear).
    ASSERT_TRUE(f.services.staff().state());
    EXPECT_EQ(f.services.staff().state()->value("name", ""), "Amal");
    await(std::move(signOut));
    EXPECT_FALSE(f.services.staff().state());
    EXPECT_FALSE(await(f.services.settings().staff()));
}

TEST(OrdersBackgroundWork, WithoutAMemberNoProfileNoShiftButTheCyclesRun)
{
    OrdersWorkFixture f;
    f.addOrder(u"a"_s);
    await(f.work.refreshStaffProfile(true));
    await(f.work.ensureShiftOpen());
    await(f.work.sync());
    for (const RecordedRequest &request : f.backOffice.requests())
        EXPECT_FALSE(request.path.startsWith(u"/staff/"_s)) << request.path.toStdString();
    // Opening a shift would leave an operation in the outbox, so an empty one shows that
    // ensureShiftOpen did nothing.
    EXPECT_TRUE(await(f.database.select(f.database.outbox()).get()).empty());
    EXPECT_FALSE(f.work.ownSessionId());
    EXPECT_EQ(f.shown().size(), 1u);
}

TEST(OrdersBackgroundWork, AScreenClosedOrGoneWhileItsStepsReadOpensNoShiftAndStops)
{
    // A sign-out closes the screen, then deletes it, while a step still waits for the database.
    using Step = QCoro::Task<> (OrdersBackgroundWork::*)();
    for (const Step step : {Step(&OrdersBackgroundWork::ensureShiftOpen), Step(&OrdersBackgroundWork::refreshSessionScope)}) {
        for (const bool deleted : {false, true}) {
            SCOPED_TRACE(deleted);
            OrdersWorkFixture f;
            f.signIn(Json{{"id", 7}, {"name", "Amal"}});
            // A second work object on the heap, apart from the fixture's own, can be deleted in
            // the middle of a step.
            auto *work = new OrdersBackgroundWork(f.services);
            QSignalSpy scopes(work, &OrdersBackgroundWork::scopeChanged);
            auto running = (work->*step)();
            work->close();
            if (deleted)
                delete work;
            // The task is awaited even after the delete: it must still come to its end without
            // using the object it was started on.
            await(std::move(running));
            if (!deleted) {
                EXPECT_TRUE(scopes.isEmpty());
                delete work;
            }
            EXPECT_TRUE(await(f.database.select(f.database.outbox()).get()).empty());
        }
    }
}

TEST(OrdersBackgroundWork, StartUpOpensTheShiftLoadsTheScopeAndSyncs)
{
    OrdersWorkFixture f;
    f.signIn(Json{{"id", 7}, {"name", "Amal"}});
    // One minute is far longer than the test, so no tick adds requests and the single bootstrap
    // call is the start-up's own.
    f.work.setInterval(std::chrono::milliseconds(60000));
    f.work.open();
    await(f.work.start());
    EXPECT_TRUE(f.work.shared().isTimerActive());
    EXPECT_EQ(f.services.p2pSyncService().startCount(), 1);
    EXPECT_EQ(f.backOffice.requestsTo("GET", u"/bootstrap"_s).size(), 1);
    EXPECT_GE(f.backOffice.requestsTo("POST", u"/heartbeat"_s).size(), 1);
    EXPECT_TRUE(f.work.scope().loaded);
    const auto pushes = f.backOffice.requestsTo("POST", u"/sync/push"_s);
    ASSERT_FALSE(pushes.isEmpty());
    // The opening is in the first push, which means the shift was opened before the first sync.
    EXPECT_NE(pushes.front().json().dump().find("session.opened"), std::string::npos);

    f.work.close();
    EXPECT_FALSE(f.work.shared().isTimerActive());
    // The start-up raised the count of the peer service to 1, and closing has to bring it back to
    // 0. The count is polled because the drop may come after close returns.
    EXPECT_TRUE(waitUntil([&] { return f.services.p2pSyncService().startCount() == 0; }));
}

TEST(OrdersBackgroundWork, AnOrderTakenWhileTheStartUpWaitsOnTheBackOfficeIsListedInTheShift)
{
    OrdersWorkFixture f;
    f.signIn(Json{{"id", 7}, {"name", "Amal"}});
    f.work.setInterval(std::chrono::milliseconds(60000));
    // A slow back office: the member holds an order for table 2 while the profile still travels,
    // and the start-up ends seconds later.
    f.backOffice.overrideRoute("GET", u"/staff/:id"_s, FakeReply::json(Json{{"name", "Amal"}}).delayedBy(1500));
    // Nothing is pushed yet: the opening stays pending, and the scope starts at its time.
    f.backOffice.overrideRoute("POST", u"/sync/push"_s, FakeReply::withStatus(503));
    f.work.open();
    auto started = f.work.start();
    OrderInput held;
    held.items.push_back(cartLine(1, u"Olives"_s, 1, 400));
    held.tableId = 2;
    held.waiterId = 7;
    held.preparationPrintMode = u"local"_s;
    const QString uuid = await(f.services.orders().createOrder(held));
    // The clock moves only after the order is stored. An opening stamped at the end of the
    // start-up would begin the scope five seconds after the order and drop it from the list.
    f.clock.advanceSeconds(5);
    await(std::move(started));

    // The list the member sees by default: their orders within the shift's scope.
    OrderListFilter filter;
    filter.waiterId = 7;
    const ScopedOrderList shown =
        await(OrderListAnswers::readScoped(f.database, filter, 7, f.clock.nowUtc()));
    EXPECT_EQ(uuidsOf(shown.answer.orders).join(u' ').toStdString(), uuid.toStdString());
}

TEST(OrdersBackgroundWork, EveryTickAlsoForcesTheProfileRefresh)
{
    OrdersWorkFixture f;
    f.signIn(Json{{"id", 4}});
    // This first, unforced refresh accounts for one request. Reaching three therefore takes at
    // least two forced refreshes from the timer.
    await(f.work.refreshStaffProfile());
    f.work.setInterval(std::chrono::milliseconds(40));
    f.work.shared().startTimer();
    EXPECT_TRUE(waitUntil([&] { return f.backOffice.requestsTo("GET", u"/staff/4"_s).size() >= 3; }));
    f.work.close();
}
