#pragma once

#include "data/local/order_lines_pass.h"
#include "data/local/order_list_filter.h"
#include "data/local/order_queries.h"
#include "data/local/table_rows.h"
#include "data/local/watch_handle.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class Clock;
class Connection;
class ZantoDatabase;

// One answer of the orders list: its orders and the number of items of each, read in one job so
// that a sale shows with its count in one go, never first with none. The orders are implicitly
// shared: whoever keeps them copies none.
struct OrderListAnswer
{
    QList<Order> orders;
    // Sum of the lines' quantities by order UUID; an order without lines is absent (it has 0).
    QHash<QString, qint64> itemCounts;
};

// The session scope and the list within it, read in one job: the list a screen shows as it opens,
// after one round trip to the database rather than one for the scope and one for the list.
struct ScopedOrderList
{
    ResolvedSessionScope scope;
    OrderListFilter filter; // the conditions asked, the scope put in
    OrderListAnswer answer;
};

// One run of the watched orders list: its answer, or the orders whose lines are to be confirmed
// first, which the watch confirms before it runs again. Beside OrderLines it alone makes a pass to
// read lines, for this one read, whose orders to confirm it always answers.
class OrderListWatchRun final
{
public:
    OrderListAnswer answer;
    QStringList unconfirmed;

private:
    [[nodiscard]] static OrderListWatchRun read(Connection &c, const ZantoDatabase &database,
                                                const OrderListFilter &filter, const QDateTime &now);
    friend class OrderListAnswers;
};

class OrderListAnswers final
{
public:
    // The filter's own scope is replaced by the one the open sessions give.
    [[nodiscard]] static QCoro::Task<ScopedOrderList> readScoped(ZantoDatabase &database, OrderListFilter filter,
                                                                 std::optional<qint64> memberId, QDateTime now);
    [[nodiscard]] static OrderListAnswer read(OrderLinesPass pass, Connection &c, const ZantoDatabase &database,
                                              const OrderListFilter &filter, const QDateTime &now);
    // The answer now and after every committed write to the orders or their lines, until the
    // handle is dropped. Each run reads the clock as it is asked for, so "today" and the last week
    // follow the time: a list left open past midnight drops yesterday's orders at its next answer.
    // Without runNow it first runs after the next change (the caller holds the answer of now).
    // An order the same as at the watch's last answer is handed over as that very order, its texts
    // shared with it, so whoever compares the two answers finds it unchanged at a glance.
    // An order whose lines are not confirmed (OrderLines) is confirmed first: the answer comes after.
    [[nodiscard]] static WatchHandle watch(ZantoDatabase &database, const OrderListFilter &filter,
                                           const Clock &clock,
                                           std::function<void(const OrderListAnswer &)> listener,
                                           std::function<void(const QString &)> onError = {}, bool runNow = true);
};
