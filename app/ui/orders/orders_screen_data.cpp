#include "orders_screen_data.h"

#include "core/clock.h"
#include "core/detached.h"
#include "data/local/order_list_answer.h"
#include "data/local/order_queries.h"
#include "data/local/table_rows.h"
#include "data/local/catalogue_queries.h"
#include "data/local/till_queries.h"

#include <QLoggingCategory>

#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcOrdersData, "zanto.orders.data")

namespace {

constexpr LogWarning logError(lcOrdersData);

// Takes the names of rows (an id and a name each) in place of `names`; answers whether they changed.
template<typename Rows>
bool replaceNames(QHash<qint64, QString> &names, const Rows &rows)
{
    QHash<qint64, QString> now;
    for (const auto &row : rows)
        now.insert(row.id, row.name);
    if (now == names)
        return false;
    names = std::move(now);
    return true;
}

} // namespace

OrdersScreenData::OrdersScreenData(ZantoDatabase &database, const Clock &clock, QObject *parent)
    : QObject(parent), _db(database), _clock(clock)
{
    _watches[ListWatch].start = [this] { return _watchList(); };
    _watches[TablesWatch].start = [this] {
        return CatalogueQueries(_db).watchTables(
            [this](const std::vector<ZantoTable> &rows) {
                if (replaceNames(_lookups.tableNames, rows))
                    Q_EMIT lookupsChanged();
            },
            logError);
    };
    _watches[StaffWatch].start = [this] {
        return OrderQueries::watchStaff(
            _db,
            [this](const std::vector<StaffData> &rows) {
                if (replaceNames(_lookups.staffNames, rows))
                    Q_EMIT lookupsChanged();
            },
            logError);
    };
    _watches[PendingWatch].start = [this] {
        return TillQueries(_db).watchPendingOperations(
            [this](qint64 count) {
                if (count == _pending)
                    return;
                _pending = count;
                Q_EMIT headerChanged();
            },
            logError);
    };
    _watches[DayWatch].start = [this] {
        return TillQueries(_db).watchOpenBusinessDay(
            [this](const std::optional<QString> &date) {
                if (date == _dayDate)
                    return;
                _dayDate = date;
                Q_EMIT headerChanged();
            },
            logError);
    };
    _watches[SessionWatch].start = [this] { return _watchSessionNumber(); };
    _watches[TotalWatch].start = [this] { return _watchTotal(); };
    // A coarse timer may fire hours early over a day's wait.
    _dayTurn.setTimerType(Qt::PreciseTimer);
    _dayTurn.setSingleShot(true);
    connect(&_dayTurn, &QTimer::timeout, this, &OrdersScreenData::_dayTurned);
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
    _periodRead = false;
    _followPeriod();
    _restart(ListWatch);
    return true;
}

bool OrdersScreenData::_periodMoves() const
{
    return _filter && _filter->period != u"all"_s;
}

void OrdersScreenData::tick()
{
    if (_periodMoves())
        _readListAgain();
}

void OrdersScreenData::_readListAgain()
{
    _periodRead = true;
    _restart(ListWatch);
}

void OrdersScreenData::_followPeriod()
{
    if (!_periodMoves()) {
        _dayTurn.stop();
        return;
    }
    if (!_dayTurn.isActive()) {
        _day = _clock.nowLocal().date();
        _waitForMidnight();
    }
}

std::chrono::milliseconds OrdersScreenData::untilDayTurns(const QDateTime &now)
{
    // Never more than an hour: a clock set back or forth meanwhile is read again within it. The
    // next day starts at its first instant, which is not midnight where the clocks skip it: a
    // time built for a midnight that does not exist is invalid, and the wait for it would be the
    // shortest there is, again and again, the whole evening.
    const QDateTime local = now.toLocalTime();
    const QDateTime next = local.date().addDays(1).startOfDay();
    return std::chrono::milliseconds(std::clamp<qint64>(local.msecsTo(next), 1, 3600000));
}

void OrdersScreenData::_waitForMidnight()
{
    _dayTurn.start(untilDayTurns(_clock.nowLocal()));
}

void OrdersScreenData::_dayTurned()
{
    if (!_periodMoves())
        return;
    const QDate today = _clock.nowLocal().date();
    _waitForMidnight();
    if (std::exchange(_day, today) != today)
        _readListAgain();
}

void OrdersScreenData::seed(const OrderListFilter &filter, const OrderListAnswer &answer)
{
    _filter = filter;
    _periodRead = false;
    _followPeriod();
    ++_answers;
    _orders = answer.orders;
    _lookups.itemCounts = answer.itemCounts;
    // Hidden, the watch starts when the screen shows again, and runs then: the orders may have
    // changed meanwhile.
    _seeded = _active;
    Q_EMIT listChanged();
    _restart(ListWatch);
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
    // A seeded answer is the answer of now: the watch first runs on the next change.
    const bool runNow = !std::exchange(_seeded, false);
    return OrderListAnswers::watch(
        _db, *_filter, _clock,
        [this](const OrderListAnswer &answer) { _takeList(answer); }, logError, runNow);
}

void OrdersScreenData::_takeList(const OrderListAnswer &answer)
{
    ++_answers;
    if (std::exchange(_periodRead, false) && _orders && *_orders == answer.orders
        && _lookups.itemCounts == answer.itemCounts)
        return;
    _orders = answer.orders;
    _lookups.itemCounts = answer.itemCounts;
    Q_EMIT listChanged();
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
    return TillQueries(_db).watchOpenSessionNumber(
        *_memberId,
        [this](std::optional<qint64> number) {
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
        if (_total != SessionTotals()) {
            _total = {};
            Q_EMIT headerChanged();
        }
        return {};
    }
    return OrderQueries::watchSessionTotal(
        _db, *_ownSessionId,
        [this](const SessionTotals &total) {
            if (total == _total)
                return;
            _total = total;
            Q_EMIT headerChanged();
        },
        logError);
}
