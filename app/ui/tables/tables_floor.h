#pragma once

#include "data/local/catalogue_queries.h"
#include "data/local/watch_handle.h"
#include "data/local/table_rows.h"
#include "data/local/till_queries.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <optional>
#include <vector>

class ZantoDatabase;

// What the tables screen shows, as watched queries: the tables by name, the unpaid orders standing
// at them (one query for every card, so a change of `orders` re-runs it once) and the pending
// outbox count; with the room filter worked out on each new table list. changed() asks for a
// redraw.
class TablesFloor final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TablesFloor)

public:
    explicit TablesFloor(ZantoDatabase &database, QObject *parent = nullptr);
    ~TablesFloor() override;

    // The member whose orders alone are listed, or none for every waiter's; the orders query runs
    // again only when this changes.
    void setRestriction(std::optional<qint64> waiterId);
    [[nodiscard]] std::optional<qint64> restriction() const { return _waiterId; }

    // None until the first answer, and after a failed read.
    [[nodiscard]] const std::optional<std::vector<ZantoTable>> &tables() const { return _tables; }
    [[nodiscard]] const QStringList &rooms() const { return _rooms; }
    [[nodiscard]] const std::optional<QString> &selectedRoom() const { return _selectedRoom; }
    void selectRoom(std::optional<QString> room);
    // The tables of the selected room (all without one), in name order.
    [[nodiscard]] std::vector<ZantoTable> visibleTables() const;
    // The unpaid, listed orders of one table.
    [[nodiscard]] std::vector<Order> ordersOf(qint64 tableId) const;
    [[nodiscard]] bool ordersLoaded() const { return _ordersLoaded; }
    [[nodiscard]] qint64 pendingCount() const { return _pending; }

Q_SIGNALS:
    void changed();

private:
    void _watchOrders();
    void _applyTables(const std::vector<ZantoTable> &rows);

    CatalogueQueries _catalogue;
    TillQueries _till;
    std::optional<qint64> _waiterId;
    bool _restrictionSet = false;
    std::optional<std::vector<ZantoTable>> _tables;
    QStringList _rooms;
    std::optional<QString> _selectedRoom;
    QHash<qint64, std::vector<Order>> _orders;
    bool _ordersLoaded = false;
    qint64 _pending = 0;

    WatchHandle _tablesWatch;
    WatchHandle _ordersWatch;
    WatchHandle _pendingWatch;
};
