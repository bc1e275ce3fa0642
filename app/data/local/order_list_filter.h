#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>

// The open cash sessions that bound the orders list. Before the first load nothing is known and
// the list is not restricted by session at all.
struct OrderSessionScope
{
    bool loaded = false;
    QSet<qint64> openSessionIds;
    // Earliest opening among the open sessions (or the pending openings when none is open): orders
    // without a session taken since then still belong to the shift.
    std::optional<QDateTime> start;

    friend bool operator==(const OrderSessionScope &, const OrderSessionScope &) = default;
};

// Every condition of the orders list, already resolved: the waiter is a concrete id or none (every
// waiter), and "now" is fixed by the caller so one list is built from one instant.
struct OrderListFilter
{
    QString status = QStringLiteral("all");   // all, unpaid, paid
    QString mode = QStringLiteral("all");     // all, dine_in, takeaway, delivery, method:<key>
    QString payment = QStringLiteral("all");  // all, cash, card, mixed
    QString period = QStringLiteral("all");   // all, today, week
    std::optional<qint64> waiterId;           // none: no waiter condition
    QString search;                           // read through OrderListQuery::searchText
    bool newestFirst = true;
    OrderSessionScope scope;

    friend bool operator==(const OrderListFilter &, const OrderListFilter &) = default;
};
