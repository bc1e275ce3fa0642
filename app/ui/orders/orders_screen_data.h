#pragma once

#include "data/local/watch_handle.h"
#include "data/local/order_list_answer.h"
#include "data/local/order_list_filter.h"
#include "data/local/order_queries.h"
#include "order_grouping.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class Clock;
class ZantoDatabase;

// Every watched query the orders screen shows: the list with its item counts, the table and staff
// names, the pending operations, the member's open session, the open business day and the session
// total. Each re-runs when its tables change, and only while the screen is shown: a hidden screen
// runs none of them, and showing it again runs once those whose tables were written meanwhile (or
// whose conditions changed). The list waits for its first filter (the screen gives one once
// the session scope is known). "Today" and the last week move with the clock, not only with the
// orders: while one is chosen the list is read again at each tick the screen passes on and as the
// local day turns (when hidden, once shown again); such a reading that finds the list as it was
// tells nobody.
class OrdersScreenData final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrdersScreenData)

public:
    OrdersScreenData(ZantoDatabase &database, const Clock &clock, QObject *parent = nullptr);
    ~OrdersScreenData() override;

    void setActive(bool active);
    // Runs the list query again for other conditions, at the current time; false when the
    // conditions are those of the running query.
    bool setFilter(const OrderListFilter &filter);
    // An answer read elsewhere for these conditions (the screen's first list): shown at once, and
    // the conditions then watched as setFilter would.
    void seed(const OrderListFilter &filter, const OrderListAnswer &answer);
    // The member (session chip) and the member's own session (total bar).
    void setMember(std::optional<qint64> memberId);
    void setOwnSession(std::optional<qint64> sessionId);
    // The background work's periodic tick.
    void tick();

    // None until the list query first answered for the current filter.
    [[nodiscard]] const std::optional<QList<Order>> &orders() const { return _orders; }
    [[nodiscard]] const OrderListLookups &lookups() const { return _lookups; }
    [[nodiscard]] qint64 pendingOperations() const { return _pending; }
    [[nodiscard]] std::optional<qint64> sessionNumber() const { return _sessionNumber; }
    [[nodiscard]] std::optional<QString> dayDate() const { return _dayDate; }
    [[nodiscard]] const SessionTotals &sessionTotal() const { return _total; }
    // Watched queries that ran, since the object was made (tests).
    [[nodiscard]] int answers() const { return _answers; }
    // How long the list waits, from now, before it looks whether the local day has turned: until
    // the next day starts, an hour at most.
    [[nodiscard]] static std::chrono::milliseconds untilDayTurns(const QDateTime &now);

Q_SIGNALS:
    // A new answer of the list: its orders and their item counts.
    void listChanged();
    // The table or staff names the cards show.
    void lookupsChanged();
    // The badge, the identity chips or the session total.
    void headerChanged();

private:
    struct Watch
    {
        std::function<WatchHandle()> start;
        WatchHandle handle;
        bool stale = true;
    };
    enum WatchId { ListWatch, TablesWatch, StaffWatch, PendingWatch, DayWatch, SessionWatch, TotalWatch, WatchCount };

    void _restart(WatchId id);
    void _readListAgain();
    void _takeList(const OrderListAnswer &answer);
    // Arms the turn of the day while the period is not "all"; stops it otherwise.
    void _followPeriod();
    void _waitForMidnight();
    void _dayTurned();
    [[nodiscard]] bool _periodMoves() const;
    WatchHandle _watchList();
    WatchHandle _watchSessionNumber();
    WatchHandle _watchTotal();

    ZantoDatabase &_db;
    const Clock &_clock;
    bool _active = false;
    Watch _watches[WatchCount];
    std::optional<OrderListFilter> _filter;
    bool _seeded = false;
    // The list is read again for the time alone: an answer the same as the last is not news.
    bool _periodRead = false;
    QTimer _dayTurn;
    // The local day the list was last read for.
    QDate _day;
    std::optional<qint64> _memberId;
    std::optional<qint64> _ownSessionId;
    bool _memberSet = false;
    bool _ownSessionSet = false;

    std::optional<QList<Order>> _orders;
    OrderListLookups _lookups;
    qint64 _pending = 0;
    std::optional<qint64> _sessionNumber;
    std::optional<QString> _dayDate;
    SessionTotals _total;
    int _answers = 0;
};
