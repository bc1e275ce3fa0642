/*
 * Derives a staff member's rights, role and id from the member's JSON, without keeping any state.
 * The two general rights take a boolean flag and otherwise fall back to the manager role.
 * Per-screen rights ask the flag, the permission list and the role in that order, and the first
 * source present decides. A missing member or one that is not an object has no rights.
 */
#include "staff_rights.h"

#include "core/member_id.h"

namespace {

bool flagOrManager(const std::optional<Json> &staff, const char *key)
{
    if (!staff || !staff->is_object())
        return false;
    const auto flag = staff->find(key);
    // A flag of another type, such as 1 or "true", is ignored and the role decides; in
    // staffHasPermission the same flag denies.
    if (flag != staff->end() && flag->is_boolean())
        return flag->get<bool>();
    return staffRoleOf(staff) == "manager";
}

} // namespace

bool staffCanAccessSettings(const std::optional<Json> &staff)
{
    return flagOrManager(staff, "can_access_settings");
}

bool staffCanSeePrintQueue(const std::optional<Json> &staff)
{
    return flagOrManager(staff, "show_print_queue");
}

bool staffHasPermission(const std::optional<Json> &staff, const char *right,
                        std::initializer_list<const char *> defaultRoles)
{
    if (!staff || !staff->is_object())
        return false;
    const std::string name(right);
    const auto flag = staff->find("can_" + name);
    // For the right "refund", a can_refund of "yes" denies even a default role, while null counts
    // as absent and moves on to the list.
    if (flag != staff->end() && !flag->is_null())
        return flag->is_boolean() && flag->get<bool>();
    const auto permissions = staff->find("permissions");
    if (permissions != staff->end() && permissions->is_array()) {
        for (const Json &entry : *permissions) {
            if (entry.is_string() && entry.get<std::string>() == name)
                return true;
        }
        // A list that is present has the last word: an empty one denies, whatever the role.
        return false;
    }
    const std::string roleName = staffRoleOf(staff);
    for (const char *granted : defaultRoles) {
        if (roleName == granted)
            return true;
    }
    return false;
}

std::optional<qint64> staffIdOf(const std::optional<Json> &staff)
{
    if (const auto id = MemberId::of(staff))
        return id->value;
    return std::nullopt;
}

std::optional<qint64> staffIntegerIdOf(const std::optional<Json> &staff)
{
    if (const auto id = staff ? MemberId::fromInteger(jsonMember(*staff, "id")) : std::nullopt)
        return id->value;
    return std::nullopt;
}

std::string staffRoleOf(const std::optional<Json> &staff)
{
    if (!staff || !staff->is_object())
        return {};
    const auto role = staff->find("role");
    return role != staff->end() && role->is_string() ? role->get<std::string>() : std::string();
}
