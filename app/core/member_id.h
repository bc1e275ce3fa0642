#pragma once

#include "core/json.h"

#include <QtGlobal>

#include <optional>

// The id of a staff member as a staff session map gives it: the map's "id" when that is a number,
// else the "id" of its nested "staff" map. Only a whole number from 1 up that an integer holds names
// a member (7 and 7.0 do); a fraction, a number past the integers, 0 or below, text, a boolean or
// null names no one. A number that does not name a member is not passed over for the nested one:
// such a map is not trusted to say who is signed in. Every reader of the signed-in member's id
// goes through here.
struct MemberId
{
    qint64 value = 0;

    [[nodiscard]] static std::optional<MemberId> of(const Json &staff);
    [[nodiscard]] static std::optional<MemberId> of(const std::optional<Json> &staff);
    // One JSON value read as a member id, by the same rule.
    [[nodiscard]] static std::optional<MemberId> fromValue(const Json &value);

    friend bool operator==(const MemberId &, const MemberId &) = default;
};
