// ctest-clock: ClosingFigures.ADayStored* fall_back midnight_skipped kiritimati_morning los_angeles_evening
#include "data/local/closing_figures.h"

#include "data/local/data_directory.h"
#include "data/local/database_sync_state_store.h"
#include "data/local/settings_repository.h"
#include "support/memory_secure_store.h"
#include "support/orders_fixture.h"
#include "support/journal_rows.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Adds settings and the figures under test to the orders fixture. The base is built first, so db,
// clock and orders exist when these members bind to them; store and secrets must stay declared
// before settings, and settings before figures.
struct ClosingFixture : OrdersFixture
{
    DatabaseSyncStateStore store{db};
    MemorySecureStore secrets;
    SettingsRepository settings{store, secrets, clock, [] { return dataDirectory(); }};
    ClosingFigures figures{db, orders, settings};
};

} // namespace

TEST(ClosingFigures, CountsOnlineAsCashAndSplitsByParts)
{
    auto order = [](QString status, QString method, qint64 total, qint64 cash, qint64 card) {
        Order o;
        o.paymentStatus = status;
        o.paymentMethod = method;
        o.totalCents = total;
        o.cashCents = cash;
        o.cardCents = card;
        return o;
    };
    // Paid orders give 1000 + 500 + 900 = 2400. Cash is 1000 from the online order plus the 400
    // part; card is 500 plus the 500 part. The unpaid 300 is in the count of 4 and in its own sum,
    // but not in the total.
    const CloseTotals totals = ClosingFigures::countOrders({
        order(u"paid"_s, u"online"_s, 1000, 0, 0),  // no parts: online counts as cash
        order(u"paid"_s, u"card"_s, 500, 0, 0),
        order(u"paid"_s, u"card"_s, 900, 400, 500), // parts win over the method
        order(u"unpaid"_s, u"cash"_s, 300, 0, 0),
    });
    EXPECT_EQ(totals.count, 4);
    EXPECT_EQ(totals.totalCents, 2400);
    EXPECT_EQ(totals.cashCents, 1400);
    EXPECT_EQ(totals.cardCents, 1000);
    EXPECT_EQ(totals.unpaidCents, 300);
}

TEST(ClosingFigures, CountedCashIsAFiniteNonNegativeDecimal)
{
    // A comma works as the decimal mark and outer spaces are dropped, but a space between digits
    // is refused. 1e400 is well formed yet too large for a double, so it must give no value rather
    // than infinity.
    const std::vector<std::pair<QString, std::optional<double>>> cases = {
        {u"12,50"_s, 12.5}, {u" 7.25 "_s, 7.25}, {u"40"_s, 40.0}, {u"0"_s, 0.0},
        {u"1 234,50"_s, std::nullopt}, {u""_s, std::nullopt}, {u"   "_s, std::nullopt},
        {u"-3"_s, std::nullopt}, {u"inf"_s, std::nullopt}, {u"nan"_s, std::nullopt},
        {u"1e400"_s, std::nullopt}, {u"1,2,3"_s, std::nullopt}, {u"12abc"_s, std::nullopt},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(ClosingFigures::parseCountedCash(text), expected);
    }
}

TEST(ClosingFigures, SessionTotalsWithoutACurrentSessionAreZero)
{
    ClosingFixture f;
    // This order belongs to session 1, so zeros below show that a missing session id does not fall
    // back to whatever orders exist.
    addOrder(f.db, {.uuid = u"a"_s, .sessionId = 1, .totalCents = 500, .cashCents = 500});
    const CloseTotals totals = await(f.figures.currentSessionTotals(std::nullopt));
    EXPECT_EQ(totals.count, 0);
    EXPECT_EQ(totals.totalCents, 0);
    EXPECT_EQ(totals.sessionNumber, std::nullopt);
    EXPECT_EQ(totals.openedAt, std::nullopt);
    // No session still gives an empty array, not null.
    EXPECT_EQ(await(f.figures.currentSessionItems(std::nullopt)).itemsJson(), Json::array());
}

TEST(ClosingFigures, SessionTotalsReadTheRowAndSkipCancelledAndMerged)
{
    ClosingFixture f;
    // The id matches the session's waiterId below, which is how the totals can carry the name
    // Amal.
    await(f.settings.setStaff(Json{{"id", 5}, {"name", "Amal"}}));
    // Id and number differ so that a mix-up shows: the totals must report the number, as the text
    // "12", and not the row id 3.
    addSessionRow(f.db, {.id = 3, .number = 12, .waiterId = 5,
                         .openedAt = QDateTime(QDate(2026, 3, 14), QTime(8, 30), Qt::UTC)});
    addOrder(f.db, {.uuid = u"a"_s, .sessionId = 3, .totalCents = 500, .cashCents = 500});
    addOrder(f.db, {.uuid = u"b"_s, .sessionId = 3, .paymentStatus = u"unpaid"_s, .totalCents = 300});
    // Each order to be left out carries 900, so letting one in would show in both the count and
    // the amounts. Two are in this session but cancelled or merged; the third is in session 4.
    addOrder(f.db, {.uuid = u"c"_s, .sessionId = 3, .totalCents = 900, .status = u"cancelled"_s});
    addOrder(f.db, {.uuid = u"d"_s, .sessionId = 3, .totalCents = 900, .status = u"merged"_s});
    addOrder(f.db, {.uuid = u"e"_s, .sessionId = 4, .totalCents = 900});
    const CloseTotals totals = await(f.figures.currentSessionTotals(3));
    EXPECT_EQ(totals.count, 2);
    EXPECT_EQ(totals.totalCents, 500);
    EXPECT_EQ(totals.unpaidCents, 300);
    EXPECT_EQ(totals.sessionNumber, u"12"_s);
    EXPECT_EQ(totals.waiterName, u"Amal"_s);
    EXPECT_EQ(totals.openedAt, ClosingFigures::dateTimeText(QDateTime(QDate(2026, 3, 14), QTime(8, 30), Qt::UTC)));
}

TEST(ClosingFigures, DayOpeningFromTheStoredDateOrTheEarliestOrder)
{
    {
        SCOPED_TRACE("stored date");
        ClosingFixture f;
        // Only a date is stored, so the opening is expected as the start of that day, whatever
        // time the order was made.
        addDayRow(f.db, 1, u"day-1"_s, u"2025-03-14"_s);
        addOrder(f.db, {.uuid = u"a"_s, .dayUuid = u"day-1"_s, .totalCents = 500, .cashCents = 500});
        const CloseTotals totals = await(f.figures.currentDayTotals());
        EXPECT_EQ(totals.openedAt, u"2025-03-14 00:00:00.000"_s);
        EXPECT_EQ(totals.count, 1);
        EXPECT_EQ(totals.sessionNumber, std::nullopt);
    }
    {
        SCOPED_TRACE("pending day.opened only");
        ClosingFixture f;
        // Opens a day without adding a stored day row, so there is no date to read and the opening
        // has to come from the orders.
        await(f.orders.ensureShiftOpen(5));
        const QString dayUuid = *await(f.orders.openDayClientUuid());
        const QDateTime early(QDate(2026, 3, 14), QTime(7, 15), Qt::UTC);
        // The later order is inserted first, so taking the first row instead of the earliest time
        // would fail. The earliest one is unpaid and still sets the opening.
        addOrder(f.db, {.uuid = u"late"_s, .dayUuid = dayUuid, .totalCents = 100,
                        .createdAt = early.addSecs(3600)});
        addOrder(f.db, {.uuid = u"early"_s, .dayUuid = dayUuid, .paymentStatus = u"unpaid"_s,
                        .totalCents = 200, .createdAt = early});
        const CloseTotals totals = await(f.figures.currentDayTotals());
        EXPECT_EQ(totals.openedAt, ClosingFigures::dateTimeText(early));
        EXPECT_EQ(totals.count, 2);
        EXPECT_EQ(totals.unpaidCents, 200);
    }
    {
        SCOPED_TRACE("no day, no orders");
        ClosingFixture f;
        const CloseTotals totals = await(f.figures.currentDayTotals());
        EXPECT_EQ(totals.openedAt, std::nullopt);
        EXPECT_EQ(totals.count, 0);
    }
    {
        SCOPED_TRACE("no day: the open sessions' orders");
        ClosingFixture f;
        addSessionRow(f.db, {.id = 1, .waiterId = 5});
        // Session 2 is closed, so its 900 stays out and only the 700 of session 1 is counted.
        addSessionRow(f.db, {.id = 2, .waiterId = 6, .status = u"closed"_s});
        addOrder(f.db, {.uuid = u"a"_s, .sessionId = 1, .totalCents = 700, .cashCents = 700});
        addOrder(f.db, {.uuid = u"b"_s, .sessionId = 2, .totalCents = 900, .cashCents = 900});
        const CloseTotals totals = await(f.figures.currentDayTotals());
        EXPECT_EQ(totals.count, 1);
        EXPECT_EQ(totals.totalCents, 700);
    }
}

// A business day stored by its date opens at the first instant of that local day, every day of
// two years in the zone the test runs in (the "clock" label runs it where a day starts at 01:00).
TEST(ClosingFigures, ADayStoredByItsDateOpensAtItsFirstInstant)
{
    // Gathers the failing dates instead of stopping at the first, so one run shows every bad day
    // in the zone.
    QStringList wrong;
    for (QDate day(2026, 1, 1); day.year() < 2028; day = day.addDays(1)) {
        const std::optional<QDateTime> opened = ClosingFigures::parseDayDate(day.toString(Qt::ISODate));
        // One second earlier must fall on the previous day, which proves this is the first instant
        // and not just some time that day. If midnight is skipped, 01:00 passes, since a second
        // before it is 23:59:59 the day before. If midnight occurs twice, the second one fails,
        // since a second before it is 00:59:59 on the same day.
        if (!opened || !opened->isValid() || opened->date() != day || opened->addSecs(-1).date() != day.addDays(-1))
            wrong << day.toString(Qt::ISODate);
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u", "_s).toStdString();
}

TEST(ClosingFigures, DaySoldItemsAreGroupedAndSorted)
{
    ClosingFixture f;
    addDayRow(f.db, 1, u"day-1"_s, u"2026-03-14"_s);
    addOrder(f.db, {.uuid = u"p1"_s, .dayUuid = u"day-1"_s, .totalCents = 1});
    addOrder(f.db, {.uuid = u"p2"_s, .dayUuid = u"day-1"_s, .totalCents = 1});
    addOrder(f.db, {.uuid = u"u1"_s, .dayUuid = u"day-1"_s, .paymentStatus = u"unpaid"_s, .totalCents = 1});
    // Lines with the same item id are merged even when their names differ: quantity 1 + 2 = 3,
    // total 5000 + 10000 = 15000 cents, shown as 150.0 under the name Tajine.
    addLine(f.db, u"p1"_s, 10, u"Tajine"_s, 1, 5000);
    addLine(f.db, u"p2"_s, 10, u"Tajine poulet"_s, 2, 10000);       // same item: one entry
    // Without an item id the name decides, ignoring outer spaces and letter case, yet the entry
    // keeps the name as written here. The total is 1500 + 2 x 500 = 2500 cents, shown as 25.0.
    addLine(f.db, u"p1"_s, std::nullopt, u"  Thé  "_s, 1, 1500);
    addLine(f.db, u"p2"_s, std::nullopt, u"thé"_s, 2, std::nullopt, 500); // unit price x quantity
    // Added before Amlou although it must be listed after it, so insertion order alone cannot pass
    // the tie check.
    addLine(f.db, u"p1"_s, std::nullopt, u"Briouate"_s, 1, 2000);
    addLine(f.db, u"p2"_s, std::nullopt, u"Amlou"_s, 1, 2000);      // equal totals: by name
    // With 9000 it would rank second, so a leak from unpaid orders would shift the entries as well
    // as their number.
    addLine(f.db, u"u1"_s, std::nullopt, u"Harira"_s, 1, 9000);     // only unpaid: not listed
    const Json items = await(f.figures.currentDayItems()).itemsJson();
    // Stops the test here on a wrong size, because the lines below index into the array without
    // checking its bounds.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], (Json{{"name", "Tajine"}, {"quantity", 3}, {"total", 150.0}}));
    EXPECT_EQ(items[1], (Json{{"name", "  Thé  "}, {"quantity", 3}, {"total", 25.0}}));
    EXPECT_EQ(items[2]["name"], "Amlou");
    EXPECT_EQ(items[3]["name"], "Briouate");
}
