/*
 * Reads orders, their lines, the open sessions and the staff for the screens. Line reads nest two
 * callbacks: the outer one is handed a pass, the inner one finds the order by key and gives that
 * pass on to OrderLines. The session scope takes two steps: sessionScopeRows fetches the rows,
 * then resolveScope reduces them without touching the database. The callbacks hold the database by
 * reference, so it must outlive the returned tasks and watches.
 */
#include "data/local/order_queries.h"

#include "core/json.h"
#include "core/outside_json.h"
#include "data/local/lines_and_total.h"
#include "data/local/order_lines.h"
#include "data/local/row_statuses.h"
#include "data/local/rows_by_key.h"
#include "data/local/zanto_database.h"
#include "data/sync/server_json.h"

using namespace Qt::StringLiterals;

namespace {

std::optional<QDateTime> occurredAt(const QString &payloadJson)
{
    const std::optional<QString> at = jsonString(parseOutsideJson(payloadJson), "occurred_at");
    if (!at)
        return std::nullopt;
    // The outbox writes it in ISO-8601, as the server times it reads.
    return ServerJson::parseTime(*at);
}

// Shared by the watch and the single read, so both list the staff in the same order. The id
// settles equal names, which would otherwise come in no fixed order.
auto staffByNameQuery(ZantoDatabase &db)
{
    return db.select(db.staff()).orderBy({db.staff().name.asc(), db.staff().id.asc()});
}

} // namespace

QCoro::Task<std::vector<OrderItem>> OrderQueries::lines(ZantoDatabase &db, QString clientUuid)
{
    // The uuid is captured by value because the callbacks may run after this function has
    // returned.
    return OrderLines::confirming(db, [&db, clientUuid](OrderLines::Pass pass) {
        return RowsByKey::read(db, [clientUuid, pass](RowsByKey &keys) {
            const auto order = keys.find(keys.database().orders(), clientUuid);
            // An unknown uuid gives an empty list, which the caller cannot tell from an order
            // without lines.
            return order ? OrderLines::of(pass, keys.connection(), keys.database(), order->row)
                         : std::vector<OrderItem>{};
        });
    });
}

QCoro::Task<OrderQueries::ShownLines> OrderQueries::shownLines(ZantoDatabase &db, QString clientUuid)
{
    return OrderLines::confirming(db, [&db, clientUuid](OrderLines::Pass pass) {
        return RowsByKey::read(db, [clientUuid, pass](RowsByKey &keys) {
            ShownLines shown;
            const auto order = keys.find(keys.database().orders(), clientUuid);
            if (!order)
                return shown;
            shown.lines = OrderLines::of(pass, keys.connection(), keys.database(), order->row);
            // Must follow the line read, since the warning is judged from the lines just filled
            // in.
            shown.warned = LinesAndTotal::warned(order->row, shown.lines);
            return shown;
        });
    });
}

QCoro::Task<qint64> OrderQueries::openOrderCount(ZantoDatabase &db)
{
    return db.select(db.orders())
        .where(RowStatus::openOrders(db.orders()))
        .count();
}

QCoro::Task<SessionScopeRows> OrderQueries::sessionScopeRows(ZantoDatabase &db)
{
    return db.run([&db](Connection &c) { return sessionScopeRows(c, db); });
}

SessionScopeRows OrderQueries::sessionScopeRows(Connection &c, const ZantoDatabase &db)
{
    SessionScopeRows rows;
    rows.open = select(db.sessions()).where(db.sessions().status == u"open"_s).get(c);
    // resolveScope merges both lists into one start without checking which is filled, so reading
    // the openings beside open sessions could move the start too early.
    if (rows.open.empty()) {
        rows.pendingOpenings = select(db.outbox())
                                   .where((db.outbox().type == u"session.opened"_s)
                                          && (db.outbox().status == u"pending"_s))
                                   .orderBy({db.outbox().createdAt.asc(), ascending(rowidOf(u"outbox"_s))})
                                   .get(c);
    }
    return rows;
}

ResolvedSessionScope OrderQueries::resolveScope(const SessionScopeRows &rows, std::optional<qint64> memberId)
{
    ResolvedSessionScope resolved;
    OrderSessionScope &scope = resolved.scope;
    // Set even when both lists are empty: the scope is then known, with no session and no start.
    scope.loaded = true;
    for (const Session &session : rows.open) {
        scope.openSessionIds.insert(session.id);
        // Openings at 18:00 and 11:30 give 11:30 in either order. A session without an opening
        // time still counts among the ids but leaves the start alone.
        if (session.openedAt && (!scope.start || *session.openedAt < *scope.start))
            scope.start = *session.openedAt;
        // Of the member's sessions 4, 9 and 7, this keeps 9.
        if (memberId && session.waiterId == memberId && (!resolved.ownSessionId || session.id > *resolved.ownSessionId))
            resolved.ownSessionId = session.id;
    }
    // Pending openings supply only a start: they add no session id and never set the member's own
    // session.
    for (const OutboxData &opening : rows.pendingOpenings) {
        const auto at = occurredAt(opening.payloadJson);
        if (at && (!scope.start || *at < *scope.start))
            scope.start = *at;
    }
    return resolved;
}

WatchHandle OrderQueries::watchSessionTotal(ZantoDatabase &db, qint64 sessionId,
                                            std::function<void(const SessionTotals &)> listener,
                                            std::function<void(const QString &)> onError)
{
    // Orders is the only table named here, so a figure drawn from another table would need that
    // table added to the list.
    return db.watch<SessionTotals>(
        {OrdersTable::info().name},
        [&db, sessionId](Connection &c) { return sessionTotalsOf(c, db, sessionId); }, std::move(listener),
        std::move(onError));
}

WatchHandle OrderQueries::watchStaff(ZantoDatabase &db, std::function<void(const std::vector<StaffData> &)> listener,
                                     std::function<void(const QString &)> onError)
{
    return staffByNameQuery(db).watch(std::move(listener), std::move(onError));
}

QCoro::Task<std::vector<StaffData>> OrderQueries::staffByName(ZantoDatabase &db)
{
    return staffByNameQuery(db).get();
}
