#pragma once

#include <QCoro/QCoroTask>

#include <functional>

// The two process-wide slots through which the session journal, opened above the orders screen,
// runs that screen's closing of the own session and of the business day. Each slot remembers the
// screen that set it, so a screen closing late never clears the slot of a newer one.
class OrdersScreenHook final
{
public:
    using Action = std::function<QCoro::Task<>()>;

    void set(const void *owner, Action action);
    // Empties the slot only while it still holds owner's action.
    void clear(const void *owner);
    [[nodiscard]] bool isSet() const { return bool(_action); }
    [[nodiscard]] const void *owner() const { return _owner; }
    // The action, or an empty function.
    [[nodiscard]] const Action &action() const { return _action; }

private:
    const void *_owner = nullptr;
    Action _action;
};

[[nodiscard]] OrdersScreenHook &ordersScreenCloseSessionHook();
[[nodiscard]] OrdersScreenHook &ordersScreenCloseDayHook();
