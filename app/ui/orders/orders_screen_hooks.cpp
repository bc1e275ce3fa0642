/*
 * Keeps an action together with the owner that set it; a later set replaces both, and clearing for
 * another owner changes nothing.
 */
#include "orders_screen_hooks.h"

void OrdersScreenHook::set(const void *owner, Action action)
{
    _owner = owner;
    _action = std::move(action);
}

void OrdersScreenHook::clear(const void *owner)
{
    if (_owner != owner)
        return;
    _owner = nullptr;
    _action = {};
}

OrdersScreenHook &ordersScreenCloseSessionHook()
{
    static OrdersScreenHook hook;
    return hook;
}

OrdersScreenHook &ordersScreenCloseDayHook()
{
    static OrdersScreenHook hook;
    return hook;
}
