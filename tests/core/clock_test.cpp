/*
 * Checks that the fake clock stands still until advanced and that generated UUIDs are well formed
 * and distinct.
 */
#include "core/clock.h"
#include "core/uuid_generator.h"
#include "support/fake_clock.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

TEST(Clock, FakeClockMovesOnlyWhenTold)
{
    FakeClock clock;
    const QDateTime start = clock.nowUtc();
    EXPECT_EQ(clock.nowUtc(), start);
    clock.advanceSeconds(90);
    EXPECT_EQ(start.secsTo(clock.nowUtc()), 90);
    EXPECT_EQ(clock.nowLocal(), clock.nowUtc());
}

TEST(UuidGenerator, GivesDistinctVersion4Texts)
{
    // The third group must open with 4, the version, and the fourth with 8, 9, a or b, the
    // variant; capitals do not match.
    static const QRegularExpression v4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = SystemUuidGenerator::instance().next();
        EXPECT_TRUE(v4.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200);
}
