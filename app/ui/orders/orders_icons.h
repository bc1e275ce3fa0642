#pragma once

#include <QIcon>

class QWidget;

// The pictures of the orders screen, in one place so the whole screen changes look together.
enum class OrdersIcon {
    Sync, Tables, Language, Logout, Menu, Print, Filters, Search, Clear, Split, Settle, Paid,
    History, Add, Merge, Lock, ArrowDown, ArrowUp, Offline, Person, Badge, Calendar, Receipt,
    Delivery, Takeaway, Table, Journal, Settings,
};

[[nodiscard]] QIcon ordersIcon(OrdersIcon icon, const QWidget *context);
