#pragma once

#include "data/local/database_connection.h"
#include "data/local/order_list_filter.h"
#include "data/local/query.h"
#include "data/local/tables.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

class ZantoDatabase;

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
