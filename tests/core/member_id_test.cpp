/*
 * Runs JSON staff maps through the readers of a member's id and compares each result with a table.
 * The first test varies the kind of value an id holds and sets the truncating readers against the
 * ones that take integers only. The second varies where the id stands, in the map itself or in its
 * nested "staff" map, and checks that the rights code picks the same member.
 */
#include "core/member_id.h"
#include "core/staff_rights.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Flattens the MemberId to its plain number, so a result compares directly with the optional in
// the table and no member stays nullopt.
std::optional<qint64> idOf(const Json &staff)
{
    const auto id = MemberId::of(staff);
    return id ? std::optional<qint64>(id->value) : std::nullopt;
}

} // namespace

TEST(MemberId, ANumberIsTruncatedAndOnlyWhatNoIntegerHoldsNamesNoOne)
{
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    struct Case
    {
        const char *what;
        Json id;
        std::optional<qint64> member;
        std::optional<qint64> integer; // read by the integer forms
    };
    // Doubles just below 2^63 lie 1024 apart, so 9223372036854774784 (2^63 - 1024) is the last one
    // that fits, and 2^63 itself names no one. Truncation goes toward zero: -7.5 gives -7, not -8.
    // The integer forms refuse even 7.0, since they go by the stored type and not by the value.
    const Case cases[] = {
        {"integer", 7, 7, 7},
        {"whole decimal", 7.0, 7, std::nullopt},
        {"fraction", 7.5, 7, std::nullopt},
        {"just under the next whole", 6.999999, 6, std::nullopt},
        {"past the integers", 1e300, std::nullopt, std::nullopt},
        {"2^63 as a decimal", 9223372036854775808.0, std::nullopt, std::nullopt},
        {"-2^63 as a decimal", -9223372036854775808.0, std::nullopt, std::nullopt},
        {"largest decimal an integer holds", 9223372036854774784.0, 9223372036854774784, std::nullopt},
        {"largest integer", largest, largest, largest},
        {"unsigned past the integers", std::uint64_t(largest) + 1, std::nullopt, std::nullopt},
        {"unsigned within them", std::uint64_t(12), 12, 12},
        {"zero", 0, 0, 0},
        {"negative", -1, -1, -1},
        {"negative decimal", -7.5, -7, std::nullopt},
        {"infinity", std::numeric_limits<double>::infinity(), std::nullopt, std::nullopt},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), std::nullopt, std::nullopt},
        {"text", "7", std::nullopt, std::nullopt},
        {"boolean", true, std::nullopt, std::nullopt},
        {"null", nullptr, std::nullopt, std::nullopt},
        {"list", Json::array({7}), std::nullopt, std::nullopt},
    };
    const auto value = [](const std::optional<MemberId> &id) { return id ? std::optional<qint64>(id->value) : std::nullopt; };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(idOf(Json{{"id", c.id}}), c.member);
        EXPECT_EQ(idOf(Json{{"staff", {{"id", c.id}}}}), c.member) << "the nested map's id reads alike";
        EXPECT_EQ(value(MemberId::fromValue(c.id)), c.member);
        EXPECT_EQ(value(MemberId::fromInteger(c.id)), c.integer);
        EXPECT_EQ(value(MemberId::ofIntegers(Json{{"staff", {{"id", c.id}}}})), c.integer);
        EXPECT_EQ(staffIntegerIdOf(Json{{"id", c.id}}), c.integer);
        // Unlike MemberId::ofIntegers two lines up, this reader doesn't descend into "staff", so
        // even a plain 7 there gives nothing.
        EXPECT_EQ(staffIntegerIdOf(Json{{"staff", {{"id", c.id}}}}), std::nullopt) << "the map's own id only";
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
    // An own id decides only when it yields an integer: 7.5 truncates to 7 and wins over the
    // nested 9, while null, "7" and 1e300 yield none and let the 9 through. A list is not
    // searched, even when it holds a map with an id.
    const Case cases[] = {
        {"no map", std::nullopt, std::nullopt},
        {"not a map", Json::array({Json{{"id", 7}}}), std::nullopt},
        {"missing", Json{{"name", "Amal"}}, std::nullopt},
        {"own id first", Json{{"id", 7}, {"staff", {{"id", 9}}}}, 7},
        {"null own id", Json{{"id", nullptr}, {"staff", {{"id", 9}}}}, 9},
        {"text own id", Json{{"id", "7"}, {"staff", {{"id", 9}}}}, 9},
        {"fraction over a nested id", Json{{"id", 7.5}, {"staff", {{"id", 9}}}}, 7},
        {"no integer holds the own id", Json{{"id", 1e300}, {"staff", {{"id", 9}}}}, 9},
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
