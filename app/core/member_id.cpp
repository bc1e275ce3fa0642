/*
 * Reads a staff member's id from JSON at two levels of strictness: fromInteger takes only JSON
 * integers, fromValue also truncates decimals. of() and ofIntegers() try the map's own "id" first,
 * then the nested "staff" map's; an absent member reads as null, which gives none.
 */
#include "member_id.h"

#include <cmath>
#include <cstdint>
#include <limits>

std::optional<MemberId> MemberId::fromInteger(const Json &value)
{
    // Tested first because is_number_integer() is also true for unsigned values:
    // 9223372036854775808 would pass there and not fit a qint64.
    if (value.is_number_unsigned()) {
        const auto whole = value.get<std::uint64_t>();
        if (whole > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return MemberId{static_cast<qint64>(whole)};
    }
    if (value.is_number_integer())
        return MemberId{value.get<qint64>()};
    return std::nullopt;
}

std::optional<MemberId> MemberId::fromValue(const Json &value)
{
    if (!value.is_number_float())
        return fromInteger(value);
    const double number = value.get<double>();
    // 2^63 is the first double past the integers on either side; truncating anything from there on
    // (or NaN) is undefined.
    constexpr double kPastIntegers = 9223372036854775808.0;
    if (!std::isfinite(number) || number >= kPastIntegers || number <= -kPastIntegers)
        return std::nullopt;
    // Truncates towards zero: 7.9 gives 7, -7.9 gives -7.
    return MemberId{static_cast<qint64>(number)};
}

std::optional<MemberId> MemberId::of(const Json &staff)
{
    if (!staff.is_object())
        return std::nullopt;
    if (const auto own = fromValue(jsonMember(staff, "id")))
        return own;
    return fromValue(jsonMember(jsonMember(staff, "staff"), "id"));
}

std::optional<MemberId> MemberId::of(const std::optional<Json> &staff)
{
    return staff ? of(*staff) : std::nullopt;
}

std::optional<MemberId> MemberId::ofIntegers(const Json &staff)
{
    if (const auto own = fromInteger(jsonMember(staff, "id")))
        return own;
    return fromInteger(jsonMember(jsonMember(staff, "staff"), "id"));
}
