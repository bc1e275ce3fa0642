#include "staff_rights.h"

namespace {

bool flagOrManager(const std::optional<Json> &staff, const char *key)
{
    if (!staff || !staff->is_object())
        return false;
    const auto flag = staff->find(key);
    if (flag != staff->end() && flag->is_boolean())
        return flag->get<bool>();
    const auto role = staff->find("role");
    return role != staff->end() && role->is_string() && role->get<std::string>() == "manager";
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
