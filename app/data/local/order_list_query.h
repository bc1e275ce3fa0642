#pragma once

#include "data/local/database_connection.h"
#include "data/local/query.h"
#include "data/local/tables.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

class ZantoDatabase;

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

// The orders list: one select over `orders`, every value bound (search text included). Within the
// open sessions it reads through the session index; before the scope is known, newest first along
// the creation index until the list is full.
class OrderListQuery final
{
public:
    static constexpr qint64 rowLimit = 300;
    static constexpr qint64 weekSeconds = 604800;

    // The text a search looks for: without control characters, which no one types and which
    // SQLite's LIKE would read as the end of the text (a NUL), then trimmed.
    [[nodiscard]] static QString searchText(const QString &search);
    // The server number a search text names: the text without a leading "CMD-" or "#" (any case),
    // read as an integer; -1 when it is not one, which no order carries.
    [[nodiscard]] static qint64 searchNumber(const QString &search);
    // The first instant of the period: the start of now's local day for "today" (local midnight,
    // or the first hour there is when the clocks skip midnight), now minus 7 days for any other
    // value but "all" (none).
    [[nodiscard]] static std::optional<QDateTime> periodStart(const QString &period, const QDateTime &now);

    [[nodiscard]] static Expr where(const OrdersTable &orders, const OrderListFilter &filter,
                                    const QDateTime &now);
    [[nodiscard]] static Select<OrdersTable> select(const ZantoDatabase &database, const OrderListFilter &filter,
                                                    const QDateTime &now);
    // The same select, unbound, for running inside a job.
    [[nodiscard]] static Select<OrdersTable> select(const OrdersTable &orders, const OrderListFilter &filter,
                                                    const QDateTime &now);

    // The list's rows, read on the connection.
    [[nodiscard]] static std::vector<Order> rows(Connection &c, const OrdersTable &orders,
                                                 const OrderListFilter &filter, const QDateTime &now);
    [[nodiscard]] static QCoro::Task<std::vector<Order>> get(const ZantoDatabase &database,
                                                             const OrderListFilter &filter, const QDateTime &now);

private:
    static Select<OrdersTable> shaped(Select<OrdersTable> query, const OrdersTable &orders,
                                      const OrderListFilter &filter, const QDateTime &now);
};
