#pragma once

#include <QCoro/QCoroTask>

#include <functional>

// A slot through which the session journal, opened above the orders screen, runs that screen's
// closing of the own session or of the business day. The service container holds the two slots
// (ordersScreenCloseSessionHook, ordersScreenCloseDayHook). Each slot remembers the screen that
// set it, so a screen closing late never clears the slot of a newer one.
class ClosingHook final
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
