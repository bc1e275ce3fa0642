/*
 * Builds every watch as a single select on the database, narrowed by a filter and given the
 * caller's listener and error handler by move. The business day and session watches fetch at most
 * one row and unwrap it, so an empty result reaches the listener as nullopt. order() instead makes
 * one keyed lookup through RowsByKey. The database is held by reference and must outlive this
 * object.
 */
#include "data/local/till_queries.h"

#include "data/local/row_statuses.h"
#include "data/local/rows_by_key.h"
#include "data/local/zanto_database.h"

using namespace Qt::StringLiterals;

WatchHandle TillQueries::watchPendingOperations(std::function<void(qint64)> listener, OnError onError) const
{
    return _db.select(_db.outbox())
        .where(_db.outbox().status == u"pending"_s)
        .watchCount([listener = std::move(listener)](const qint64 &count) { listener(count); }, std::move(onError));
}

WatchHandle TillQueries::watchOpenBusinessDay(std::function<void(const std::optional<QString> &)> listener,
                                              OnError onError) const
{
    const BusinessDaysTable &days = _db.businessDays();
    return _db.select(days)
        .where(days.status == u"open"_s)
        .orderBy(days.id.desc())
        .limit(1)
        .watch(
            [listener = std::move(listener)](const std::vector<BusinessDay> &rows) {
                listener(rows.empty() ? std::nullopt : std::optional<QString>(rows.front().date));
            },
            std::move(onError));
}

WatchHandle TillQueries::watchOpenSessionNumber(qint64 waiterId, std::function<void(std::optional<qint64>)> listener,
                                                OnError onError) const
{
    const SessionsTable &sessions = _db.sessions();
    return _db.select(sessions)
        .where((sessions.status == u"open"_s) && (sessions.waiterId == waiterId))
        .orderBy({sessions.number.desc(), sessions.id.desc()})
        .limit(1)
        .watch(
            [listener = std::move(listener)](const std::vector<Session> &rows) {
                // number is nullable itself, so an open session without a number reports nullopt,
                // exactly as having no open session does.
                listener(rows.empty() ? std::nullopt : rows.front().number);
            },
            std::move(onError));
}

WatchHandle TillQueries::watchUnpaidTableOrders(std::optional<qint64> waiterId,
                                                std::function<void(const std::vector<Order> &)> listener,
                                                OnError onError) const
{
    const OrdersTable &orders = _db.orders();
    Expr filter = orders.tableId.isNotNull() && RowStatus::openOrders(orders);
    // Without a waiterId the filter stays as it is and the orders of all waiters are listed.
    if (waiterId)
        filter = std::move(filter) && (orders.waiterId == *waiterId);
    // clientUuid breaks ties between orders created at the same moment, which keeps the list from
    // reshuffling between updates.
    return _db.select(orders)
        .where(std::move(filter))
        .orderBy({orders.createdAt.asc(), orders.clientUuid.asc()})
        .watch(std::move(listener), std::move(onError));
}

QCoro::Task<std::optional<Order>> TillQueries::order(QString clientUuid) const
{
    // The lambda takes its own copy of clientUuid, so it does not depend on the parameter, which
    // is gone once this function returns its task.
    return RowsByKey::read(_db, [clientUuid](RowsByKey &keys) -> std::optional<Order> {
        auto found = keys.find(keys.database().orders(), clientUuid);
        if (!found)
            return std::nullopt;
        return std::move(found->row);
    });
}
