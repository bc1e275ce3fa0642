#include "orders_screen_data.h"

#include "core/clock.h"
#include "data/local/zanto_database.h"
#include "ui/till_status_watches.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcOrdersData, "zanto.orders.data")

namespace {

void logError(const QString &error)
{
    qCWarning(lcOrdersData).noquote() << error;
}

qint64 integerAt(const SqlValues &row, std::size_t index)
{
    if (index >= row.size())
        return 0;
    if (const auto *value = std::get_if<qint64>(&row[index]))
        return *value;
    if (const auto *value = std::get_if<double>(&row[index]))
        return static_cast<qint64>(*value);
    return 0;
}

} // namespace

OrdersScreenData::OrdersScreenData(ZantoDatabase &database, const Clock &clock, QObject *parent)
    : QObject(parent), _db(database), _clock(clock)
{
    _tablesWatch = _db.select(_db.zantoTables()).watch(
        [this](const std::vector<ZantoTable> &rows) {
            _lookups.tableNames.clear();
            for (const ZantoTable &row : rows)
                _lookups.tableNames.insert(row.id, row.name);
            Q_EMIT changed();
        },
        logError);
    _staffWatch = _db.select(_db.staff()).watch(
        [this](const std::vector<StaffData> &rows) {
            _lookups.staffNames.clear();
            for (const StaffData &row : rows)
                _lookups.staffNames.insert(row.id, row.name);
            Q_EMIT changed();
        },
        logError);
    _pendingWatch = watchPendingOutboxCount(
        _db,
        [this](qint64 count) {
            _pending = count;
            Q_EMIT changed();
        },
        logError);
    _dayWatch = watchOpenBusinessDay(
        _db,
        [this](const std::optional<QString> &date) {
            _dayDate = date;
            Q_EMIT changed();
        },
        logError);
    _watchSessionNumber();
    _watchTotal();
}

OrdersScreenData::~OrdersScreenData() = default;

void OrdersScreenData::setFilter(const OrderListFilter &filter)
{
    _listWatch = OrderListQuery::watch(
        _db, filter, _clock.nowUtc(),
        [this](const std::vector<Order> &rows) {
            _orders = rows;
            _watchItemCounts();
            Q_EMIT changed();
        },
        logError);
}

void OrdersScreenData::setMember(std::optional<qint64> memberId)
{
    if (_memberSet && memberId == _memberId)
        return;
    _memberSet = true;
    _memberId = memberId;
    _watchSessionNumber();
}

void OrdersScreenData::setOwnSession(std::optional<qint64> sessionId)
{
    if (_ownSessionSet && sessionId == _ownSessionId)
        return;
    _ownSessionSet = true;
    _ownSessionId = sessionId;
    _watchTotal();
}

void OrdersScreenData::_watchItemCounts()
{
    // Only the listed orders are counted: the whole table grouped would grow with every day kept.
    QStringList uuids;
    for (const Order &order : *_orders)
        uuids << order.clientUuid;
    if (uuids.isEmpty()) {
        _itemsWatch.cancel();
        _lookups.itemCounts.clear();
        return;
    }
    const OrderItemsTable &items = _db.orderItems();
    auto query = _db.select(items).where(items.orderUuid.in(uuids)).groupBy(items.orderUuid.ref());
    const std::vector<Expr> columns{items.orderUuid.ref(), rawSql(u"COALESCE(SUM(quantity), 0)"_s)};
    _itemsWatch = _db.watch<std::vector<SqlValues>>(
        {OrderItemsTable::info().name},
        [query, columns](Connection &c) { return Select<OrderItemsTable>(query).values(c, columns); },
        [this](const std::vector<SqlValues> &rows) {
            QHash<QString, qint64> counts;
            for (const SqlValues &row : rows) {
                if (const auto *uuid = std::get_if<QString>(&row.at(0)))
                    counts.insert(*uuid, integerAt(row, 1));
            }
            if (counts != _lookups.itemCounts) {
                _lookups.itemCounts = std::move(counts);
                Q_EMIT changed();
            }
        },
        logError);
}

void OrdersScreenData::_watchSessionNumber()
{
    _sessionNumber.reset();
    if (!_memberId) {
        _sessionWatch.cancel();
        Q_EMIT changed();
        return;
    }
    _sessionWatch = _db.select(_db.sessions())
                        .where((_db.sessions().status == u"open"_s) && (_db.sessions().waiterId == *_memberId))
                        .orderBy({_db.sessions().number.desc(), _db.sessions().id.desc()})
                        .limit(1)
                        .watch(
                            [this](const std::vector<Session> &rows) {
                                _sessionNumber = rows.empty() ? std::nullopt : rows.front().number;
                                Q_EMIT changed();
                            },
                            logError);
}

void OrdersScreenData::_watchTotal()
{
    _total = {};
    if (!_ownSessionId) {
        _totalWatch.cancel();
        Q_EMIT changed();
        return;
    }
    const OrdersTable &orders = _db.orders();
    auto query = _db.select(orders).where(orders.status.notIn({u"cancelled"_s, u"merged"_s})
                                          && (orders.staffSessionId == *_ownSessionId));
    const std::vector<Expr> columns{
        rawSql(u"COUNT(*)"_s),
        rawSql(u"COALESCE(SUM(CASE WHEN payment_status = 'paid' THEN total_cents ELSE 0 END), 0)"_s)};
    _totalWatch = _db.watch<std::vector<SqlValues>>(
        {OrdersTable::info().name},
        [query, columns](Connection &c) { return Select<OrdersTable>(query).values(c, columns); },
        [this](const std::vector<SqlValues> &rows) {
            _total = {};
            if (!rows.empty()) {
                _total.count = integerAt(rows.front(), 0);
                _total.paidCents = integerAt(rows.front(), 1);
            }
            Q_EMIT changed();
        },
        logError);
}
