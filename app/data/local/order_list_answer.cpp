#include "data/local/order_list_answer.h"

#include "core/clock.h"
#include "data/local/order_list_query.h"
#include "data/local/rows_by_key.h"
#include "data/local/zanto_database.h"

using namespace Qt::StringLiterals;

OrderListAnswer OrderListAnswers::read(Connection &c, const ZantoDatabase &database, const OrderListFilter &filter,
                                       const QDateTime &now)
{
    OrderListAnswer answer;
    std::vector<Order> listed = OrderListQuery::rows(c, database.orders(), filter, now);
    answer.orders = QList<Order>(std::make_move_iterator(listed.begin()), std::make_move_iterator(listed.end()));
    if (answer.orders.empty())
        return answer;
    // Only the listed orders are counted: the whole table grouped would grow with every day kept.
    QStringList uuids;
    uuids.reserve(answer.orders.size());
    for (const Order &order : answer.orders)
        uuids << order.clientUuid;
    for (const OrderItem &line : RowsByKey::linesOf(c, database, uuids))
        answer.itemCounts[line.orderUuid] += line.quantity;
    return answer;
}

QCoro::Task<ScopedOrderList> OrderListAnswers::readScoped(ZantoDatabase &database, OrderListFilter filter,
                                                          std::optional<qint64> memberId, QDateTime now)
{
    return database.run([&database, filter = std::move(filter), memberId, now](Connection &c) {
        ScopedOrderList list;
        list.scope = OrderQueries::resolveScope(OrderQueries::sessionScopeRows(c, database), memberId);
        list.filter = filter;
        list.filter.scope = list.scope.scope;
        list.answer = read(c, database, list.filter, now);
        return list;
    });
}

WatchHandle OrderListAnswers::watch(const ZantoDatabase &database, const OrderListFilter &filter, const Clock &clock,
                                    std::function<void(const OrderListAnswer &)> listener,
                                    std::function<void(const QString &)> onError, bool runNow)
{
    // The last answer's orders by UUID, touched by the runs alone, one after the other on the
    // database's thread.
    auto last = std::make_shared<QHash<QString, Order>>();
    return database.connection().watchWith<OrderListAnswer, QDateTime>(
        {OrdersTable::info().name, OrderItemsTable::info().name}, [&clock] { return clock.nowUtc(); },
        [database = &database, filter, last](Connection &c, const QDateTime &now) {
            OrderListAnswer answer = read(c, *database, filter, now);
            QHash<QString, Order> listed;
            listed.reserve(answer.orders.size());
            for (Order &order : answer.orders) {
                if (const auto before = last->constFind(order.clientUuid); before != last->cend() && *before == order)
                    order = *before;
                listed.insert(order.clientUuid, order);
            }
            *last = std::move(listed);
            return answer;
        },
        std::move(listener), std::move(onError), runNow);
}
