#pragma once

#include "data/local/database_connection.h"
#include "data/local/order_list_query.h"
#include "order_grouping.h"

#include <QObject>

#include <optional>
#include <vector>

class Clock;
class ZantoDatabase;

// The orders of the session total: every order of the member's session but cancelled and merged
// ones; the amount adds the paid ones only.
struct SessionTotal
{
    qint64 count = 0;
    qint64 paidCents = 0;
};

// Every watched query the orders screen shows: the list, its lookups, the pending operations, the
// member's open session, the open business day and the session total. Each re-runs when its
// tables change; changed() tells the screen to redraw.
class OrdersScreenData final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrdersScreenData)

public:
    OrdersScreenData(ZantoDatabase &database, const Clock &clock, QObject *parent = nullptr);
    ~OrdersScreenData() override;

    // Runs the list query again for these conditions, at the current time.
    void setFilter(const OrderListFilter &filter);
    // The member (session chip) and the member's own session (total bar).
    void setMember(std::optional<qint64> memberId);
    void setOwnSession(std::optional<qint64> sessionId);

    // None until the list query first answered.
    [[nodiscard]] const std::optional<std::vector<Order>> &orders() const { return _orders; }
    [[nodiscard]] const OrderListLookups &lookups() const { return _lookups; }
    [[nodiscard]] qint64 pendingOperations() const { return _pending; }
    [[nodiscard]] std::optional<qint64> sessionNumber() const { return _sessionNumber; }
    [[nodiscard]] std::optional<QString> dayDate() const { return _dayDate; }
    [[nodiscard]] SessionTotal sessionTotal() const { return _total; }

Q_SIGNALS:
    void changed();

private:
    void _watchItemCounts();
    void _watchSessionNumber();
    void _watchTotal();

    ZantoDatabase &_db;
    const Clock &_clock;
    std::optional<qint64> _memberId;
    std::optional<qint64> _ownSessionId;
    bool _memberSet = false;
    bool _ownSessionSet = false;

    std::optional<std::vector<Order>> _orders;
    OrderListLookups _lookups;
    qint64 _pending = 0;
    std::optional<qint64> _sessionNumber;
    std::optional<QString> _dayDate;
    SessionTotal _total;

    WatchHandle _listWatch;
    WatchHandle _tablesWatch;
    WatchHandle _staffWatch;
    WatchHandle _itemsWatch;
    WatchHandle _pendingWatch;
    WatchHandle _sessionWatch;
    WatchHandle _dayWatch;
    WatchHandle _totalWatch;
};
