// ctest-clock: OrdersScreenData.* fall_back midnight_skipped kiritimati_morning los_angeles_evening
#include "ui/orders/orders_screen_data.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Half an hour before the local day ends, the list waits for exactly the start of the next one,
// every day of two years in the zone the test runs in (the "clock" label runs it where the clocks
// skip midnight, and the next day starts at 01:00). Never more than an hour: where the evening's
// last hour comes twice, the day has not turned when the hour is up.
TEST(OrdersScreenData, TheListWaitsForTheNextLocalDayToStart)
{
    constexpr qint64 hour = 3600000;
    QStringList wrong;
    for (QDate day(2026, 1, 1); day.year() < 2028; day = day.addDays(1)) {
        const QDateTime evening(day, QTime(23, 30), Qt::LocalTime);
        if (!evening.isValid())
            continue;
        const qint64 waited = OrdersScreenData::untilDayTurns(evening).count();
        const QDateTime woken = evening.addMSecs(waited);
        const bool turns = woken.date() == day.addDays(1) && woken.addMSecs(-1).date() == day;
        if (waited > hour || (waited < hour && !turns) || (waited == hour && woken.date() != day))
            wrong << day.toString(Qt::ISODate) + u": "_s + QString::number(waited) + u" ms"_s;
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u", "_s).toStdString();
    const QDateTime morning(QDate(2026, 3, 14), QTime(9, 0), Qt::LocalTime);
    EXPECT_EQ(OrdersScreenData::untilDayTurns(morning).count(), 3600000);
}
