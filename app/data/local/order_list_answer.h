#pragma once

#include "data/local/database_connection.h"
#include "data/local/order_list_query.h"

#include <QHash>
#include <QString>

#include <functional>
#include <vector>

class Connection;
class ZantoDatabase;

// One answer of the orders list: its orders and the number of items of each, read in one job so
// that a sale shows with its count in one go, never first with none.
struct OrderListAnswer
{
    std::vector<Order> orders;
    // Sum of the lines' quantities by order UUID; an order without lines is absent (it has 0).
    QHash<QString, qint64> itemCounts;
};

class OrderListAnswers final
{
public:
    [[nodiscard]] static OrderListAnswer read(Connection &c, const ZantoDatabase &database,
                                              const OrderListFilter &filter, const QDateTime &now);
    // The answer now and after every committed write to the orders or their lines, until the
    // handle is dropped.
    [[nodiscard]] static WatchHandle watch(const ZantoDatabase &database, const OrderListFilter &filter,
                                           const QDateTime &now,
                                           std::function<void(const OrderListAnswer &)> listener,
                                           std::function<void(const QString &)> onError = {});
};
