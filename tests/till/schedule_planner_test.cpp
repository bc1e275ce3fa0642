/*
 * Works out which times a scheduled order may be offered, how they are described and when the user
 * must confirm one. Most tests measure from one fixed noon, so offsets, dates and texts are the
 * same on each run. Preparation time and slot length drive the proposals, and the print time,
 * which is the schedule less the preparation, drives both the subtitle and the tightness check.
 * The last test switches time zones to cover times that the clocks skip.
 */
#include "till/schedule_planner.h"

#include "support/zone_guard.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QDateTime kNow(QDate(2026, 3, 14), QTime(12, 0), Qt::LocalTime);

// Integer division drops leftover seconds, so a proposal that is off by less than a minute would
// go unnoticed here.
QList<qint64> minutesAhead(const QList<QDateTime> &times)
{
    QList<qint64> minutes;
    for (const QDateTime &time : times)
        minutes << kNow.secsTo(time) / 60;
    return minutes;
}

// Puts the values at settings.scheduled_orders, the nested place that settingsFrom() reads.
Json withScheduling(Json scheduled)
{
    return Json{{"settings", {{"scheduled_orders", std::move(scheduled)}}}};
}

} // namespace

TEST(SchedulePlanner, ProposalsStartAfterThePreparationAndFollowTheSlots)
{
    struct Case
    {
        int preparation;
        int slot;
        QList<qint64> expected;
    };
    // The first offset is the preparation plus 5 minutes, rounded up to a whole slot; each later
    // one adds a slot. For 12 and 15, 17 rounds up to 30; for 40 and 10, 45 rounds up to 50.
    const QList<Case> cases{
        {0, 15, {15, 30, 45, 60, 75}},
        {12, 15, {30, 45, 60, 75, 90}},
        {10, 15, {15, 30, 45, 60, 75}}, // 10 + 5 is exactly one slot
        {40, 10, {50, 60, 70, 80, 90}},
        {25, 30, {30, 60, 90, 120, 150}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "P=" << c.preparation << " S=" << c.slot);
        EXPECT_EQ(minutesAhead(SchedulePlanner::proposals(kNow, c.preparation, c.slot)), c.expected);
    }
}

TEST(SchedulePlanner, TheEstimateIsAskedWithEachLinesItemAndQuantity)
{
    // An empty cart gives an empty array, not null.
    EXPECT_EQ(SchedulePlanner::estimateLines(CartState()), Json::array());
    CartState cart;
    CartLineModel tajine;
    tajine.itemId = 11;
    tajine.name = u"Tajine"_s;
    tajine.quantity = 2;
    // A line without an item id is still sent, with a null id and the default quantity of 1, so
    // the estimate counts it too.
    CartLineModel free;
    free.name = u"Divers"_s;
    cart.lines = {tajine, free};
    EXPECT_EQ(SchedulePlanner::estimateLines(cart).dump(),
              R"([{"item_id":11,"quantity":2},{"item_id":null,"quantity":1}])");
}

TEST(SchedulePlanner, SubtitleTellsWhenTheKitchenTicketPrints)
{
    const QList<QDateTime> first = SchedulePlanner::proposals(kNow, 25, 30);
    // The order is due at 12:30 and takes 25 minutes, so its ticket prints at 12:05.
    EXPECT_EQ(SchedulePlanner::proposalSubtitle(first[0], kNow, 25), u"dans 30 min · impression vers 14/03 12:05"_s);
    const QList<QDateTime> none = SchedulePlanner::proposals(kNow, 0, 15);
    EXPECT_EQ(SchedulePlanner::proposalSubtitle(none[0], kNow, 0), u"dans 15 min · impression vers 14/03 12:15"_s);
    // Due in 10 minutes with 20 of preparation, the print time would be 11:50, already past, so
    // the text says it prints at once.
    EXPECT_EQ(SchedulePlanner::proposalSubtitle(kNow.addSecs(600), kNow, 20), u"dans 10 min · impression immédiate"_s);
}

// A time is tight unless schedule less preparation lies more than 60 seconds ahead. The closest
// proposal below is the one for 40 minutes: it starts at 45, so printing is 300 seconds away, and
// after 239 seconds in the dialog 61 remain.
TEST(SchedulePlanner, TightTimesAskForConfirmation)
{
    // A proposal taken within 4 minutes of opening the dialog is never tight.
    for (int preparation : {0, 12, 40})
        for (const QDateTime &proposal : SchedulePlanner::proposals(kNow, preparation, 15))
            EXPECT_FALSE(SchedulePlanner::isTight(proposal, preparation, kNow.addSecs(4 * 60 - 1)));
    EXPECT_TRUE(SchedulePlanner::isTight(kNow.addSecs(10 * 60), 20, kNow));
    // The print time must be strictly more than a minute ahead.
    EXPECT_TRUE(SchedulePlanner::isTight(kNow.addSecs(21 * 60), 20, kNow));
    // One second past the limit: 21 minutes and 1 second less 20 minutes leaves 61 seconds.
    EXPECT_FALSE(SchedulePlanner::isTight(kNow.addSecs(21 * 60 + 1), 20, kNow));
    // A schedule already in the past is tight even when no preparation is needed.
    EXPECT_TRUE(SchedulePlanner::isTight(kNow.addSecs(-3600), 0, kNow));
    EXPECT_EQ(SchedulePlanner::tightMessage(20),
              u"Le temps de préparation estimé est d’environ 20 minutes (articles + commandes en cours). Le "
              u"ticket de préparation serait donc imprimé immédiatement. Choisissez une heure plus tardive ou "
              u"continuez."_s);
}

TEST(SchedulePlanner, SettingsTakeTheirDefaultsAndNeverDivideByZero)
{
    struct Case
    {
        Json config;
        int slot;
        int days;
    };
    // Fractions are cut off, so 20.9 becomes 20 and 1.5 becomes 1. A slot must be positive or it
    // falls back to 15, whereas negative days become 0 and not the default 2. Wrong types and
    // values far too large take the defaults.
    const QList<Case> cases{
        {Json::object(), 15, 2},
        {Json{{"settings", "oops"}}, 15, 2},
        {withScheduling({{"slot_minutes", 10}, {"max_advance_days", 5}}), 10, 5},
        {withScheduling({{"slot_minutes", 20.9}, {"max_advance_days", 1.5}}), 20, 1},
        {withScheduling({{"slot_minutes", 0}, {"max_advance_days", -3}}), 15, 0},
        {withScheduling({{"slot_minutes", -30}}), 15, 2},
        {withScheduling({{"slot_minutes", "vingt"}, {"max_advance_days", nullptr}}), 15, 2},
        {withScheduling({{"slot_minutes", 1e12}, {"max_advance_days", 1e9}}), 15, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.config.dump());
        const SchedulePlanner::Settings settings = SchedulePlanner::settingsFrom(c.config);
        EXPECT_EQ(settings.slotMinutes, c.slot);
        EXPECT_EQ(settings.maxAdvanceDays, c.days);
    }
    // A slot of 0 is treated as 15: 12 plus 5 is 17, which rounds up to 30.
    EXPECT_EQ(SchedulePlanner::firstOffsetMinutes(12, 0), 30);
    EXPECT_EQ(SchedulePlanner::proposals(kNow, 12, -5).size(), SchedulePlanner::kProposalCount);
}

TEST(SchedulePlanner, ShowsTheYearOnlyWhenItIsNotThisYear)
{
    EXPECT_EQ(SchedulePlanner::formatSchedule(QDateTime(QDate(2026, 3, 14), QTime(9, 5), Qt::LocalTime), kNow),
              u"14/03 09:05"_s);
    EXPECT_EQ(SchedulePlanner::formatSchedule(QDateTime(QDate(2027, 1, 2), QTime(9, 15), Qt::LocalTime), kNow),
              u"2027 02/01 09:15"_s);
    // A UTC time is shown in local time.
    const QDateTime utc = QDateTime(QDate(2026, 6, 1), QTime(8, 30), Qt::UTC);
    // Comparing with the same time converted beforehand, instead of a fixed text, lets this hold
    // in whatever zone the tests run.
    EXPECT_EQ(SchedulePlanner::formatSchedule(utc, kNow),
              SchedulePlanner::formatSchedule(utc.toLocalTime(), kNow));
}

TEST(SchedulePlanner, PickerBoundsAndInitialValues)
{
    EXPECT_EQ(SchedulePlanner::firstDate(kNow), QDate(2026, 3, 14));
    // The last date is today plus the allowed days; a negative count is held at today, so the
    // range always contains one day.
    EXPECT_EQ(SchedulePlanner::lastDate(kNow, 2), QDate(2026, 3, 16));
    EXPECT_EQ(SchedulePlanner::lastDate(kNow, 0), QDate(2026, 3, 14));
    EXPECT_EQ(SchedulePlanner::lastDate(kNow, -4), QDate(2026, 3, 14));
    EXPECT_EQ(SchedulePlanner::initialDate(std::nullopt, kNow), QDate(2026, 3, 14));
    const QDateTime scheduled(QDate(2026, 3, 15), QTime(19, 45, 30), Qt::LocalTime);
    EXPECT_EQ(SchedulePlanner::initialDate(scheduled, kNow), QDate(2026, 3, 15));
    // The seconds of a stored schedule are dropped, 19:45:30 giving 19:45. Without a schedule the
    // picker starts one slot after now, at 12:15.
    EXPECT_EQ(SchedulePlanner::initialTime(scheduled, kNow, 15), QTime(19, 45));
    EXPECT_EQ(SchedulePlanner::initialTime(std::nullopt, kNow, 15), QTime(12, 15));
    const QDateTime combined = SchedulePlanner::combine(QDate(2026, 3, 15), QTime(20, 10, 42));
    EXPECT_EQ(combined, QDateTime(QDate(2026, 3, 15), QTime(20, 10), Qt::LocalTime));
}

// A picked time the clocks skip has no instant of its own: it is taken as the clocks read it, the
// skip's length later, and stays hours ahead, never a time already passed. Times beside the skip
// are taken as picked.
TEST(SchedulePlanner, APickedTimeTheClocksSkipIsTakenAsTheClocksReadIt)
{
    struct Case
    {
        const char *zone;
        QDate date;
        QTime picked;
        QDateTime instant; // UTC
        QString shown;
    };
    const QDate santiagoSkip(2026, 9, 6); // midnight skipped: the day starts at 01:00
    const QDate parisSkip(2027, 3, 28);   // 02:00 becomes 03:00
    // Santiago is at UTC-4 before the skip and UTC-3 after it: 00:30 is taken at the earlier
    // offset, giving 04:30 UTC, which then reads 01:30. Picking 01:30 directly gives the same
    // instant. In Paris 02:30 at UTC+1 is 01:30 UTC and reads 03:30.
    const QList<Case> cases{
        {"America/Santiago", santiagoSkip, QTime(0, 30), QDateTime(santiagoSkip, QTime(4, 30), Qt::UTC), u"06/09 01:30"_s},
        {"America/Santiago", santiagoSkip, QTime(0, 0), QDateTime(santiagoSkip, QTime(4, 0), Qt::UTC), u"06/09 01:00"_s},
        {"America/Santiago", santiagoSkip, QTime(1, 30), QDateTime(santiagoSkip, QTime(4, 30), Qt::UTC), u"06/09 01:30"_s},
        {"America/Santiago", QDate(2026, 9, 5), QTime(23, 59), QDateTime(santiagoSkip, QTime(3, 59), Qt::UTC), u"05/09 23:59"_s},
        {"Europe/Paris", parisSkip, QTime(2, 30, 40), QDateTime(parisSkip, QTime(1, 30), Qt::UTC), u"28/03 03:30"_s},
        {"Europe/Paris", parisSkip, QTime(2, 0), QDateTime(parisSkip, QTime(1, 0), Qt::UTC), u"28/03 03:00"_s},
        {"Europe/Paris", parisSkip, QTime(1, 59), QDateTime(parisSkip, QTime(0, 59), Qt::UTC), u"28/03 01:59"_s},
        {"Europe/Paris", parisSkip, QTime(3, 30), QDateTime(parisSkip, QTime(1, 30), Qt::UTC), u"28/03 03:30"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.date.toString(Qt::ISODate).toStdString() << " "
                                        << c.picked.toString(Qt::ISODate).toStdString());
        // Has to be in force before combine() and formatSchedule() run, since both work in local
        // time. It lasts for one iteration only.
        const ZoneGuard zone(c.zone);
        // The evening before, a few hours ahead of every case.
        const QDateTime now = c.instant.addSecs(-5 * 3600);
        const QDateTime combined = SchedulePlanner::combine(c.date, c.picked);
        // A skipped local time could yield an invalid QDateTime, and the comparisons below would
        // then mean little.
        ASSERT_TRUE(combined.isValid());
        EXPECT_EQ(combined.toUTC(), c.instant);
        EXPECT_EQ(SchedulePlanner::formatSchedule(combined, now), c.shown);
        EXPECT_FALSE(SchedulePlanner::isTight(combined, 20, now));
    }
}
