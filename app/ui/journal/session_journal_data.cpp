/*
 * Reads from the local database what the journal lists: sessions with their figures, business
 * days, and staff names and roles. load() first removes old empty history, then applies the
 * member's view, reads the rows and puts together one snapshot. Figures stored on a session are
 * used as they are, and those without any are computed from their orders in one query. Day figures
 * are always added up from the orders. Cancelled and merged orders are left out of the computed
 * figures and of a day's items.
 */
#include "session_journal_data.h"

#include "closing_figures.h"

#include "core/clock.h"
#include "core/staff_rights.h"
#include "data/local/row_statuses.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

using RowStatus::kCancelled;
using RowStatus::kMerged;
using RowStatus::kPaid;
using RowStatus::kOpen;
using RowStatus::kClosed;

// A sum may come back as an integer or a real, and as NULL when there was nothing to add. A real
// is cut towards zero, so 12.9 gives 12, and anything that is not a number gives 0.
qint64 integerAt(const ResultRow &row, int index)
{
    const SqlValue &value = row.at(index);
    if (const auto *integer = std::get_if<qint64>(&value))
        return *integer;
    if (const auto *real = std::get_if<double>(&value))
        return qint64(*real);
    return 0;
}

// NULL and other non-text values give no value, which stays distinct from an empty text.
std::optional<QString> textAt(const ResultRow &row, int index)
{
    const SqlValue &value = row.at(index);
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    return std::nullopt;
}

} // namespace

SessionJournalData::SessionJournalData(ZantoDatabase &database, SettingsRepository &settings, const Clock &clock)
    : _database(database), _settings(settings), _clock(clock)
{
}

// Returns nothing when both the order count and the sales total are missing or not above zero. One
// of them is enough: 3 orders with a total of 0 count as stored figures. load() takes an empty
// result as the sign to compute from the orders, and purgeEmptyHistory() as a sign that the
// session may be empty.
std::optional<SessionTotals> SessionJournalData::storedTotals(const Session &session)
{
    if (session.ordersCount.value_or(0) <= 0 && session.salesTotalCents.value_or(0) <= 0)
        return std::nullopt;
    SessionTotals totals;
    totals.cardCents = session.cardTotalCents.value_or(0);
    totals.cashCents = session.cashTotalCents.value_or(0);
    totals.count = session.ordersCount.value_or(0);
    totals.onlineCents = session.onlineTotalCents.value_or(0);
    totals.totalCents = session.salesTotalCents.value_or(0);
    totals.unpaidCents = session.unpaidTotalCents.value_or(0);
    return totals;
}

QString SessionJournalData::waiterName(const Session &session, const QHash<qint64, QString> &names,
                                       std::optional<qint64> ownId, const std::optional<Json> &staff)
{
    if (!session.waiterId)
        return {};
    const auto found = names.constFind(*session.waiterId);
    if (found != names.constEnd())
        return *found;
    // The staff table had no row for this waiter. The signed-in member's own record can still
    // supply the name, but only for sessions that carry that member's id.
    if (ownId && *session.waiterId == *ownId && staff && staff->is_object()) {
        const auto name = staff->find("name");
        if (name != staff->end() && name->is_string())
            return fromStd(name->get<std::string>());
    }
    return {};
}

// Any one of three grants is enough: the explicit flag, the role of cashier or manager, or the
// listed permission. The JSON types are checked before reading, so a missing or oddly typed field
// grants nothing, and without a staff record the answer is no.
bool SessionJournalData::canViewAll(const std::optional<Json> &staff)
{
    if (!staff || !staff->is_object())
        return false;
    const auto flag = staff->find("can_view_all_orders");
    if (flag != staff->end() && flag->is_boolean() && flag->get<bool>())
        return true;
    const std::string role = staffRoleOf(staff);
    if (role == "cashier" || role == "manager")
        return true;
    const auto permissions = staff->find("permissions");
    if (permissions != staff->end() && permissions->is_array()) {
        for (const Json &right : *permissions) {
            if (right.is_string() && right.get<std::string>() == "view_all_orders")
                return true;
        }
    }
    return false;
}

// Deletes old finished sessions and days to which no order belongs. Sessions are tied to orders by
// their id and days by their client uuid, and a row is deleted only after the lookup in the orders
// table came back empty.
QCoro::Task<> SessionJournalData::purgeEmptyHistory()
{
    const QDateTime cutoff = _clock.nowLocal().addSecs(-purgeAgeSeconds);
    // Days are stored as text, and ISO dates sort as text in calendar order: "2025-03-09" comes
    // before "2025-03-10". The cutoff day itself is kept, since the comparison is strict.
    const QString cutoffDate = cutoff.date().toString(Qt::ISODate);
    auto &sessions = _database.sessions();
    auto &days = _database.businessDays();
    auto &orders = _database.orders();

    // Open sessions are never candidates, and a session without an opening time is kept because
    // its age is unknown.
    const std::vector<Session> oldSessions = co_await _database.select(sessions)
                                                     .where(sessions.status.in({kClosed, kMerged})
                                                            && sessions.openedAt.isNotNull()
                                                            && sessions.openedAt < cutoff)
                                                     .get();
    for (const Session &session : oldSessions) {
        // Stored figures show that the session had sales, so it stays even if none of its orders
        // are found here.
        if (storedTotals(session))
            continue;
        // One row is enough to prove that the session was used, hence the limit.
        const std::vector<Order> found =
                co_await _database.select(orders).where(orders.staffSessionId == session.id).limit(1).get();
        if (!found.empty())
            continue;
        co_await _database.deleteWhere(sessions, sessions.id == session.id);
    }

    const std::vector<BusinessDay> oldDays =
            co_await _database.select(days).where(days.status == kClosed && days.date < cutoffDate).get();
    for (const BusinessDay &day : oldDays) {
        // Without a uuid the day's orders cannot be looked up, so it cannot be shown to be empty
        // and is kept.
        if (!day.clientUuid || day.clientUuid->isEmpty())
            continue;
        const std::vector<Order> found =
                co_await _database.select(orders).where(orders.businessDayUuid == *day.clientUuid).limit(1).get();
        if (!found.empty())
            continue;
        co_await _database.deleteWhere(days, days.id == day.id);
    }
}

// Adds up the given sessions' orders in one grouped query. A session without a counted order has
// no entry in the result, and the caller must supply a default for it.
QCoro::Task<QHash<qint64, SessionTotals>> SessionJournalData::computedTotals(QList<qint64> sessionIds)
{
    // With no ids the query would end in an empty IN list, so it is not run.
    if (sessionIds.isEmpty())
        co_return QHash<qint64, SessionTotals>{};
    co_return co_await _database.run([sessionIds](Connection &c) {
        // A paid order with a cash or card part counts by its parts, else wholly by its method.
        QStringList marks;
        // The values fill the question marks strictly in the order they appear in the text below:
        // first those of the sums, then the two excluded statuses, and last the session ids added
        // in the loop. A change to one side must be made to the other as well.
        SqlValues values{kPaid, kPaid, kPaid, kPaid, u"card"_s, kPaid, kPaid, u"online"_s,
                         kPaid, kPaid, u"card"_s, u"online"_s, kPaid, kCancelled, kMerged};
        // For example, a paid order of 2500 with 1000 in cash and 1500 by card adds 1000 to cash
        // and 1500 to card. A paid order of 1800 by card without parts adds 1800 to card. An
        // unpaid order of 700 adds to the order count and the unpaid sum, but not to the total.
        const QString sql = uR"(SELECT staff_session_id, COUNT(*),
    SUM(CASE WHEN payment_status = ? THEN total_cents ELSE 0 END),
    SUM(CASE WHEN payment_status <> ? THEN total_cents ELSE 0 END),
    SUM(CASE WHEN payment_status = ? AND (cash_cents > 0 OR card_cents > 0) THEN card_cents
             WHEN payment_status = ? AND payment_method = ? THEN total_cents ELSE 0 END),
    SUM(CASE WHEN payment_status = ? AND (cash_cents > 0 OR card_cents > 0) THEN 0
             WHEN payment_status = ? AND payment_method = ? THEN total_cents ELSE 0 END),
    SUM(CASE WHEN payment_status = ? AND (cash_cents > 0 OR card_cents > 0) THEN cash_cents
             WHEN payment_status = ? AND (payment_method = ? OR payment_method = ?) THEN 0
             WHEN payment_status = ? THEN total_cents ELSE 0 END)
FROM orders WHERE status NOT IN (?, ?) AND staff_session_id IN (%1) GROUP BY staff_session_id)"_s;
        // Three ids turn %1 into "?,?,?", so the ids are bound as values and not written into the
        // SQL.
        for (qint64 id : sessionIds) {
            marks << u"?"_s;
            values.push_back(id);
        }
        QHash<qint64, SessionTotals> result;
        for (const ResultRow &row : c.query(sql.arg(marks.join(u","_s)), values)) {
            SessionTotals totals;
            // The indexes follow the column order of the SELECT, with the session id at 0.
            totals.count = integerAt(row, 1);
            totals.totalCents = integerAt(row, 2);
            totals.unpaidCents = integerAt(row, 3);
            totals.cardCents = integerAt(row, 4);
            totals.onlineCents = integerAt(row, 5);
            totals.cashCents = integerAt(row, 6);
            result.insert(integerAt(row, 0), totals);
        }
        return result;
    });
}

// Reads the orders row by row and adds them up per day here, for each day that has orders and not
// just for those the journal lists. The key is the day's client uuid.
QCoro::Task<std::map<QString, SessionTotals>> SessionJournalData::dayTotals()
{
    co_return co_await _database.run([](Connection &c) {
        const QString sql = u"SELECT business_day_uuid, payment_status, payment_method, total_cents, cash_cents, "
                            u"card_cents FROM orders WHERE status NOT IN (?, ?) AND business_day_uuid IS NOT NULL"_s;
        std::map<QString, SessionTotals> result;
        for (const ResultRow &row : c.query(sql, {kCancelled, kMerged})) {
            const QString day = textAt(row, 0).value_or(QString());
            // The query leaves out NULL but lets an empty text through, which belongs to no day.
            if (day.isEmpty())
                continue;
            const qint64 total = integerAt(row, 3);
            const qint64 cash = integerAt(row, 4);
            const qint64 card = integerAt(row, 5);
            // The first order of a day creates its entry, and later ones add to the same entry
            // through the reference.
            SessionTotals &totals = result[day];
            ++totals.count;
            totals.totalCents += total;
            // The order of the tests matters. An unpaid order is settled first, so its parts and
            // method are not looked at. Parts come before the method, so a paid order of 2000
            // marked "card" with 500 in cash and 1500 by card is split and not counted wholly as
            // card.
            if (textAt(row, 1).value_or(QString()) != kPaid) {
                totals.unpaidCents += total;
            } else if (cash > 0 || card > 0) {
                totals.cashCents += cash;
                totals.cardCents += card;
            } else if (textAt(row, 2).value_or(QString()) == u"card"_s) {
                totals.cardCents += total;
            } else {
                totals.cashCents += total;
            }
        }
        return result;
    });
}

// Finds the day's paid orders first, then turns their lines into sold items. Both reads happen
// within one run() call.
QCoro::Task<Json> SessionJournalData::itemsForBusinessDay(BusinessDay day)
{
    if (!day.clientUuid || day.clientUuid->isEmpty())
        co_return Json::array();
    const QString uuid = *day.clientUuid;
    co_return co_await _database.run([this, uuid](Connection &c) {
        const auto &orders = _database.orders();
        QStringList paid;
        for (const Order &order :
             select(orders).where(orders.businessDayUuid == uuid && orders.status.notIn({kCancelled, kMerged})).get(c)) {
            // Order lines refer to their order by client uuid, so the uuids are collected here and
            // not the row ids.
            if (order.paymentStatus == kPaid)
                paid << order.clientUuid;
        }
        Json list = Json::array();
        // A day without paid orders gives an empty list and skips the query on the lines.
        if (paid.isEmpty())
            return list;
        const auto &items = _database.orderItems();
        for (const SoldItem &item :
             soldItemsOfLines(select(items).where(items.orderUuid.in(paid)).orderBy(items.id.asc()).get(c)))
            list.push_back(item.toJson());
        return list;
    });
}

// The sequence matters in places: the purge runs before the reads so that deleted rows are not
// listed, and the names and the member's id must be known before the entries are built.
QCoro::Task<JournalSnapshot> SessionJournalData::load()
{
    co_await purgeEmptyHistory();

    const std::optional<Json> staff = co_await _settings.staff();
    auto &staffTable = _database.staff();
    std::vector<StaffData> staffRows = co_await _database.select(staffTable).get();
    QHash<qint64, QString> names;
    for (const StaffData &row : staffRows)
        names.insert(row.id, row.name);

    std::optional<qint64> ownId;
    if (staff && staff->is_object()) {
        const auto id = staff->find("id");
        if (id != staff->end() && id->is_number())
            ownId = qint64(id->get<double>());
    }
    Expr restriction;
    auto &sessions = _database.sessions();
    // When this is set, it narrows both session queries below to those on which the member is the
    // waiter.
    if (!canViewAll(staff) && ownId)
        restriction = sessions.waiterId == *ownId;

    // The newest ids come first, so the limit cuts off the oldest sessions. It counts after the
    // restriction, so a member held to their own sessions still gets up to the full number of
    // them.
    const std::vector<Session> closed = co_await _database.select(sessions)
                                                .where(sessions.status == kClosed && restriction)
                                                .orderBy(sessions.id.desc())
                                                .limit(closedLimit)
                                                .get();
    const bool showItems = co_await _settings.sessionReportShowItems();
    const std::vector<Session> open = co_await _database.select(sessions)
                                              .where(sessions.status == kOpen && restriction)
                                              .orderBy(sessions.id.desc())
                                              .limit(openLimit)
                                              .get();

    // Gathers open and closed sessions together so that a single query can serve both lists.
    QList<qint64> withoutFigures;
    for (const auto *list : {&closed, &open}) {
        for (const Session &session : *list) {
            if (!storedTotals(session))
                withoutFigures << session.id;
        }
    }
    const QHash<qint64, SessionTotals> computed = co_await computedTotals(withoutFigures);

    JournalSnapshot snapshot;
    // Builds an entry for either list. Stored figures win over computed ones, and a session found
    // in neither gets default figures from value().
    auto entryOf = [&](const Session &session) {
        SessionTotals totals = storedTotals(session).value_or(computed.value(session.id));
        return SessionJournalEntry{session, waiterName(session, names, ownId, staff), totals};
    };
    for (const Session &session : closed)
        snapshot.closedEntries.push_back(entryOf(session));
    for (const Session &session : open)
        snapshot.openEntries.push_back(entryOf(session));

    auto &days = _database.businessDays();
    const std::vector<BusinessDay> dayRows =
            co_await _database.select(days).orderBy(days.id.desc()).limit(dayLimit).get();
    const std::map<QString, SessionTotals> perDay = co_await dayTotals();
    for (const BusinessDay &day : dayRows) {
        SessionTotals totals;
        // A day without a uuid, or without counted orders, is still listed and keeps its default
        // figures.
        if (day.clientUuid) {
            const auto found = perDay.find(*day.clientUuid);
            if (found != perDay.end())
                totals = found->second;
        }
        snapshot.dayEntries.push_back(DayJournalEntry{day, totals});
    }
    // Must come before the move below, which empties staffRows.
    for (const StaffData &row : staffRows)
        snapshot.staffRoles.insert(row.id, row.role);
    snapshot.staffRows = std::move(staffRows);
    snapshot.showItems = showItems;
    co_return snapshot;
}
