#include "member_id.h"

#include <cmath>
#include <cstdint>
#include <limits>

std::optional<MemberId> MemberId::fromValue(const Json &value)
{
    if (value.is_number_unsigned()) {
        const auto whole = value.get<std::uint64_t>();
        if (whole == 0 || whole > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return MemberId{static_cast<qint64>(whole)};
    }
    if (value.is_number_integer()) {
        const auto whole = value.get<qint64>();
        if (whole <= 0)
            return std::nullopt;
        return MemberId{whole};
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 2^63 is the first double past the integers; converting anything from there on (or NaN)
        // is undefined.
        constexpr double kPastIntegers = 9223372036854775808.0;
        if (!std::isfinite(number) || number < 1.0 || number >= kPastIntegers || std::trunc(number) != number)
            return std::nullopt;
        return MemberId{static_cast<qint64>(number)};
    }
    return std::nullopt;
}

std::optional<MemberId> MemberId::of(const Json &staff)
{
    if (!staff.is_object())
        return std::nullopt;
    const auto id = staff.find("id");
    if (id != staff.end() && id->is_number())
        return fromValue(*id);
    const auto nested = staff.find("staff");
    if (nested == staff.end() || !nested->is_object())
        return std::nullopt;
    return fromValue(jsonMember(*nested, "id"));
}

std::optional<MemberId> MemberId::of(const std::optional<Json> &staff)
{
    return staff ? of(*staff) : std::nullopt;
}
