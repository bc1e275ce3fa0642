#include "core/errors.h"
#include "update/update_policy.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

UpdatePolicy policy(const char *json)
{
    return UpdatePolicy::fromSettings(Json::parse(json));
}

QTime at(const char *text)
{
    return QTime::fromString(QString::fromLatin1(text), u"HH:mm"_s);
}

} // namespace

TEST(UpdatePolicy, WindowBoundsAndCrossingMidnight)
{
    struct Case
    {
        const char *settings;
        const char *now;
        bool inside;
    };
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
        // A bound that is no time of day is unreadable: no restriction.
        {R"({"update_window_start":"25:70","update_window_end":"09:00"})", "23:00", true},
        {R"({"update_window_start":"35791395:00","update_window_end":"09:00"})", "23:00", true},
        {"{}", "12:00", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(policy(c.settings).isWithinWindow(at(c.now)), c.inside) << c.settings << " at " << c.now;
}

TEST(UpdatePolicy, ReadsTheSwitchAndNormalisesBounds)
{
    EXPECT_TRUE(policy("{}").autoUpdateEnabled);
    EXPECT_TRUE(policy(R"({"auto_update_enabled":null})").autoUpdateEnabled);
    EXPECT_FALSE(policy(R"({"auto_update_enabled":false})").autoUpdateEnabled);
    EXPECT_THROW(policy(R"({"auto_update_enabled":"true"})"), InvalidDataError);
    EXPECT_THROW(policy(R"({"auto_update_enabled":1})"), InvalidDataError);

    EXPECT_EQ(UpdatePolicy::_readTime(Json("7:5")), u"07:05"_s);
    EXPECT_FALSE(UpdatePolicy::_readTime(Json("8h00")));
    EXPECT_FALSE(UpdatePolicy::_readTime(Json(800)));
    const UpdatePolicy empty = policy("{}");
    EXPECT_FALSE(empty.windowStart);
    EXPECT_FALSE(empty.windowEnd);
}

TEST(UpdatePolicy, BoundsOutsideTheDayAreUnreadable)
{
    const std::pair<QString, std::optional<int>> cases[] = {
        {u"00:00"_s, 0},          {u"23:59"_s, 1439},        {u"24:00"_s, 1440},
        {u"24:01"_s, std::nullopt}, {u"25:70"_s, std::nullopt}, {u"12:60"_s, std::nullopt},
        {u"-1:00"_s, std::nullopt}, {u"08:-5"_s, std::nullopt},
        // Past these, hours times 60 no longer fit an int.
        {u"35791395:00"_s, std::nullopt}, {u"2147483647:2147483647"_s, std::nullopt},
    };
    for (const auto &[bound, minutes] : cases) {
        EXPECT_EQ(UpdatePolicy::_minutes(bound), minutes) << bound.toStdString();
        EXPECT_EQ(UpdatePolicy::_readTime(Json(bound.toStdString())).has_value(), minutes.has_value())
            << bound.toStdString();
    }
}
