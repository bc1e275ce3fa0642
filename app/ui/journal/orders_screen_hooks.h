#pragma once

#include <QCoro/QCoroTask>

#include <functional>

// An orders screen's closing action, run from the session journal opened above it.
using OrdersScreenHook = std::function<QCoro::Task<>()>;

// Process-wide slots: an open orders screen sets them to its close-session and close-day actions
// and empties them when it closes. Empty while no orders screen exists.
OrdersScreenHook &ordersScreenCloseSessionHook();
OrdersScreenHook &ordersScreenCloseDayHook();
