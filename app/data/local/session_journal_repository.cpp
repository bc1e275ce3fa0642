/*
 * Builds the session journal from the local database: the latest closed and open sessions, the
 * latest business days and the figures on each line. A load first deletes old empty rows in a
 * transaction of its own, then reads the signed-in member and the item switch from the settings,
 * and last gathers all lists in a single database job. A session line takes the figures stored on
 * its row when there are some and otherwise sums its local orders, while a day line relies on its
 * orders alone. The signed-in member also decides whether the sessions are narrowed to their own.
 */
#include "session_journal_repository.h"

#include "core/clock.h"
#include "core/staff_rights.h"
#include "data/local/order_lines.h"
#include "data/local/row_statuses.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"

using namespace Qt::StringLiterals;

namespace {

using RowStatus::kClosed;
using RowStatus::kMerged;
using RowStatus::kOpen;

// Groups the takings by staff session, so one pass over the orders serves the whole list of ids. A
// session for which no takings are reported gets no entry, and the caller has to supply default
// figures for it.
QHash<qint64, SessionTotals> computedTotalsOf(Connection &c, const ZantoDatabase &database, const QList<qint64> &ids)
{
    QHash<qint64, SessionTotals> result;
    if (ids.isEmpty())
        return result;
    const auto &orders = database.orders();
    forEachTakings(c, database, orders.staffSessionId.ref(), orders.staffSessionId.in(ids),
                   [&result](const SqlValue &session, const OrderTakings &order) {
                       // The group value is a variant, and one that holds no qint64 is passed
                       // over. The first order of a session creates its entry through operator[],
                       // later ones add to it.
                       if (const auto *id = std::get_if<qint64>(&session))
                           addTakings(result[*id], order, FigureRules::session());
                   });
    return result;
}

// Sums every order that carries a business day, not just the days the journal shows. The key is
// the day's client UUID because orders refer to their day by it and not by the row id.
std::map<QString, SessionTotals> dayTotalsOf(Connection &c, const ZantoDatabase &database)
{
    std::map<QString, SessionTotals> result;
    const auto &orders = database.orders();
    forEachTakings(c, database, orders.businessDayUuid.ref(), orders.businessDayUuid.isNotNull(),
                   [&result](const SqlValue &day, const OrderTakings &order) {
                       const auto *uuid = std::get_if<QString>(&day);
                       // The query drops null only, so an order with an empty day text still gets
                       // here; without this test such orders would add up under an empty key.
                       if (!uuid || uuid->isEmpty())
                           return;
                       // A day's line shows all it took in, paid or not, and has no online part.
                       addTakings(result[*uuid], order, FigureRules::journalDay());
                   });
    return result;
}

} // namespace

SessionJournalRepository::SessionJournalRepository(ZantoDatabase &database, SettingsRepository &settings,
                                                   const Clock &clock)
    : _database(database), _settings(settings), _clock(clock)
{
}

// One figure above zero is enough: a row with 0 orders and 1250 cents of sales counts as filled.
// With both missing or zero the result is none, which tells load() to sum the orders and
// purgeEmptyHistory() that the row may be empty.
std::optional<SessionTotals> SessionJournalRepository::storedTotals(const Session &session)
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

// The staff table comes first; the signed-in member's own record is the fallback, so their name
// can show even without a staff row for them. An empty result means that there is no waiter id or
// no known name.
QString SessionJournalRepository::waiterName(const Session &session, const QHash<qint64, QString> &names,
                                             std::optional<qint64> ownId, const std::optional<Json> &staff)
{
    if (!session.waiterId)
        return {};
    const auto found = names.constFind(*session.waiterId);
    if (found != names.constEnd())
        return *found;
    // The ids must match, or a colleague's session would carry the signed-in member's name.
    if (ownId && *session.waiterId == *ownId && staff && staff->is_object()) {
        const auto name = staff->find("name");
        if (name != staff->end() && name->is_string())
            return fromStd(name->get<std::string>());
    }
    return {};
}

// Three grants are tried in turn and one is enough: the flag, the role, an entry in the permission
// list. A flag of false refuses nothing, so a manager with it still sees all. Without a staff
// record the answer is no.
bool SessionJournalRepository::canViewAll(const std::optional<Json> &staff)
{
    if (!staff || !staff->is_object())
        return false;
    const auto flag = staff->find("can_view_all_orders");
    // The type is tested before get<bool>(), which throws on other types; the text "true" or the
    // number 1 therefore grants nothing.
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

QCoro::Task<> SessionJournalRepository::purgeEmptyHistory()
{
    // With the limit of 7 days, at 10:00 on the 15th the cutoff is 10:00 on the 8th. A session
    // opened at 09:59 that day qualifies, whereas days are compared by date alone and the 7th is
    // the latest that does.
    const QDateTime cutoff = _clock.nowLocal().addSecs(-purgeAgeSeconds);
    const QString cutoffDate = cutoff.date().toString(Qt::ISODate);
    co_await _database.transaction([database = &_database, cutoff, cutoffDate](Connection &c) {
        const auto &sessions = database->sessions();
        const auto &days = database->businessDays();
        const auto &orders = database->orders();
        // An open session is no candidate, however old, and a row without an opening time stays
        // because its age is unknown.
        const std::vector<Session> oldSessions =
            select(sessions)
                .where(sessions.status.in({kClosed, kMerged}) && sessions.openedAt.isNotNull()
                       && sessions.openedAt < cutoff)
                .get(c);
        for (const Session &session : oldSessions) {
            // Figures on the row are worth keeping even when no order is held locally. This test
            // needs no query, so it comes before the one that does.
            if (storedTotals(session))
                continue;
            if (!select(orders).where(orders.staffSessionId == session.id).limit(1).get(c).empty())
                continue;
            deleteWhere(c, sessions, sessions.id == session.id);
        }
        const std::vector<BusinessDay> oldDays =
            select(days).where(days.status == kClosed && days.date < cutoffDate).get(c);
        for (const BusinessDay &day : oldDays) {
            // Orders point to a day by its client UUID; without one there is no way to show that
            // the day is empty, so it stays.
            if (!day.clientUuid || day.clientUuid->isEmpty())
                continue;
            if (!select(orders).where(orders.businessDayUuid == *day.clientUuid).limit(1).get(c).empty())
                continue;
            deleteWhere(c, days, days.id == day.id);
        }
    });
}

// Gives the sums a job of their own. load() calls computedTotalsOf() directly instead, since it is
// already inside a job and needs the figures from the same connection as its lists.
QCoro::Task<QHash<qint64, SessionTotals>> SessionJournalRepository::computedTotals(QList<qint64> sessionIds)
{
    co_return co_await _database.run(
        [database = &_database, sessionIds](Connection &c) { return computedTotalsOf(c, *database, sessionIds); });
}

QCoro::Task<std::map<QString, SessionTotals>> SessionJournalRepository::dayTotals()
{
    co_return co_await _database.run([database = &_database](Connection &c) { return dayTotalsOf(c, *database); });
}

QCoro::Task<SoldItems> SessionJournalRepository::itemsForBusinessDay(BusinessDay day)
{
    if (!day.clientUuid || day.clientUuid->isEmpty())
        co_return SoldItems{};
    co_return co_await OrderLines::run(_database, [database = &_database, uuid = *day.clientUuid](
                                                      Connection &c, OrderLines::Pass pass) {
        return soldItemsOf(pass, c, *database, ordersOfDay(c, *database, uuid));
    });
}

QCoro::Task<JournalSnapshot> SessionJournalRepository::load()
{
    // The clean-up has to finish first, or the lists could show rows that are about to be deleted.
    co_await purgeEmptyHistory();
    const std::optional<Json> staff = co_await _settings.staff();
    const bool showItems = co_await _settings.sessionReportShowItems();

    // Every list in one job: the lines and their figures come from one state of the database.
    co_return co_await _database.run([database = &_database, staff, showItems](Connection &c) {
        JournalSnapshot snapshot;
        snapshot.showItems = showItems;
        snapshot.staffRows = select(database->staff()).get(c);
        QHash<qint64, QString> names;
        for (const StaffData &row : snapshot.staffRows) {
            names.insert(row.id, row.name);
            snapshot.staffRoles.insert(row.id, row.role);
        }

        const std::optional<qint64> ownId = staffIdOf(staff);
        const auto &sessions = database->sessions();
        Expr restriction;
        if (!canViewAll(staff) && ownId)
            restriction = sessions.waiterId == *ownId;
        // The restriction is part of the query, so the limit applies after it: a waiter gets their
        // own latest 50 closed sessions, not their share of everybody's latest 50.
        const std::vector<Session> closed = select(sessions)
                                                .where(sessions.status == kClosed && restriction)
                                                .orderBy(sessions.id.desc())
                                                .limit(closedLimit)
                                                .get(c);
        const std::vector<Session> open = select(sessions)
                                              .where(sessions.status == kOpen && restriction)
                                              .orderBy(sessions.id.desc())
                                              .limit(openLimit)
                                              .get(c);
        // Ids from both lists are gathered first, at most 50 closed and 200 open, so that one
        // grouped query replaces one per session.
        QList<qint64> withoutFigures;
        for (const auto *list : {&closed, &open}) {
            for (const Session &session : *list) {
                if (!storedTotals(session))
                    withoutFigures << session.id;
            }
        }
        const QHash<qint64, SessionTotals> computed = computedTotalsOf(c, *database, withoutFigures);
        auto entryOf = [&](const Session &session) {
            // A session without orders is missing from the computed figures; value() then gives
            // default ones and the line still appears.
            SessionTotals totals = storedTotals(session).value_or(computed.value(session.id));
            return SessionJournalEntry{session, waiterName(session, names, ownId, staff), totals};
        };
        for (const Session &session : closed)
            snapshot.closedEntries.push_back(entryOf(session));
        for (const Session &session : open)
            snapshot.openEntries.push_back(entryOf(session));

        const auto &days = database->businessDays();
        const std::map<QString, SessionTotals> perDay = dayTotalsOf(c, *database);
        // A day without a UUID or without orders keeps default figures and still gets its line.
        for (const BusinessDay &day : select(days).orderBy(days.id.desc()).limit(dayLimit).get(c)) {
            SessionTotals totals;
            if (day.clientUuid) {
                const auto found = perDay.find(*day.clientUuid);
                if (found != perDay.end())
                    totals = found->second;
            }
            snapshot.dayEntries.push_back(DayJournalEntry{day, totals});
        }
        return snapshot;
    });
}
