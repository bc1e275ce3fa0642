/*
 * Turns the staff map and the terminal configuration into a fixed set of yes/no answers in one
 * pass. A change of either is seen only by building a new object.
 */
#include "orders_rights.h"

#include "core/staff_rights.h"

bool OrdersRights::hasStaffPermission(const std::optional<Json> &staff, const char *right)
{
    return staffHasPermission(staff, right, {"cashier", "manager"});
}

bool OrdersRights::directWaiterWithoutTable(const std::optional<Json> &staff)
{
    // The reads below dereference staff, so they count on the role being "waiter" only when the
    // map is there.
    if (staffRoleOf(staff) != "waiter")
        return false;
    // A boolean here outranks work_mode: false with a "direct" mode still answers false. Only a
    // missing or non-boolean flag lets the mode decide.
    const auto flag = staff->find("can_order_without_table");
    if (flag != staff->end() && flag->is_boolean())
        return flag->get<bool>();
    const auto mode = staff->find("work_mode");
    return mode != staff->end() && mode->is_string() && mode->get<std::string>() == "direct";
}

OrdersRights::OrdersRights(const std::optional<Json> &staff, const Json &config)
{
    const std::string role = staffRoleOf(staff);
    if (staff && staff->is_object()) {
        const auto view = staff->find("can_view_orders");
        _viewOrders = !(view != staff->end() && view->is_boolean() && !view->get<bool>());
    }
    // A waiter never prints orders, even with the right granted; labels have no such exception.
    _printOrders = role != "waiter" && hasStaffPermission(staff, "print_orders");
    _printLabels = hasStaffPermission(staff, "print_labels");
    _viewJournal = hasStaffPermission(staff, "view_session_journal");
    _printQueue = staffCanSeePrintQueue(staff);
    _settings = staffCanAccessSettings(staff);
    // Only a waiter can lose the session total, and only through a boolean false; without a
    // settings object it stays shown.
    if (role == "waiter") {
        const Json *settings = nullptr;
        if (config.is_object()) {
            const auto found = config.find("settings");
            if (found != config.end() && found->is_object())
                settings = &*found;
        }
        if (settings) {
            const auto flag = settings->find("waiters_can_view_session_total");
            _sessionTotal = !(flag != settings->end() && flag->is_boolean() && !flag->get<bool>());
        }
    }
    _directWaiter = directWaiterWithoutTable(staff);
    _cashierOrManager = role == "cashier" || role == "manager";
}
