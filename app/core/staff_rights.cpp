#include "staff_rights.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

bool flagOrManager(const std::optional<Json> &staff, const char *key)
{
    if (!staff || !staff->is_object())
        return false;
    const auto flag = staff->find(key);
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
    if (flag != staff->end() && !flag->is_null())
        return flag->is_boolean() && flag->get<bool>();
    const auto permissions = staff->find("permissions");
    if (permissions != staff->end() && permissions->is_array()) {
        for (const Json &entry : *permissions) {
            if (entry.is_string() && entry.get<std::string>() == name)
                return true;
        }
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
    if (!staff || !staff->is_object())
        return std::nullopt;
    const auto numeric = [](const Json &map) -> std::optional<qint64> {
        const auto id = map.find("id");
        if (id == map.end() || !id->is_number())
            return std::nullopt;
        if (id->is_number_float()) {
            const double value = id->get<double>();
            // Truncation of a value an integer cannot hold is undefined: such an id names no one.
            if (!std::isfinite(value) || std::fabs(value) >= 9.0e18)
                return std::nullopt;
            return static_cast<qint64>(value);
        }
        if (id->is_number_unsigned()) {
            const auto value = id->get<std::uint64_t>();
            if (value > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
                return std::nullopt;
            return static_cast<qint64>(value);
        }
        return id->get<qint64>();
    };
    if (const auto id = numeric(*staff))
        return id;
    const auto nested = staff->find("staff");
    if (nested != staff->end() && nested->is_object())
        return numeric(*nested);
    return std::nullopt;
}

std::string staffRoleOf(const std::optional<Json> &staff)
{
    if (!staff || !staff->is_object())
        return {};
    const auto role = staff->find("role");
    return role != staff->end() && role->is_string() ? role->get<std::string>() : std::string();
}
