#include "core/member_id.h"
#include "core/staff_rights.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

std::optional<qint64> idOf(const Json &staff)
{
    const auto id = MemberId::of(staff);
    return id ? std::optional<qint64>(id->value) : std::nullopt;
}

} // namespace

TEST(MemberId, OnlyAWholePositiveNumberAnIntegerHoldsNamesAMember)
{
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    struct Case
    {
        const char *what;
        Json id;
        std::optional<qint64> member;
    };
    const Case cases[] = {
        {"integer", 7, 7},
        {"whole decimal", 7.0, 7},
        {"fraction", 7.5, std::nullopt},
        {"just under the next whole", 6.999999, std::nullopt},
        {"past the integers", 1e300, std::nullopt},
        {"2^63 as a decimal", 9223372036854775808.0, std::nullopt},
        {"largest decimal an integer holds", 9223372036854774784.0, 9223372036854774784},
        {"largest integer", largest, largest},
        {"unsigned past the integers", std::uint64_t(largest) + 1, std::nullopt},
        {"unsigned within them", std::uint64_t(12), 12},
        {"zero", 0, std::nullopt},
        {"negative", -1, std::nullopt},
        {"negative decimal", -7.0, std::nullopt},
        {"infinity", std::numeric_limits<double>::infinity(), std::nullopt},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {"text", "7", std::nullopt},
        {"boolean", true, std::nullopt},
        {"null", nullptr, std::nullopt},
        {"list", Json::array({7}), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(idOf(Json{{"id", c.id}}), c.member);
        EXPECT_EQ(idOf(Json{{"staff", {{"id", c.id}}}}), c.member) << "the nested map's id reads alike";
        const auto read = MemberId::fromValue(c.id);
        EXPECT_EQ(read ? std::optional<qint64>(read->value) : std::nullopt, c.member);
    }
}

TEST(MemberId, TheMapsOwnIdDecidesBeforeTheNestedOne)
{
    struct Case
    {
        const char *what;
        std::optional<Json> staff;
        std::optional<qint64> member;
    };
    const Case cases[] = {
        {"no map", std::nullopt, std::nullopt},
        {"not a map", Json::array({Json{{"id", 7}}}), std::nullopt},
        {"missing", Json{{"name", "Amal"}}, std::nullopt},
        {"own id first", Json{{"id", 7}, {"staff", {{"id", 9}}}}, 7},
        {"null own id", Json{{"id", nullptr}, {"staff", {{"id", 9}}}}, 9},
        {"text own id", Json{{"id", "7"}, {"staff", {{"id", 9}}}}, 9},
        // A number that names no one is not passed over: the map cannot say who is signed in.
        {"fraction over a nested id", Json{{"id", 7.5}, {"staff", {{"id", 9}}}}, std::nullopt},
        {"nested not a map", Json{{"staff", "9"}}, std::nullopt},
        {"nested without id", Json{{"staff", {{"name", "Amal"}}}}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto id = MemberId::of(c.staff);
        EXPECT_EQ(id ? std::optional<qint64>(id->value) : std::nullopt, c.member);
        EXPECT_EQ(staffIdOf(c.staff), c.member) << "the rights read the same id";
    }
}
