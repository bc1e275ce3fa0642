#include "order_list_query.h"

#include "data/local/zanto_database.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

const QString kMethodPrefix = u"method:"_s;

// Orders taken in the same second keep the order they were written in.
std::vector<OrderingTerm> orderingTerms(const OrdersTable &orders, bool newestFirst)
{
    if (newestFirst)
        return {orders.createdAt.desc(), descending(rowidOf(u"orders"_s))};
    return {orders.createdAt.asc(), ascending(rowidOf(u"orders"_s))};
}

} // namespace

Select<OrdersTable> OrderListQuery::shaped(Select<OrdersTable> query, const OrdersTable &orders,
                                           const OrderListFilter &filter, const QDateTime &now)
{
    query.where(where(orders, filter, now));
    for (OrderingTerm &term : orderingTerms(orders, filter.newestFirst))
        query.orderBy(std::move(term));
    query.limit(rowLimit);
    return query;
}

qint64 OrderListQuery::searchNumber(const QString &search)
{
    QString text = search.trimmed();
    if (text.startsWith(u"CMD-"_s, Qt::CaseInsensitive))
        text = text.mid(4);
    else if (text.startsWith(u'#'))
        text = text.mid(1);
    // Digits only, an optional sign first: "4 2", "42abc" or "0x2A" name no ticket.
    static const QRegularExpression integer(u"^[+-]?[0-9]+$"_s);
    if (!integer.match(text).hasMatch())
        return -1;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    return ok ? number : -1;
}

std::optional<QDateTime> OrderListQuery::periodStart(const QString &period, const QDateTime &now)
{
    if (period == u"all"_s)
        return std::nullopt;
    if (period == u"today"_s) {
        const QDateTime local = now.toLocalTime();
        return QDateTime(local.date(), QTime(0, 0), Qt::LocalTime).toUTC();
    }
    return now.toUTC().addSecs(-weekSeconds);
}

Expr OrderListQuery::where(const OrdersTable &o, const OrderListFilter &filter, const QDateTime &now)
{
    Expr where;
    if (filter.status == u"unpaid"_s)
        where = where && (o.paymentStatus == u"unpaid"_s) && o.status.notIn({u"cancelled"_s, u"merged"_s});
    else if (filter.status == u"paid"_s)
        where = where && (o.paymentStatus == u"paid"_s);

    if (filter.mode == u"delivery"_s)
        where = where && o.deliveryMethodId.isNotNull();
    else if (filter.mode == u"dine_in"_s)
        where = where && o.tableId.isNotNull();
    else if (filter.mode == u"takeaway"_s)
        where = where && o.tableId.isNull() && o.deliveryMethodId.isNull();
    else if (filter.mode.startsWith(kMethodPrefix))
        where = where && (o.deliveryMethodKey == filter.mode.mid(kMethodPrefix.size()));

    if (filter.payment != u"all"_s)
        where = where && (o.paymentMethod == filter.payment);

    if (const auto start = periodStart(filter.period, now))
        where = where && (o.createdAt >= *start);

    const QString search = filter.search.trimmed();
    if (!search.isEmpty()) {
        where = where
                && (o.localNumber.contains(search) || (o.serverNumber == searchNumber(search))
                    || o.deliveryCustomerName.contains(search) || o.deliveryPhone.contains(search)
                    || o.deliveryAddress.contains(search));
    }

    if (filter.waiterId)
        where = where && (o.waiterId == *filter.waiterId);

    if (filter.scope.loaded) {
        // An empty IN list is valid SQLite but reads badly; "nothing matches" says what it means.
        Expr scope = filter.scope.openSessionIds.isEmpty() ? rawSql(u"0"_s)
                                                           : o.staffSessionId.in(filter.scope.openSessionIds);
        if (filter.scope.start)
            scope = scope || (o.staffSessionId.isNull() && (o.createdAt >= *filter.scope.start));
        where = where && scope;
    }
    return where;
}

Select<OrdersTable> OrderListQuery::select(const OrdersTable &orders, const OrderListFilter &filter,
                                           const QDateTime &now)
{
    Select<OrdersTable> query(orders);
    return shaped(std::move(query), orders, filter, now);
}

Select<OrdersTable> OrderListQuery::select(const ZantoDatabase &database, const OrderListFilter &filter,
                                           const QDateTime &now)
{
    return shaped(database.select(database.orders()), database.orders(), filter, now);
}
