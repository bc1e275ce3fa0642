#pragma once

#include "core/json.h"

#include <optional>

// What the signed-in member may see and do on the orders screen, worked out once from the staff
// map and the terminal configuration. The default roles of a right are cashier and manager.
class OrdersRights final
{
public:
    OrdersRights() = default;
    OrdersRights(const std::optional<Json> &staff, const Json &config);

    [[nodiscard]] static bool hasStaffPermission(const std::optional<Json> &staff, const char *right);
    // A waiter taking orders without a table: the "take-away" place reads "Sur place".
    [[nodiscard]] static bool directWaiterWithoutTable(const std::optional<Json> &staff);

    // Refused only when `can_view_orders` is the boolean false.
    [[nodiscard]] bool canViewOrders() const { return _viewOrders; }
    [[nodiscard]] bool canPrintOrders() const { return _printOrders; }
    [[nodiscard]] bool canPrintLabels() const { return _printLabels; }
    [[nodiscard]] bool canViewSessionJournal() const { return _viewJournal; }
    [[nodiscard]] bool canSeePrintQueue() const { return _printQueue; }
    [[nodiscard]] bool canAccessSettings() const { return _settings; }
    [[nodiscard]] bool showsSessionTotal() const { return _sessionTotal; }
    [[nodiscard]] bool directWaiter() const { return _directWaiter; }
    // The own-orders hint: cashiers and managers, while no filter is active.
    [[nodiscard]] bool showsOwnOrdersHint(int activeFilterCount) const
    {
        return _cashierOrManager && activeFilterCount == 0;
    }

private:
    bool _viewOrders = true;
    bool _printOrders = false;
    bool _printLabels = false;
    bool _viewJournal = false;
    bool _printQueue = false;
    bool _settings = false;
    bool _sessionTotal = true;
    bool _directWaiter = false;
    bool _cashierOrManager = false;
};
