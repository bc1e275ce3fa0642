#include "orders_screen_data.h"

#include "core/clock.h"
#include "data/local/order_list_answer.h"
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
    const QString orders = OrdersTable::info().name;
    _watches[ListWatch].tables = {orders, OrderItemsTable::info().name};
    _watches[ListWatch].start = [this] { return _watchList(); };
    _watches[TablesWatch].tables = {ZantoTablesTable::info().name};
    _watches[TablesWatch].start = [this] {
        return _db.select(_db.zantoTables())
            .watch(
                [this](const std::vector<ZantoTable> &rows) {
                    QHash<qint64, QString> names;
                    for (const ZantoTable &row : rows)
                        names.insert(row.id, row.name);
                    if (names != _lookups.tableNames) {
                        _lookups.tableNames = std::move(names);
                        Q_EMIT lookupsChanged();
                    }
                },
                logError);
    };
    _watches[StaffWatch].tables = {StaffTable::info().name};
    _watches[StaffWatch].start = [this] {
        return _db.select(_db.staff()).watch(
            [this](const std::vector<StaffData> &rows) {
                QHash<qint64, QString> names;
                for (const StaffData &row : rows)
                    names.insert(row.id, row.name);
                if (names != _lookups.staffNames) {
                    _lookups.staffNames = std::move(names);
                    Q_EMIT lookupsChanged();
                }
            },
            logError);
    };
    _watches[PendingWatch].tables = {OutboxTable::info().name};
    _watches[PendingWatch].start = [this] {
        return watchPendingOutboxCount(
            _db,
            [this](qint64 count) {
                if (count == _pending)
                    return;
                _pending = count;
                Q_EMIT headerChanged();
            },
            logError);
    };
    _watches[DayWatch].tables = {BusinessDaysTable::info().name};
    _watches[DayWatch].start = [this] {
        return watchOpenBusinessDay(
            _db,
            [this](const std::optional<QString> &date) {
                if (date == _dayDate)
                    return;
                _dayDate = date;
                Q_EMIT headerChanged();
            },
            logError);
    };
    _watches[SessionWatch].tables = {SessionsTable::info().name};
    _watches[SessionWatch].start = [this] { return _watchSessionNumber(); };
    _watches[TotalWatch].tables = {orders};
    _watches[TotalWatch].start = [this] { return _watchTotal(); };
}

OrdersScreenData::~OrdersScreenData() = default;

void OrdersScreenData::setActive(bool active)
{
    if (_active == active)
        return;
    _active = active;
    for (int id = 0; id < WatchCount; ++id) {
        Watch &watch = _watches[id];
        if (active && watch.stale)
            _restart(static_cast<WatchId>(id));
        else
            watch.handle.setPaused(!active);
    }
}

void OrdersScreenData::_restart(WatchId id)
{
    Watch &watch = _watches[id];
    watch.handle.cancel();
    if (!_active) {
        watch.stale = true;
        return;
    }
    watch.stale = false;
    watch.handle = watch.start();
}

bool OrdersScreenData::setFilter(const OrderListFilter &filter)
{
    // The same conditions (a sync step reads the same scope again) keep the running query.
    if (_filter == filter)
        return false;
    _filter = filter;
    _restart(ListWatch);
    return true;
}

void OrdersScreenData::setMember(std::optional<qint64> memberId)
{
    if (_memberSet && memberId == _memberId)
        return;
    _memberSet = true;
    _memberId = memberId;
    _restart(SessionWatch);
}

void OrdersScreenData::setOwnSession(std::optional<qint64> sessionId)
{
    if (_ownSessionSet && sessionId == _ownSessionId)
        return;
    _ownSessionSet = true;
    _ownSessionId = sessionId;
    _restart(TotalWatch);
}

WatchHandle OrdersScreenData::_watchList()
{
    if (!_filter)
        return {};
    return OrderListAnswers::watch(
        _db, *_filter, _clock.nowUtc(),
        [this](const OrderListAnswer &answer) {
            ++_answers;
            _orders = answer.orders;
            _lookups.itemCounts = answer.itemCounts;
            Q_EMIT listChanged();
        },
        logError);
}

WatchHandle OrdersScreenData::_watchSessionNumber()
{
    if (!_memberId) {
        if (_sessionNumber) {
            _sessionNumber.reset();
            Q_EMIT headerChanged();
        }
        return {};
    }
    return _db.select(_db.sessions())
        .where((_db.sessions().status == u"open"_s) && (_db.sessions().waiterId == *_memberId))
        .orderBy({_db.sessions().number.desc(), _db.sessions().id.desc()})
        .limit(1)
        .watch(
            [this](const std::vector<Session> &rows) {
                const std::optional<qint64> number = rows.empty() ? std::nullopt : rows.front().number;
                if (number == _sessionNumber)
                    return;
                _sessionNumber = number;
                Q_EMIT headerChanged();
            },
            logError);
}

WatchHandle OrdersScreenData::_watchTotal()
{
    if (!_ownSessionId) {
        if (_total.count != 0 || _total.paidCents != 0) {
            _total = {};
            Q_EMIT headerChanged();
        }
        return {};
    }
    const OrdersTable &orders = _db.orders();
    auto query = _db.select(orders).where(orders.status.notIn({u"cancelled"_s, u"merged"_s})
                                          && (orders.staffSessionId == *_ownSessionId));
    const std::vector<Expr> columns{
        rawSql(u"COUNT(*)"_s),
        rawSql(u"COALESCE(SUM(CASE WHEN payment_status = 'paid' THEN total_cents ELSE 0 END), 0)"_s)};
    return _db.watch<std::vector<SqlValues>>(
        {OrdersTable::info().name},
        [query, columns](Connection &c) { return Select<OrdersTable>(query).values(c, columns); },
        [this](const std::vector<SqlValues> &rows) {
            SessionTotal total;
            if (!rows.empty()) {
                total.count = integerAt(rows.front(), 0);
                total.paidCents = integerAt(rows.front(), 1);
            }
            if (total.count == _total.count && total.paidCents == _total.paidCents)
                return;
            _total = total;
            Q_EMIT headerChanged();
        },
        logError);
}
