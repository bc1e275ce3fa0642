/*
 * Answers where the signed-in member may sell, from a copy of the staff map. A boolean flag in the
 * map decides; the role is asked when the flag is missing or of another type. allows() applies
 * both answers to one cart.
 */
#include "till/order_taking_rules.h"

#include "core/staff_rights.h"

OrderTakingRules::OrderTakingRules(std::optional<Json> staff) : _staff(std::move(staff))
{
    if (_staff && !_staff->is_object())
        _staff.reset();
}

bool OrderTakingRules::_isWaiter() const
{
    return staffRoleOf(_staff) == "waiter";
}

bool OrderTakingRules::canUseOffPremise() const
{
    if (_staff) {
        const Json &flag = jsonMember(*_staff, "can_use_off_premise");
        if (flag.is_boolean())
            return flag.get<bool>();
    }
    return !_isWaiter();
}

bool OrderTakingRules::canOrderWithoutTable() const
{
    if (!_staff)
        return true;
    const Json &flag = jsonMember(*_staff, "can_order_without_table");
    if (flag.is_boolean())
        return flag.get<bool>();
    if (!_isWaiter())
        return true;
    // A waiter without the flag needs a table unless work_mode is "direct"; a missing mode
    // therefore means a table.
    const Json &mode = jsonMember(*_staff, "work_mode");
    return mode.is_string() && mode.get<std::string>() == "direct";
}

bool OrderTakingRules::marksDineInWithoutTable() const
{
    return _isWaiter() && canOrderWithoutTable();
}

bool OrderTakingRules::allows(const CartState &cart) const
{
    if (!cart.tableId && !canOrderWithoutTable())
        return false;
    return !cart.delivery.deliveryMethodId || canUseOffPremise();
}
