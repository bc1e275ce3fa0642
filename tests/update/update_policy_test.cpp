/*
 * Checks how update settings become a policy: the automatic update switch and a daily time window.
 * Settings are parsed from JSON text, bounds are normalised and turned into minutes, and a time of
 * day is tested against them. A bound that cannot be read lifts the restriction, while a switch of
 * the wrong type is an error.
 */
#include "core/errors.h"
#include "update/update_policy.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Throws when the JSON itself is malformed as well as when the policy rejects a value, so the
// cases below must be valid JSON.
UpdatePolicy policy(const char *json)
{
    return UpdatePolicy::fromSettings(Json::parse(json));
}

QTime at(const char *text)
{
    return QTime::fromString(QString::fromLatin1(text), u"HH:mm"_s);
}

} // namespace

// The start belongs to the window and the end does not. A start later than the end wraps past
// midnight, so 22:00 to 06:00 holds 23:30 and 05:59 but not 06:00 or 21:59.
TEST(UpdatePolicy, WindowBoundsAndCrossingMidnight)
{
    struct Case
    {
        const char *settings;
        const char *now;
        bool inside;
    };
    // Equal bounds, a missing bound or an unreadable one leave every time open. The update_ keys
    // win over the short ones, and null counts as absent: with both starts given 09:00 is inside
    // from 08:00, but with null the 10:00 start applies and 09:00 is outside. A start of -1:00 is
    // minute -60, so 00:30 lies inside a window that ends at 01:00.
    const Case cases[] = {
        {R"({"update_window_start":"08:00","update_window_end":"18:00"})", "08:00", true},
        {R"({"update_window_start":"08:00","update_window_end":"18:00"})", "17:59", true},
        {R"({"update_window_start":"08:00","update_window_end":"18:00"})", "18:00", false},
        {R"({"update_window_start":"08:00","update_window_end":"18:00"})", "07:59", false},
        {R"({"update_window_start":"22:00","update_window_end":"06:00"})", "23:30", true},
        {R"({"update_window_start":"22:00","update_window_end":"06:00"})", "00:00", true},
        {R"({"update_window_start":"22:00","update_window_end":"06:00"})", "05:59", true},
        {R"({"update_window_start":"22:00","update_window_end":"06:00"})", "06:00", false},
        {R"({"update_window_start":"22:00","update_window_end":"06:00"})", "21:59", false},
        {R"({"update_window_start":"03:00","update_window_end":"03:00"})", "12:00", true},
        {R"({"update_window_start":"08:00"})", "03:00", true},
        {R"({"update_window_end":"08:00"})", "23:00", true},
        {R"({"update_window_start":"08:00:00","update_window_end":"09:00"})", "23:00", true},
        {R"({"update_window_start":"8h00","update_window_end":"09:00"})", "23:00", true},
        {R"({"update_window_start":8,"update_window_end":"09:00"})", "23:00", true},
        {R"({"window_start":"08:00","window_end":"09:00"})", "10:00", false},
        {R"({"update_window_start":"08:00","window_start":"10:00","update_window_end":"12:00"})", "09:00", true},
        {R"({"update_window_start":null,"window_start":"10:00","update_window_end":"12:00"})", "09:00", false},
        {R"({"update_window_start":" 7:5","update_window_end":"+9:00"})", "07:05", true},
        {R"({"update_window_start":"18:00","update_window_end":"24:00"})", "23:59", true},
        {R"({"update_window_start":"18:00","update_window_end":"24:00"})", "17:59", false},
        // Bounds are not held to a day: 25:70 is minute 1570, which no time of day reaches, so the
        // window from it to 09:00 is only the morning; the same with an hour past 32 bits of minutes.
        {R"({"update_window_start":"25:70","update_window_end":"09:00"})", "23:00", false},
        {R"({"update_window_start":"25:70","update_window_end":"09:00"})", "08:59", true},
        {R"({"update_window_start":"35791395:00","update_window_end":"09:00"})", "23:00", false},
        {R"({"update_window_start":"35791395:00","update_window_end":"09:00"})", "00:00", true},
        {R"({"update_window_start":"-1:00","update_window_end":"01:00"})", "00:30", true},
        {R"({"update_window_start":"-1:00","update_window_end":"01:00"})", "01:00", false},
        // Minutes past 64 bits: unreadable, no restriction.
        {R"({"update_window_start":"9223372036854775807:00","update_window_end":"09:00"})", "23:00", true},
        {"{}", "12:00", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(policy(c.settings).isWithinWindow(at(c.now)), c.inside) << c.settings << " at " << c.now;
}

TEST(UpdatePolicy, ReadsTheSwitchAndNormalisesBounds)
{
    // An absent switch and a null one both mean enabled. Other types are not converted: the string
    // "true" and the number 1 throw.
    EXPECT_TRUE(policy("{}").autoUpdateEnabled);
    EXPECT_TRUE(policy(R"({"auto_update_enabled":null})").autoUpdateEnabled);
    EXPECT_FALSE(policy(R"({"auto_update_enabled":false})").autoUpdateEnabled);
    EXPECT_THROW(policy(R"({"auto_update_enabled":"true"})"), InvalidDataError);
    EXPECT_THROW(policy(R"({"auto_update_enabled":1})"), InvalidDataError);

    // Hours and minutes are padded to two digits. Unlike the switch, a bound of the wrong type or
    // form gives no value instead of an exception.
    EXPECT_EQ(UpdatePolicy::_readTime(Json("7:5")), u"07:05"_s);
    EXPECT_FALSE(UpdatePolicy::_readTime(Json("8h00")));
    EXPECT_FALSE(UpdatePolicy::_readTime(Json(800)));
    const UpdatePolicy empty = policy("{}");
    EXPECT_FALSE(empty.windowStart);
    EXPECT_FALSE(empty.windowEnd);
}

TEST(UpdatePolicy, BoundsAreNotHeldToADayAndNeverOverflow)
{
    // The two results are separate because a bound can be written in normal form and still have no
    // usable minute count.
    struct Case
    {
        const char *bound;
        std::optional<QString> normalised;
        std::optional<qint64> minutes;
    };
    // Minutes are hours times 60 plus minutes, without range limits: 25:70 gives 1500 + 70 = 1570
    // and 08:-5 gives 480 - 5 = 475. The 64-bit limit is met exactly at 153722867280912930:7,
    // since 153722867280912930 * 60 + 7 = 9223372036854775807; with 8 minutes the sum no longer
    // fits and there is no value.
    const Case cases[] = {
        {"7:5", u"07:05"_s, 425},
        {"00:00", u"00:00"_s, 0},
        {"24:00", u"24:00"_s, 1440},
        {"25:70", u"25:70"_s, 1570},
        {"12:60", u"12:60"_s, 780},
        {" +9 : 007 ", u"09:07"_s, 547},
        {"-1:00", u"-1:00"_s, -60},
        {"08:-5", u"08:-5"_s, 475},
        {"-0:-0", u"00:00"_s, 0},
        // Past 32 bits once in minutes: counted in 64.
        {"35791395:00", u"35791395:00"_s, 2147483700LL},
        {"2147483647:2147483647", u"2147483647:2147483647"_s, 2147483647LL * 61},
        {"-2147483648:-59", u"-2147483648:-59"_s, -2147483648LL * 60 - 59},
        // Hours that fit 64 bits but whose minutes do not.
        {"153722867280912931:00", u"153722867280912931:00"_s, std::nullopt},
        {"9223372036854775807:00", u"9223372036854775807:00"_s, std::nullopt},
        {"-9223372036854775808:00", u"-9223372036854775808:00"_s, std::nullopt},
        {"153722867280912930:7", u"153722867280912930:07"_s, 153722867280912930LL * 60 + 7},
        {"153722867280912930:8", u"153722867280912930:08"_s, std::nullopt},
        // Numbers no 64-bit integer holds, and texts that are no two whole numbers.
        {"99999999999999999999:00", std::nullopt, std::nullopt},
        {"08:00:00", std::nullopt, std::nullopt},
        {"8h00", std::nullopt, std::nullopt},
        {"8.5:00", std::nullopt, std::nullopt},
        {":30", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bound);
        EXPECT_EQ(UpdatePolicy::_readTime(Json(c.bound)), c.normalised);
        // Takes the raw text and not the normalised one, so spaces, signs and leading zeros must
        // be understood here as well.
        EXPECT_EQ(UpdatePolicy::_minutes(QString::fromUtf8(c.bound)), c.minutes);
    }
}
