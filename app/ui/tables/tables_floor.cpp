/*
 * Keeps the latest answers of three watched queries in memory and emits changed() when one of them
 * updates. The table and pending-count watches start in the constructor; the orders watch starts
 * at the first setRestriction(), so until then ordersLoaded() is false and ordersOf() is empty. A
 * new table list also refreshes the rooms and the selected room.
 */
#include "ui/tables/tables_floor.h"

#include "core/detached.h"
#include "ui/tables/tables_rules.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcTablesFloor, "zanto.tables.floor")

TablesFloor::TablesFloor(ZantoDatabase &database, QObject *parent)
    : QObject(parent), _catalogue(database), _till(database)
{
    // The callbacks write to members through this. The watch handles are declared after those
    // members, so they are destroyed before them.
    _tablesWatch = _catalogue.watchTables([this](const std::vector<ZantoTable> &rows) { _applyTables(rows); },
                                          [this](const QString &error) {
                                              qCWarning(lcTablesFloor).noquote() << error;
                                              // Only the table list is dropped; the rooms and the
                                              // selected room stay, so a later list is filtered as
                                              // before.
                                              _tables.reset();
                                              Q_EMIT changed();
                                          });
    _pendingWatch = _till.watchPendingOperations(
        [this](qint64 count) {
            _pending = count;
            Q_EMIT changed();
        },
        LogWarning(lcTablesFloor));
}

TablesFloor::~TablesFloor() = default;

void TablesFloor::_applyTables(const std::vector<ZantoTable> &rows)
{
    _tables = rows;
    // The rooms must be renewed first, because the selection is checked against the new list.
    _rooms = TablesRules::rooms(rows);
    // A room renamed or removed on the server falls back to every table.
    _selectedRoom = TablesRules::keptRoom(_selectedRoom, _rooms);
    Q_EMIT changed();
}

void TablesFloor::selectRoom(std::optional<QString> room)
{
    // An unknown room becomes none before the comparison, so asking for one while none is selected
    // emits nothing.
    const std::optional<QString> kept = TablesRules::keptRoom(room, _rooms);
    if (kept == _selectedRoom)
        return;
    _selectedRoom = kept;
    Q_EMIT changed();
}

std::vector<ZantoTable> TablesFloor::visibleTables() const
{
    // The result is empty both before the first answer and when there are no tables; tables()
    // tells the two apart.
    return _tables ? TablesRules::inRoom(*_tables, _selectedRoom) : std::vector<ZantoTable>();
}

std::vector<Order> TablesFloor::ordersOf(qint64 tableId) const
{
    return _orders.value(tableId);
}

void TablesFloor::setRestriction(std::optional<qint64> waiterId)
{
    // _waiterId starts as none, so without the flag a first call asking for every waiter would
    // look unchanged and the orders would never be watched.
    if (_restrictionSet && waiterId == _waiterId)
        return;
    _restrictionSet = true;
    _waiterId = waiterId;
    _watchOrders();
}

void TablesFloor::_watchOrders()
{
    // The previous orders stay in _orders until the new answer replaces them; only this flag says
    // they are out of date.
    _ordersLoaded = false;
    _ordersWatch = _till.watchUnpaidTableOrders(
        _waiterId,
        [this](const std::vector<Order> &rows) {
            QHash<qint64, std::vector<Order>> byTable;
            // Grouping by table relies on every row having a tableId. A table without rows gets no
            // entry, and ordersOf() then returns an empty vector.
            for (const Order &row : rows)
                byTable[*row.tableId].push_back(row);
            _orders = std::move(byTable);
            _ordersLoaded = true;
            Q_EMIT changed();
        },
        LogWarning(lcTablesFloor));
}
