/*
 * Holds the two process-wide hooks as function-local statics, each created empty on first call and
 * returned by reference so callers can set it.
 */
#include "orders_screen_hooks.h"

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
