/*
 * Runs the session journal against a database that each test fills itself, checking which sessions
 * and days load, what totals they carry and what the clean-up deletes. A test builds a fixture,
 * signs a staff member in where rights or names matter, inserts rows through the support helpers,
 * then awaits one journal call and compares its result or the rows left behind. Sign-in has to
 * come before loading, because the staff map kept in the settings decides whose sessions are
 * listed. Totals are compared by position, in the order card, cash, order count, online, sales,
 * unpaid.
 */
#include "data/local/session_journal_repository.h"

#include "data/local/data_directory.h"
#include "data/local/database_sync_state_store.h"
#include "data/local/settings_repository.h"
#include "support/database_helpers.h"
#include "support/memory_secure_store.h"
#include "support/orders_fixture.h"
#include "support/journal_rows.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Members are initialised in declaration order after the base, which supplies the database and
// clock. Settings is built from the store and secrets, and the journal from settings, so
// reordering these lines would pass objects that are not yet constructed.
struct JournalFixture : OrdersFixture
{
    DatabaseSyncStateStore store{db};
    MemorySecureStore secrets;
    SettingsRepository settings{store, secrets, clock, [] { return dataDirectory(); }};
    SessionJournalRepository journal{db, settings, clock};

    // Goes through the same settings object the journal was given, so the next load sees this
    // member's id, role and rights.
    void signIn(Json staff) { await(settings.setStaff(std::move(staff))); }
    // Keeps the order of the entries, so comparing the result checks sorting as well as
    // membership.
    std::vector<qint64> ids(const std::vector<SessionJournalEntry> &entries)
    {
        std::vector<qint64> found;
        for (const SessionJournalEntry &entry : entries)
            found.push_back(entry.session.id);
        return found;
    }
    qint64 count(const QString &table)
    {
        // A table name cannot be a bound parameter, hence the concatenation; pass only literal
        // names. COUNT(*) yields one row even for an empty table, so front() is valid.
        return await(db.run([table](Connection &c) {
            return std::get<qint64>(c.query(u"SELECT COUNT(*) FROM "_s + table).front().at(0));
        }));
    }
};

} // namespace

TEST(SessionJournalRepository, StoredFiguresWinOverLocalOrders)
{
    JournalFixture f;
    f.signIn(Json{{"id", 1}, {"role", "manager"}});
    addSessionRow(f.db, {.id = 1, .status = u"closed"_s, .ordersCount = 3, .salesTotalCents = 9000,
                         .cashTotalCents = 5000, .cardTotalCents = 3000, .onlineTotalCents = 1000,
                         .unpaidTotalCents = 200});
    // Zero count and zero sales mean there are no stored figures, so this session's totals come
    // from its local orders.
    addSessionRow(f.db, {.id = 2, .status = u"closed"_s, .ordersCount = 0, .salesTotalCents = 0});
    // Would give 100 in cash and one order if local orders were used for session 1; the expected
    // totals show that it is ignored.
    addOrder(f.db, {.uuid = u"a"_s, .sessionId = 1, .totalCents = 100, .cashCents = 100});
    addOrder(f.db, {.uuid = u"b"_s, .sessionId = 2, .method = u"online"_s, .totalCents = 700});
    addOrder(f.db, {.uuid = u"c"_s, .sessionId = 2, .method = u"card"_s, .totalCents = 300});
    addOrder(f.db, {.uuid = u"d"_s, .sessionId = 2, .totalCents = 900, .cashCents = 400, .cardCents = 500});
    addOrder(f.db, {.uuid = u"e"_s, .sessionId = 2, .paymentStatus = u"unpaid"_s, .totalCents = 250});
    addOrder(f.db, {.uuid = u"x"_s, .sessionId = 2, .totalCents = 999, .status = u"cancelled"_s});

    const JournalSnapshot snapshot = await(f.journal.load());
    // Stops the test here on a wrong size, since the indexing below would otherwise read past the
    // end.
    ASSERT_EQ(snapshot.closedEntries.size(), 2u);
    const SessionTotals stored = snapshot.closedEntries[1].totals; // id 1 (highest id first)
    EXPECT_EQ(stored, (SessionTotals{3000, 5000, 3, 1000, 9000, 200}));
    const SessionTotals computed = snapshot.closedEntries[0].totals;
    // Card 300 + 500 = 800, cash 400, online 700, so sales are 1900. The unpaid 250 counts as a
    // fourth order but stays out of sales, and the cancelled 999 appears nowhere.
    EXPECT_EQ(computed, (SessionTotals{800, 400, 4, 700, 1900, 250}));
}

TEST(SessionJournalRepository, ComputedFiguresMatchTheRepositoryForEverySession)
{
    JournalFixture f;
    // Session n gets n orders, so the sessions differ in their totals and a figure grouped under
    // the wrong id shows up. Session 5 covers the mix: orders 0 and 3 are unpaid, and order 4 is
    // an online one of 500 with 200 in cash.
    for (qint64 id = 1; id <= 5; ++id) {
        addSessionRow(f.db, {.id = id, .status = u"open"_s});
        for (int n = 0; n < int(id); ++n)
            addOrder(f.db, {.uuid = u"o%1-%2"_s.arg(id).arg(n), .sessionId = id,
                            .paymentStatus = n % 3 == 0 ? u"unpaid"_s : u"paid"_s,
                            .method = n % 2 ? u"card"_s : u"online"_s, .totalCents = 100 * (n + 1),
                            .cashCents = n == 4 ? 200 : 0});
    }
    const QHash<qint64, SessionTotals> grouped = await(f.journal.computedTotals({1, 2, 3, 4, 5}));
    for (qint64 id = 1; id <= 5; ++id) {
        SCOPED_TRACE(id);
        // The grouped query and the per-session one must agree; change the counting rules in both
        // together.
        EXPECT_EQ(grouped.value(id), await(f.orders.totalsForSession(id)));
    }
}

TEST(SessionJournalRepository, ViewAllRightDecidesWhoseSessionsAreListed)
{
    struct Case
    {
        Json staff;
        bool all;
    };
    // The manager role outweighs an explicit false flag, while a waiter needs either the flag or
    // the listed permission.
    const std::vector<Case> cases = {
        {Json{{"id", 7}, {"role", "waiter"}}, false},
        {Json{{"id", 7}, {"role", "manager"}, {"can_view_all_orders", false}}, true},
        {Json{{"id", 7}, {"role", "waiter"}, {"can_view_all_orders", true}}, true},
        {Json{{"id", 7}, {"role", "waiter"}, {"permissions", {"view_all_orders"}}}, true},
        {Json{{"role", "waiter"}}, true}, // no own id: no restriction
        {Json{{"id", 7.0}, {"role", "waiter"}}, false},
        {Json{{"id", 7.5}, {"role", "waiter"}}, false}, // truncated: member 7
        // No integer holds it: no own id, rather than the undefined value a conversion would give.
        {Json{{"id", 1e300}, {"role", "waiter"}}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.staff.dump());
        JournalFixture f;
        f.signIn(c.staff);
        addSessionRow(f.db, {.id = 1, .waiterId = 7});
        addSessionRow(f.db, {.id = 2, .waiterId = 8});
        addSessionRow(f.db, {.id = 3, .waiterId = 8, .status = u"closed"_s});
        addDayRow(f.db, 1, u"d1"_s, u"2026-03-14"_s);
        const JournalSnapshot snapshot = await(f.journal.load());
        // Sessions 1 and 2 are open, so full rights list 2 before 1, and member 7 alone sees just
        // session 1.
        EXPECT_EQ(f.ids(snapshot.openEntries), c.all ? std::vector<qint64>({2, 1}) : std::vector<qint64>({1}));
        EXPECT_EQ(snapshot.closedEntries.size(), c.all ? 1u : 0u);
        // Days are not filtered by waiter: the one day is listed in both cases.
        EXPECT_EQ(snapshot.dayEntries.size(), 1u);
    }
}

TEST(SessionJournalRepository, LimitsAndMergedSessions)
{
    JournalFixture f;
    f.signIn(Json{{"id", 1}, {"role", "manager"}});
    for (qint64 id = 1; id <= 60; ++id)
        addSessionRow(f.db, {.id = id, .status = u"closed"_s, .ordersCount = 1});
    // Has the highest id, so it would come first if merged sessions were listed as closed.
    addSessionRow(f.db, {.id = 61, .status = u"merged"_s, .ordersCount = 1});
    const JournalSnapshot snapshot = await(f.journal.load());
    ASSERT_EQ(snapshot.closedEntries.size(), 50u);
    EXPECT_EQ(snapshot.closedEntries.front().session.id, 60);
    // The limit of 50 keeps the newest: 60 down to 11.
    EXPECT_EQ(snapshot.closedEntries.back().session.id, 11);
    EXPECT_TRUE(snapshot.openEntries.empty());
}

TEST(SessionJournalRepository, WaiterNamesFromTheStaffTableOrTheOwnMap)
{
    JournalFixture f;
    f.signIn(Json{{"id", 7}, {"name", "Amal"}, {"role", "manager"}});
    // Member 7 gets no staff row, so the name Amal can only come from the signed-in map.
    addStaffRow(f.db, 8, u"Karim"_s, u"waiter"_s);
    addSessionRow(f.db, {.id = 1, .waiterId = 7});
    addSessionRow(f.db, {.id = 2, .waiterId = 8});
    addSessionRow(f.db, {.id = 3, .waiterId = 9});
    addSessionRow(f.db, {.id = 4});
    const JournalSnapshot snapshot = await(f.journal.load());
    ASSERT_EQ(snapshot.openEntries.size(), 4u);
    // Session 4 has no waiter and session 3 names an unknown one; both give an empty name rather
    // than an error.
    EXPECT_EQ(snapshot.openEntries[0].waiterName, u""_s);
    EXPECT_EQ(snapshot.openEntries[1].waiterName, u""_s);
    EXPECT_EQ(snapshot.openEntries[2].waiterName, u"Karim"_s);
    EXPECT_EQ(snapshot.openEntries[3].waiterName, u"Amal"_s);
    EXPECT_EQ(snapshot.staffRoles.value(8), u"waiter"_s);
}

TEST(SessionJournalRepository, DayTotalsCountUnpaidAndOnlineAsTheDaySays)
{
    JournalFixture f;
    addDayRow(f.db, 1, u"d1"_s, u"2026-03-14"_s);
    addDayRow(f.db, 2, std::nullopt, u"2026-03-13"_s, u"closed"_s);
    addOrder(f.db, {.uuid = u"a"_s, .dayUuid = u"d1"_s, .method = u"online"_s, .totalCents = 1000});
    addOrder(f.db, {.uuid = u"b"_s, .dayUuid = u"d1"_s, .paymentStatus = u"unpaid"_s, .totalCents = 300});
    addOrder(f.db, {.uuid = u"c"_s, .dayUuid = u"d1"_s, .totalCents = 500, .status = u"merged"_s});
    addOrder(f.db, {.uuid = u"d"_s, .dayUuid = u""_s, .totalCents = 500});
    const JournalSnapshot snapshot = await(f.journal.load());
    ASSERT_EQ(snapshot.dayEntries.size(), 2u);
    // Unlike session totals, the day's online 1000 is counted as cash and the unpaid 300 is
    // included in sales: 1000 + 300 = 1300. The merged order and the one with an empty day UUID
    // are left out.
    EXPECT_EQ(snapshot.dayEntries[1].totals, (SessionTotals{0, 1000, 2, 0, 1300, 300})); // highest id first
    // A day without a UUID matches no orders, not even the one whose day UUID is empty.
    EXPECT_EQ(snapshot.dayEntries[0].totals, SessionTotals{});
}

TEST(SessionJournalRepository, PurgeRemovesOnlyOldEmptyHistory)
{
    JournalFixture f; // now: 2026-03-14 12:00 UTC
    const QDateTime now = f.clock.nowUtc();
    const QDateTime eightDays = now.addDays(-8);
    const QDateTime sixDays = now.addDays(-6);
    addSessionRow(f.db, {.id = 1, .status = u"closed"_s, .openedAt = eightDays});             // deleted
    addSessionRow(f.db, {.id = 2, .status = u"closed"_s, .openedAt = sixDays});               // too recent
    addSessionRow(f.db, {.id = 3, .status = u"merged"_s, .openedAt = eightDays});             // deleted
    addSessionRow(f.db, {.id = 4, .status = u"closed"_s, .openedAt = eightDays});             // has an order
    addSessionRow(f.db, {.id = 5, .status = u"closed"_s, .openedAt = eightDays, .ordersCount = 2}); // server figures
    addSessionRow(f.db, {.id = 6, .status = u"open"_s, .openedAt = eightDays});               // open
    addSessionRow(f.db, {.id = 7, .status = u"closed"_s});                                    // no opening time
    addOrder(f.db, {.uuid = u"a"_s, .sessionId = 4, .totalCents = 100});
    // 604800 seconds are seven days. Days are compared by local calendar date, so the cut-off is
    // taken from local time and the test holds in other time zones.
    const QString cutoffDate = now.toLocalTime().addSecs(-604800).date().toString(Qt::ISODate);
    const QString before = now.toLocalTime().addSecs(-604800).date().addDays(-1).toString(Qt::ISODate);
    addDayRow(f.db, 1, u"d1"_s, before, u"closed"_s);     // deleted
    addDayRow(f.db, 2, u"d2"_s, cutoffDate, u"closed"_s); // on the cut-off date: kept
    addDayRow(f.db, 3, u"d3"_s, before, u"open"_s);       // open: kept
    addDayRow(f.db, 4, u"d4"_s, before, u"closed"_s);     // has an order: kept
    addDayRow(f.db, 5, std::nullopt, before, u"closed"_s); // no UUID: kept
    addOrder(f.db, {.uuid = u"b"_s, .dayUuid = u"d4"_s, .totalCents = 100});

    await(f.journal.purgeEmptyHistory());
    const auto sessions = await(f.db.select(f.db.sessions()).orderBy(f.db.sessions().id.asc()).get());
    std::vector<qint64> kept;
    for (const Session &s : sessions)
        kept.push_back(s.id);
    EXPECT_EQ(kept, (std::vector<qint64>{2, 4, 5, 6, 7}));
    const auto days = await(f.db.select(f.db.businessDays()).orderBy(f.db.businessDays().id.asc()).get());
    std::vector<qint64> keptDays;
    for (const BusinessDay &d : days)
        keptDays.push_back(d.id);
    EXPECT_EQ(keptDays, (std::vector<qint64>{2, 3, 4, 5}));
    // The deletions stay local: none of them is queued in the outbox.
    EXPECT_EQ(f.count(u"outbox"_s), 0);
}

// The clean-up is one transaction: when a part of it fails, nothing of it is deleted.
TEST(SessionJournalRepository, APurgeThatFailsDeletesNothing)
{
    JournalFixture f;
    // Old, closed and empty, so a purge that succeeded would delete it.
    addSessionRow(f.db, {.id = 1, .status = u"closed"_s, .openedAt = f.clock.nowUtc().addDays(-8)});
    // Makes the day part of the purge throw; the session must survive whichever part runs first.
    executeSql(f.db, u"DROP TABLE business_days"_s);
    EXPECT_ANY_THROW(await(f.journal.purgeEmptyHistory()));
    EXPECT_EQ(f.count(u"sessions"_s), 1);
}

TEST(SessionJournalRepository, DayItemsOnlyFromThatDaysPaidOrders)
{
    JournalFixture f;
    // The order total of 1 differs from the line amounts, so the expected figures can only come
    // from the lines.
    addOrder(f.db, {.uuid = u"a"_s, .dayUuid = u"d1"_s, .totalCents = 1});
    addOrder(f.db, {.uuid = u"b"_s, .dayUuid = u"d2"_s, .totalCents = 1});
    addOrder(f.db, {.uuid = u"c"_s, .dayUuid = u"d1"_s, .paymentStatus = u"unpaid"_s, .totalCents = 1});
    addLine(f.db, u"a"_s, 1, u"Thé"_s, 2, 1000);
    addLine(f.db, u"b"_s, 1, u"Thé"_s, 5, 5000);
    addLine(f.db, u"c"_s, 2, u"Café"_s, 1, 800);
    // Never stored: the lookup needs only the UUID on the object passed in.
    BusinessDay day;
    day.clientUuid = u"d1"_s;
    // The 1000 cents are the amount for the whole line, so two pieces give 10.0, not 20.0. Day d2
    // and the unpaid order add nothing.
    EXPECT_EQ(await(f.journal.itemsForBusinessDay(day)).itemsJson(),
              (Json::array({{{"name", "Thé"}, {"quantity", 2}, {"total", 10.0}}})));
    day.clientUuid = std::nullopt;
    EXPECT_EQ(await(f.journal.itemsForBusinessDay(day)).itemsJson(), Json::array());
}
