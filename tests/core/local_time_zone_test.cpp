/*
 * Checks that the call gives an unset TZ a value without moving the zone or offset Qt reports, and
 * that it leaves a TZ already set untouched, even an empty one.
 */
#include "core/local_time_zone.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Puts TZ back as the test found it.
struct KeptZoneSetting
{
    // Unset is kept as nullopt, apart from empty: the destructor removes the variable in the first
    // case and writes it back empty in the second.
    std::optional<QByteArray> before =
        qEnvironmentVariableIsSet("TZ") ? std::optional(qgetenv("TZ")) : std::nullopt;
    ~KeptZoneSetting()
    {
        if (before)
            qputenv("TZ", *before);
        else
            qunsetenv("TZ");
    }
};

} // namespace

TEST(LocalTimeZone, WithNoZoneSetTheSystemsIsReadOnceAndStaysTheSame)
{
    KeptZoneSetting kept;
    qunsetenv("TZ");
    // Zone and offset are taken before the call, so they are the system's own answer to compare
    // with.
    const QByteArray systemZone = QTimeZone::systemTimeZoneId();
    const QDateTime instant = QDateTime(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC);
    const int offset = instant.toLocalTime().offsetFromUtc();

    readLocalTimeZoneOnce();
#ifndef Q_OS_WIN
    EXPECT_EQ(qgetenv("TZ"), QByteArray(":/etc/localtime"));
#endif
    EXPECT_EQ(QTimeZone::systemTimeZoneId(), systemZone);
    EXPECT_EQ(instant.toLocalTime().offsetFromUtc(), offset);
}

TEST(LocalTimeZone, AZoneAlreadySetIsLeftAsItIs)
{
    KeptZoneSetting kept;
    // An empty TZ means UTC to the C library: it is a choice too.
    for (const QByteArray &zone : {QByteArray("Africa/Casablanca"), QByteArray()}) {
        qputenv("TZ", zone);
        readLocalTimeZoneOnce();
        EXPECT_TRUE(qEnvironmentVariableIsSet("TZ"));
        EXPECT_EQ(qgetenv("TZ"), zone);
    }
}
