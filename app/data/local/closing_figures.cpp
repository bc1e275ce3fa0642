/*
 * Collects the totals and sold items for closing a session or a business day. The session path
 * selects orders by session id; the day path first settles which day is meant, then takes that
 * day's orders or, without a day, those of the open sessions. Both totals pass through countOrders
 * and then get the waiter's name and the opening time. The totals are put together from several
 * awaited reads, while the day's items read orders and lines in one job.
 */
#include "closing_figures.h"

#include "data/local/order_lines.h"
#include "data/local/orders_repository.h"
#include "data/local/row_statuses.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"

#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

ClosingFigures::ClosingFigures(ZantoDatabase &database, OrdersRepository &orders, SettingsRepository &settings)
    : _database(database), _orders(orders), _settings(settings)
{
}

Select<OrdersTable> ClosingFigures::currentSessionOrdersQuery(ZantoDatabase &database, std::optional<qint64> sessionId)
{
    const auto &orders = database.orders();
    auto query = database.select(orders);
    // The condition 0 is false for every row, so callers get an ordinary query that finds nothing
    // and need no special case for a missing session.
    if (!sessionId)
        return query.where(rawSql(u"0"_s));
    return query.where(RowStatus::counted(orders) && orders.staffSessionId == *sessionId);
}

CloseTotals ClosingFigures::countOrders(const std::vector<Order> &orders)
{
    // The assignment below fills just the SessionTotals base; the opening time, session number and
    // waiter name stay none until a caller sets them.
    CloseTotals totals;
    // The closing dialogs have no online line: what was paid online is counted as cash there.
    static_cast<SessionTotals &>(totals) = totalsOfOrders(orders, FigureRules::closing());
    return totals;
}

QCoro::Task<std::optional<QString>> ClosingFigures::_waiterName()
{
    const std::optional<Json> staff = co_await _settings.staff();
    if (!staff)
        co_return std::nullopt;
    co_return jsonString(*staff, "name");
}

QCoro::Task<CloseTotals> ClosingFigures::currentSessionTotals(std::optional<qint64> sessionId)
{
    const std::vector<Order> orders = co_await currentSessionOrdersQuery(_database, sessionId).get();
    std::optional<Session> session;
    if (sessionId) {
        // The session row supplies only the number and the opening time. If it is missing, those
        // two stay none and the counted totals still stand.
        session = co_await _database.select(_database.sessions())
                          .where(_database.sessions().id == *sessionId)
                          .getSingleOrNull();
    }
    const std::optional<QString> waiterName = co_await _waiterName();

    CloseTotals totals = countOrders(orders);
    totals.waiterName = waiterName;
    if (session && session->number)
        totals.sessionNumber = QString::number(*session->number);
    if (session && session->openedAt && session->openedAt->isValid())
        totals.openedAt = dateTimeText(*session->openedAt);
    co_return totals;
}

QCoro::Task<SoldItems> ClosingFigures::currentSessionItems(std::optional<qint64> sessionId)
{
    if (!sessionId)
        co_return SoldItems{};
    co_return co_await _orders.soldItemsForSession(*sessionId);
}

namespace {

// Runs inside a database job. A given day decides alone; the open sessions are consulted only when
// there is none.
std::vector<Order> ordersOfDayOrSessions(Connection &c, const ZantoDatabase &database,
                                         const std::optional<QString> &dayUuid)
{
    if (dayUuid)
        return ordersOfDay(c, database, *dayUuid);
    // Without a day, open or pending, the day is what the open sessions took.
    const auto &sessions = database.sessions();
    QList<qint64> open;
    for (const Session &session : select(sessions).where(sessions.status == RowStatus::kOpen).get(c))
        open << session.id;
    // With no session open there is nothing to count, so the order query is not run at all.
    if (open.isEmpty())
        return std::vector<Order>{};
    const auto &orders = database.orders();
    return select(orders).where(orders.staffSessionId.in(open) && RowStatus::counted(orders)).get(c);
}

} // namespace

// An empty id is turned into none here, so that both day paths fall back to the open sessions
// instead of looking for a day with an empty id.
QCoro::Task<std::optional<QString>> ClosingFigures::_dayUuid()
{
    const std::optional<QString> dayUuid = co_await _orders.openDayClientUuid();
    if (dayUuid && !dayUuid->isEmpty())
        co_return dayUuid;
    co_return std::nullopt;
}

QCoro::Task<ClosingFigures::DayOrders> ClosingFigures::_dayOrders()
{
    const std::optional<QString> usable = co_await _dayUuid();
    // The job captures the database pointer and its own copy of the day id, not this object.
    std::vector<Order> found = co_await _database.run(
        [database = &_database, usable](Connection &c) { return ordersOfDayOrSessions(c, *database, usable); });
    // The day id travels with the orders, so the opening time is looked up for the very day whose
    // orders are counted.
    co_return DayOrders{usable, std::move(found)};
}

std::optional<QDateTime> ClosingFigures::parseDayDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QDate date = QDate::fromString(trimmed, Qt::ISODate);
    // The day's first instant, which is not midnight where the clocks skip it.
    if (date.isValid())
        return date.startOfDay();
    QDateTime time = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

QCoro::Task<CloseTotals> ClosingFigures::currentDayTotals()
{
    const DayOrders day = co_await _dayOrders();
    std::optional<QDateTime> openedAt;
    if (day.dayUuid) {
        // Should several rows carry the same id, the newest one, with the highest row id, is used.
        const std::vector<BusinessDay> rows = co_await _database.select(_database.businessDays())
                                                      .where(_database.businessDays().clientUuid == *day.dayUuid)
                                                      .orderBy(_database.businessDays().id.desc())
                                                      .limit(1)
                                                      .get();
        if (!rows.empty())
            openedAt = parseDayDate(rows.front().date);
    }
    // Without a usable day date the earliest order stands in: orders made at 11:02 and 09:40 give
    // 09:40. Orders with an invalid time are skipped, and with no orders the opening time stays
    // none.
    if (!openedAt) {
        for (const Order &order : day.orders) {
            if (order.createdAt.isValid() && (!openedAt || order.createdAt < *openedAt))
                openedAt = order.createdAt;
        }
    }
    const std::optional<QString> waiterName = co_await _waiterName();

    CloseTotals totals = countOrders(day.orders);
    totals.waiterName = waiterName;
    if (openedAt)
        totals.openedAt = dateTimeText(*openedAt);
    co_return totals;
}

QCoro::Task<SoldItems> ClosingFigures::currentDayItems()
{
    // The day is settled before the job starts; the job then works on that fixed answer.
    const std::optional<QString> usable = co_await _dayUuid();
    // The orders and their lines in one job: a count of lines is compared with the lines as they are.
    co_return co_await OrderLines::run(_database, [database = &_database, usable](Connection &c,
                                                                                  OrderLines::Pass pass) {
        return soldItemsOf(pass, c, *database, ordersOfDayOrSessions(c, *database, usable));
    });
}

// The time is converted to the machine's time zone first: 08:05 UTC is shown as 09:05 where the
// clocks are one hour ahead.
QString ClosingFigures::dateTimeText(const QDateTime &time)
{
    // Our times carry milliseconds only, so the microsecond digits are always left out.
    return time.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
}

std::optional<double> ClosingFigures::parseCountedCash(const QString &text)
{
    // Digits with at most one separator: no sign, exponent, "inf" or "nan" reaches the payload.
    static const QRegularExpression decimal(u"^\\s*(\\d+(\\.\\d*)?|\\.\\d+)\\s*$"_s);
    QString normalized = text;
    normalized.replace(u',', u'.');
    if (!decimal.match(normalized).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = normalized.trimmed().toDouble(&ok);
    // The pattern sets no limit on length: 400 digits pass it but overflow a double, and that is
    // caught here.
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

