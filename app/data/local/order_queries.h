#pragma once

#include "data/local/order_list_filter.h"
#include "data/local/session_figures.h"
#include "data/local/table_rows.h"
#include "data/local/watch_handle.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class Connection;
class ZantoDatabase;

// What bounds the orders list to the open shifts: the open session rows, and, only when none is
// open, the session openings still waiting in the outbox (oldest first).
struct SessionScopeRows
{
    std::vector<Session> open;
    std::vector<OutboxData> pendingOpenings;
};

// The session scope of the orders list as the open shifts give it, with the member's own open
// session (the highest id among theirs), none without a member or without such a session.
struct ResolvedSessionScope
{
    OrderSessionScope scope;
    std::optional<qint64> ownSessionId;
};

// The reads the screens make of orders and of what surrounds them, each a job of the database
// worker; screens ask these and never run a database job themselves.
class OrderQueries final
{
public:
    // In the database's own order.
    [[nodiscard]] static QCoro::Task<std::vector<OrderItem>> lines(ZantoDatabase &db, QString clientUuid);
    // The lines with whether they must say that they do not make the order's total, as the order
    // stands once they are read (a first read may find them damaged and mark the order).
    struct ShownLines
    {
        std::vector<OrderItem> lines;
        bool warned = false;
    };
    [[nodiscard]] static QCoro::Task<ShownLines> shownLines(ZantoDatabase &db, QString clientUuid);
    // Orders still to be paid, over the whole table: unpaid, neither cancelled nor merged.
    [[nodiscard]] static QCoro::Task<qint64> openOrderCount(ZantoDatabase &db);
    [[nodiscard]] static QCoro::Task<SessionScopeRows> sessionScopeRows(ZantoDatabase &db);
    [[nodiscard]] static SessionScopeRows sessionScopeRows(Connection &c, const ZantoDatabase &db);
    // The scope starts at the earliest opening among the open sessions, or, with none open, among
    // the pending openings (their payload's "occurred_at"; a payload that does not read is left
    // aside).
    [[nodiscard]] static ResolvedSessionScope resolveScope(const SessionScopeRows &rows,
                                                           std::optional<qint64> memberId);

    // The session's own figures (session_figures): its orders but cancelled and merged ones
    // counted, the paid ones' amount as the total.
    [[nodiscard]] static WatchHandle watchSessionTotal(ZantoDatabase &db, qint64 sessionId,
                                                       std::function<void(const SessionTotals &)> listener,
                                                       std::function<void(const QString &)> onError);
    // The restaurant's staff by name: the names the lists and pickers show.
    [[nodiscard]] static WatchHandle watchStaff(ZantoDatabase &db,
                                                std::function<void(const std::vector<StaffData> &)> listener,
                                                std::function<void(const QString &)> onError);
    [[nodiscard]] static QCoro::Task<std::vector<StaffData>> staffByName(ZantoDatabase &db);
};
