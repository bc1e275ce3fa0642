/*
 * Checks `fakedMomentMismatch`, which compares a clock reading with the moment a run was asked to
 * fake and returns an empty text when the two agree. One test walks a table of zones and readings,
 * among them daylight-saving changes and both edges of the accepted window. The other checks what
 * the message says when the clock ran at some other time.
 */
#include "support/faked_moment.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The trailing Z makes Qt read the text as UTC, so the seconds do not depend on the zone of the
// machine running the tests.
qint64 utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toSecsSinceEpoch();
}

struct Reading
{
    const char *what;
    const char *zone;
    const char16_t *moment;
    qint64 now;
    // True when the clock at `now` counts as showing `moment`, so the mismatch text must be empty.
    bool reads;
};

} // namespace

TEST(FakedMoment, TheClockReadsTheMomentAsAnInstantOrALittleAfterIt)
{
    const std::vector<Reading> readings{
        {"at the moment", "America/Santiago", u"2026-09-05 23:55:00", utc("2026-09-06T03:55:00Z"), true},
        {"a child after the skipped midnight, whose face reads 01:00", "America/Santiago", u"2026-09-05 23:59:59",
         utc("2026-09-06T04:00:01Z"), true},
        {"a child minutes later, across the skipped midnight", "America/Santiago", u"2026-09-05 23:55:00",
         utc("2026-09-06T04:00:01Z"), true},
        {"the repeated hour, at its second pass", "Europe/Paris", u"2026-10-25 02:55:00", utc("2026-10-25T01:55:00Z"),
         true},
        {"a child after the clocks went back, whose face reads 02:05", "Europe/Paris", u"2026-10-25 02:55:00",
         utc("2026-10-25T01:05:00Z"), true},
        {"the zone's instant, far east of UTC", "Pacific/Kiritimati", u"2026-07-15 07:00:00",
         utc("2026-07-14T17:00:00Z"), true},
        {"the latest start allowed", "Europe/Paris", u"2026-06-10 23:55:00",
         utc("2026-06-10T21:55:00Z") + kFakedMomentLatestStartSecs, true},
        {"a clock that did not take, weeks after", "Europe/Paris", u"2026-12-31 23:55:00", utc("2027-01-20T10:00:00Z"),
         false},
        {"the face as if it were UTC", "Pacific/Kiritimati", u"2026-07-15 07:00:00", utc("2026-07-15T07:00:00Z"),
         false},
        {"before the moment", "America/Los_Angeles", u"2026-07-15 21:00:00", utc("2026-07-16T03:59:59Z"), false},
        {"past the latest start", "Europe/Paris", u"2026-06-10 23:55:00",
         utc("2026-06-10T21:55:00Z") + kFakedMomentLatestStartSecs + 1, false},
        {"a moment the clocks skip", "America/Santiago", u"2026-09-06 00:30:00", utc("2026-09-06T04:30:00Z"), false},
        {"a moment that cannot be read", "Europe/Paris", u"2026-06-10T23:55:00", utc("2026-06-10T21:55:00Z"), false},
    };
    for (const Reading &r : readings) {
        SCOPED_TRACE(r.what);
        const QTimeZone zone(r.zone);
        // A zone missing from the system's data stops here by name instead of showing up as a
        // wrong reading.
        ASSERT_TRUE(zone.isValid()) << r.zone;
        const QString mismatch = fakedMomentMismatch(QString::fromUtf16(r.moment), zone, r.now);
        EXPECT_EQ(mismatch.isEmpty(), r.reads) << mismatch.toStdString();
    }
}

TEST(FakedMoment, AClockThatDidNotTakeIsToldWithWhatItReads)
{
    const QString mismatch =
        fakedMomentMismatch(u"2026-09-05 23:55:00"_s, QTimeZone("America/Santiago"), utc("2026-12-17T08:48:21Z"));
    // 08:48:21Z is told in the zone's own time: Santiago is at -03:00 in December, so it reads
    // 05:48:21.
    EXPECT_TRUE(mismatch.contains(u"2026-12-17T05:48:21-03:00"_s)) << mismatch.toStdString();
    EXPECT_TRUE(mismatch.contains(u"libfaketime"_s)) << mismatch.toStdString();
}
