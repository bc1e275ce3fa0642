#pragma once

#include "core/json.h"

#include <QtGlobal>

#include <optional>

// The id of a staff member as a staff session map gives it, read in one place. The map's "id" when
// that is a number, else the "id" of its nested "staff" map; a decimal is truncated to an integer.
// A number no 64-bit integer holds (NaN, infinity, past 2^63) names no one: converting it would be
// undefined. The places that take only a JSON integer (the heartbeat, the sign-out, the offline
// records' key) read it with the integer forms.
struct MemberId
{
    qint64 value = 0;

    [[nodiscard]] static std::optional<MemberId> of(const Json &staff);
    [[nodiscard]] static std::optional<MemberId> of(const std::optional<Json> &staff);
    // One JSON number read as a member id: truncated, or none when no integer holds it.
    [[nodiscard]] static std::optional<MemberId> fromValue(const Json &value);
    // One JSON value read as a member id only when it is a JSON integer an integer holds.
    [[nodiscard]] static std::optional<MemberId> fromInteger(const Json &value);
    // The map's "id" when it is a JSON integer, else its nested "staff" map's.
    [[nodiscard]] static std::optional<MemberId> ofIntegers(const Json &staff);

    friend bool operator==(const MemberId &, const MemberId &) = default;
};
