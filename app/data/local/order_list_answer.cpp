#include "data/local/order_list_answer.h"

#include "core/clock.h"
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
    answer.orders = OrderListQuery::rows(c, database.orders(), filter, now);
    if (answer.orders.empty())
        return answer;
    // Only the listed orders are counted: the whole table grouped would grow with every day kept.
    // The list of UUIDs is padded with its last one up to a few set lengths: each length is a
    // statement of its own, prepared and kept by the connection, and a list that grows by one
    // order at each sale would otherwise prepare, and keep, a new one every time.
    QStringList uuids;
    const qsizetype listed = static_cast<qsizetype>(answer.orders.size());
    const qsizetype padded = countedLength(listed);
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
    return database.connection().watchWith<OrderListAnswer, QDateTime>(
        {OrdersTable::info().name, OrderItemsTable::info().name}, [&clock] { return clock.nowUtc(); },
        [database = &database, filter](Connection &c, const QDateTime &now) { return read(c, *database, filter, now); },
        std::move(listener), std::move(onError), runNow);
}
