#include "data/local/order_list_answer.h"

#include "core/clock.h"
#include "data/local/order_list_query.h"
#include "data/local/zanto_database.h"

using namespace Qt::StringLiterals;

namespace {

// How many order UUIDs the item counts of a list of `listed` orders ask for.
qsizetype countedLength(qsizetype listed)
{
    for (const qsizetype length : {qsizetype(16), qsizetype(64), qsizetype(OrderListQuery::rowLimit)}) {
        if (listed <= length)
            return length;
    }
    return listed;
}

} // namespace

OrderListAnswer OrderListAnswers::read(Connection &c, const ZantoDatabase &database, const OrderListFilter &filter,
                                       const QDateTime &now)
{
    OrderListAnswer answer;
    std::vector<Order> listed = OrderListQuery::rows(c, database.orders(), filter, now);
    answer.orders = QList<Order>(std::make_move_iterator(listed.begin()), std::make_move_iterator(listed.end()));
    if (answer.orders.empty())
        return answer;
    // Only the listed orders are counted: the whole table grouped would grow with every day kept.
    // The list of UUIDs is padded with its last one up to a few set lengths: each length is a
    // statement of its own, prepared and kept by the connection, and a list that grows by one
    // order at each sale would otherwise prepare, and keep, a new one every time.
    QStringList uuids;
    const qsizetype padded = countedLength(answer.orders.size());
    uuids.reserve(padded);
    for (const Order &order : answer.orders)
        uuids << order.clientUuid;
    while (uuids.size() < padded)
        uuids << uuids.back();
    const OrderItemsTable &items = database.orderItems();
    const auto rows = select(items)
                          .where(items.orderUuid.in(uuids))
                          .groupBy(items.orderUuid.ref())
                          .values(c, {items.orderUuid.ref(), rawSql(u"COALESCE(SUM(quantity), 0)"_s)});
    answer.itemCounts.reserve(static_cast<qsizetype>(rows.size()));
    for (const SqlValues &row : rows) {
        if (const auto *uuid = std::get_if<QString>(&row.at(0)))
            answer.itemCounts.insert(*uuid, integerAt(row, 1));
    }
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
