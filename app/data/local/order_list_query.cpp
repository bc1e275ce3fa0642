#include "order_list_query.h"

#include "data/local/connection.h"
#include "data/local/row_statuses.h"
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

// Once the session scope is known, its open sessions (a day's orders or so) drive the read through
// the session index. Left to itself SQLite prefers the member's own index for its order, and walks
// the member's whole history whenever fewer than 300 of the scoped orders match: "+" keeps the
// waiter condition off that index.
Expr waiterIs(const OrdersTable &orders, qint64 waiterId, bool scoped)
{
    if (!scoped)
        return orders.waiterId == waiterId;
    return rawSql(u"+"_s + orders.waiterId.ref().sql + u" = ?"_s, {SqlValue(waiterId)});
}

bool scopeDrives(const OrderSessionScope &scope)
{
    return scope.loaded && (!scope.openSessionIds.isEmpty() || scope.start.has_value());
}

// column LIKE '%' || text || '%', for a text of any length. A pattern SQLite's LIKE would refuse
// as too long is tested by the connection's LIKE of any length instead, and only on values that
// can hold what it asks for: every character of it but '%' takes one of the value's.
Expr containsText(const Column<QString> &column, const QString &text)
{
    if (text.toUtf8().size() + 2 <= Connection::likePatternLimit)
        return column.contains(text);
    const qint64 least = qint64(text.toStdU32String().size()) - text.count(u'%');
    return rawSql(u"(length("_s + column.ref().sql + u") >= ? AND "_s + Connection::likeAnyLength + u"('%' || ? || '%', "_s
                      + column.ref().sql + u"))"_s,
                  {SqlValue(least), SqlValue(text)});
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

QString OrderListQuery::searchText(const QString &search)
{
    QString text = search;
    text.removeIf([](QChar ch) { return ch.category() == QChar::Other_Control; });
    return text.trimmed();
}

qint64 OrderListQuery::searchNumber(const QString &search)
{
    QString text = searchText(search);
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
    // The day's first instant: in a zone whose clocks skip midnight (Santiago, Havana, Beirut
    // on their first day of summer time) the day begins at 01:00, and a time built for 00:00 is
    // no time at all.
    if (period == u"today"_s)
        return now.toLocalTime().date().startOfDay().toUTC();
    return now.toUTC().addSecs(-weekSeconds);
}

Expr OrderListQuery::where(const OrdersTable &o, const OrderListFilter &filter, const QDateTime &now)
{
    Expr where;
    if (filter.status == u"unpaid"_s)
        where = where && RowStatus::openOrders(o);
    else if (filter.status == u"paid"_s)
        where = where && RowStatus::paidOrders(o);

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

    if (const QString search = searchText(filter.search); !search.isEmpty()) {
        // A run of '%' means what one does, and makes a pattern no longer than it needs.
        static const QRegularExpression wildcards(u"%{2,}"_s);
        const QString text = QString(search).replace(wildcards, u"%"_s);
        // The delivery columns are empty on most orders: the test for NULL spares those rows a
        // LIKE that could only give NULL, which is most of what a search over every order costs.
        const auto contact = [&text](const Column<QString> &column) {
            return column.isNotNull() && containsText(column, text);
        };
        where = where
                && (containsText(o.localNumber, text) || (o.serverNumber == searchNumber(search))
                    || contact(o.deliveryCustomerName) || contact(o.deliveryPhone)
                    || contact(o.deliveryAddress));
    }

    if (filter.waiterId)
        where = where && waiterIs(o, *filter.waiterId, scopeDrives(filter.scope));

    if (filter.scope.loaded) {
        const OrderSessionScope &scope = filter.scope;
        Expr sessionless;
        if (scope.start)
            sessionless = o.staffSessionId.isNull() && (o.createdAt >= *scope.start);
        if (!scope.openSessionIds.isEmpty()) {
            Expr inScope = o.staffSessionId.in(scope.openSessionIds);
            where = where && (sessionless.isEmpty() ? inScope : (inScope || sessionless));
        } else {
            // No open session: only the orders taken without one since the pending opening, and
            // with no pending opening either, nothing at all.
            where = where && (sessionless.isEmpty() ? rawSql(u"0"_s) : sessionless);
        }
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

std::vector<Order> OrderListQuery::rows(Connection &c, const OrdersTable &orders, const OrderListFilter &filter,
                                        const QDateTime &now)
{
    return select(orders, filter, now).get(c);
}

QCoro::Task<std::vector<Order>> OrderListQuery::get(const ZantoDatabase &database, const OrderListFilter &filter,
                                                    const QDateTime &now)
{
    return database.connection().run([orders = &database.orders(), filter, now](Connection &c) {
        return rows(c, *orders, filter, now);
    });
}
