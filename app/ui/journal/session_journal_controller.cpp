/*
 * Holds the journal's state and answers what the screen should draw from it. load() replaces the
 * stored lists with a fresh snapshot, and the setters change the filters. The visible lists are
 * not stored: they are worked out from the lists and filters at each call, and the selection and
 * its permitted actions are derived from them in turn. Each change of state ends in changed(),
 * which is the screen's cue to ask again.
 */
#include "session_journal_controller.h"

#include "core/errors.h"
#include "core/staff_rights.h"
#include "data/local/closing_figures.h"
#include "data/local/row_statuses.h"
#include "data/sync/sync_worker.h"
#include "printing/report_payloads.h"
#include "providers.h"
#include "session/staff_controller.h"
#include "session/terminal_config_controller.h"
#include "ui/kit/money_text.h"
#include "ui/kit/page.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcJournal, "zanto.journal")

namespace {

using RowStatus::kOpen;
using RowStatus::kClosed;

} // namespace

// The screen is the parent, so this object goes when the screen does. The repository is built once
// here and copied for each read.
SessionJournalController::SessionJournalController(ServiceContainer &services, Page *screen)
    : QObject(screen), _services(services), _screen(screen),
      _repository(services.database(), services.settings(), services.clock())
{
}

// _screen is a QPointer and turns null when the page is deleted, so this also answers false during
// teardown.
bool SessionJournalController::isShown() const
{
    return _screen && _screen->isOnStack();
}

AppStrings SessionJournalController::strings() const
{
    return _services.strings();
}

QString SessionJournalController::currency() const
{
    return _services.terminalConfig().config().currency();
}

QString SessionJournalController::money(qint64 cents) const
{
    return moneyText(cents, currency());
}

JournalRights SessionJournalController::rights() const
{
    return JournalRights::of(_services.staff().state());
}

std::optional<qint64> SessionJournalController::staffId() const
{
    return staffIdOf(_services.staff().state());
}

bool SessionJournalController::canCloseEntry(const SessionJournalEntry &entry) const
{
    return rights().closesSession(entry.session, staffId());
}

// Reads a new snapshot and swaps it in as a whole. changed() is emitted once to show the loading
// state and once with the outcome.
QCoro::Task<> SessionJournalController::load()
{
    QPointer<SessionJournalController> self(this);
    if (isShown()) {
        _loading = true;
        Q_EMIT changed();
    }
    std::optional<JournalSnapshot> snapshot;
    QString error;
    // This copy lives as long as the read, since the journal (and this object) may be gone before
    // the database answers.
    SessionJournalRepository repository = _repository;
    try {
        snapshot = co_await repository.load();
    } catch (const std::exception &failure) {
        // The lists stay as they were, so refresh remains possible.
        error = QString::fromUtf8(failure.what());
    }
    // self must be tested before isShown(), which reads a member. A result that comes too late
    // changes nothing.
    if (!self || !isShown())
        co_return;
    // Without a snapshot the read failed, and only the error text and the loading flag change
    // below.
    if (snapshot) {
        _closedEntries = std::move(snapshot->closedEntries);
        _openEntries = std::move(snapshot->openEntries);
        _dayEntries = std::move(snapshot->dayEntries);
        _staffRows = std::move(snapshot->staffRows);
        _staffRoles = std::move(snapshot->staffRoles);
        _showItems = snapshot->showItems;
        QSet<qint64> listed;
        for (const auto *list : {&_closedEntries, &_openEntries}) {
            for (const SessionJournalEntry &entry : *list)
                listed << entry.session.id;
        }
        // Drops selected ids that the new lists no longer hold: with 7 and 9 selected and only 9
        // still listed, 9 remains. Otherwise the count of selected ids would include sessions that
        // cannot be seen.
        _selectedIds.intersect(listed);
    }
    // error is still empty after a good read, which clears the message of an earlier failure.
    _loadError = error;
    _loading = false;
    Q_EMIT changed();
}

// Syncs first so that the load finds the newest rows, but a failed sync, for instance offline,
// does not keep the stored ones from being shown.
QCoro::Task<> SessionJournalController::refresh()
{
    QPointer<SessionJournalController> self(this);
    try {
        co_await _services.syncWorker().syncOnce();
    } catch (...) {
        // The load below shows what is stored all the same.
        qCInfo(lcJournal).noquote() << "sync before the journal's refresh failed:" << currentFailureText();
    }
    if (!self)
        co_return;
    co_await load();
}

// Emptying the selection here, as in the other setters, keeps a session picked under one filter
// from turning up selected again when the filter is lifted.
void SessionJournalController::setEmployeeFilter(std::optional<qint64> id)
{
    _employeeFilter = id;
    _selectedIds.clear();
    Q_EMIT changed();
}

void SessionJournalController::setRoleFilter(std::optional<QString> role)
{
    _roleFilter = std::move(role);
    _selectedIds.clear();
    Q_EMIT changed();
}

void SessionJournalController::setStatusFilter(const QString &status)
{
    // A value other than the two known states means no status filter, so a caller cannot set one
    // that would match nothing.
    _statusFilter = (status == kOpen || status == kClosed) ? status : u"all"_s;
    _selectedIds.clear();
    Q_EMIT changed();
}

void SessionJournalController::setQuery(const QString &query)
{
    // Kept as typed, so the search field can show it unchanged; trimming and lower case are
    // applied where it is compared.
    _query = query;
    _selectedIds.clear();
    Q_EMIT changed();
}

// Applies the employee filter, the role filter and the search, which must all agree. The status
// filter is not tested here, because the callers choose the open or closed list by it. A session
// without a waiter fails as soon as an employee or role filter is set.
bool SessionJournalController::matchesEntry(const SessionJournalEntry &entry) const
{
    const Session &session = entry.session;
    if (_employeeFilter && (!session.waiterId || *session.waiterId != *_employeeFilter))
        return false;
    if (_roleFilter) {
        if (!session.waiterId || !_staffRoles.contains(*session.waiterId))
            return false;
        // Two cases are told apart: a member missing from the staff rows was turned away above,
        // and a listed member without a role is turned away below.
        const std::optional<QString> role = _staffRoles.value(*session.waiterId);
        if (!role || *role != *_roleFilter)
            return false;
    }
    const QString q = _query.trimmed().toLower();
    if (q.isEmpty())
        return true;
    // A session without a number gives an empty text, which cannot contain the non-empty query.
    // The match is on any part, so "12" finds both 12 and 112.
    const QString number = session.number ? QString::number(*session.number) : QString();
    return ReportPayloads::sessionReference(session).toLower().contains(q) || entry.waiterName.toLower().contains(q) || number.contains(q);
}

std::vector<SessionJournalEntry> SessionJournalController::visibleOpenEntries() const
{
    std::vector<SessionJournalEntry> visible;
    // With the filter on closed sessions, no open one can be visible, so the list is not walked.
    if (_statusFilter == kClosed)
        return visible;
    for (const SessionJournalEntry &entry : _openEntries) {
        if (matchesEntry(entry))
            visible.push_back(entry);
    }
    return visible;
}

std::vector<SessionJournalEntry> SessionJournalController::visibleClosedEntries() const
{
    std::vector<SessionJournalEntry> visible;
    if (_statusFilter == kOpen)
        return visible;
    for (const SessionJournalEntry &entry : _closedEntries) {
        if (matchesEntry(entry))
            visible.push_back(entry);
    }
    return visible;
}

// Open sessions come first, then closed ones. selectedEntries() keeps this order, so it is also
// the order in which a selection is printed or closed.
std::vector<SessionJournalEntry> SessionJournalController::allEntries() const
{
    std::vector<SessionJournalEntry> all = visibleOpenEntries();
    // The closed entries belong to a temporary that lives until the loop ends, so they can be
    // moved out without touching the stored list.
    for (SessionJournalEntry &entry : visibleClosedEntries())
        all.push_back(std::move(entry));
    return all;
}

std::vector<DayJournalEntry> SessionJournalController::visibleDays() const
{
    std::vector<DayJournalEntry> visible;
    // A day gathers the orders of many members and cannot be put down to one employee or role, so
    // such a filter hides the days altogether.
    if (_employeeFilter || _roleFilter)
        return visible;
    const QString q = _query.trimmed().toLower();
    for (const DayJournalEntry &entry : _dayEntries) {
        if (_statusFilter == kOpen && entry.day.status != kOpen)
            continue;
        if (_statusFilter == kClosed && entry.day.status != kClosed)
            continue;
        // The search looks at the stored form and the displayed one: for 2025-03-14, both
        // "2025-03" and "14/03" match.
        if (!q.isEmpty() && !entry.day.date.toLower().contains(q) && !formatDay(entry.day.date).contains(q))
            continue;
        visible.push_back(entry);
    }
    return visible;
}

// Offers the roles that occur in the staff rows, each once and sorted, leaving out members without
// a role.
QStringList SessionJournalController::roleOptions() const
{
    QStringList roles;
    for (const StaffData &row : _staffRows) {
        if (row.role && !row.role->isEmpty() && !roles.contains(*row.role))
            roles << *row.role;
    }
    std::sort(roles.begin(), roles.end());
    return roles;
}

QString SessionJournalController::emptyMessage() const
{
    const AppStrings texts = strings();
    // A filter or search is named first as the reason for an empty list, because lifting it may
    // bring sessions back. The status filter counts only when none of these is set.
    if (_employeeFilter || _roleFilter || !_query.trimmed().isEmpty())
        return texts.noSessionsForFilter();
    if (_statusFilter == kOpen)
        return texts.noOpenSessions();
    return texts.noSessions();
}

void SessionJournalController::toggle(qint64 sessionId)
{
    if (_selectedIds.contains(sessionId))
        _selectedIds.remove(sessionId);
    else
        _selectedIds << sessionId;
    Q_EMIT changed();
}

void SessionJournalController::toggleAll()
{
    QSet<qint64> ids;
    for (const SessionJournalEntry &entry : allEntries())
        ids << entry.session.id;
    // Clears only when each visible session is already selected: with 4, 5 and 6 visible and 4 and
    // 5 selected, the first call selects all three and the next one clears them. An empty list
    // leaves an empty selection.
    if (!ids.isEmpty() && _selectedIds.contains(ids))
        _selectedIds.clear();
    else
        _selectedIds = ids;
    Q_EMIT changed();
}

void SessionJournalController::clearSelection()
{
    _selectedIds.clear();
    Q_EMIT changed();
}

// Goes through the visible entries and not through the ids, so an id whose row is filtered out is
// passed over.
std::vector<SessionJournalEntry> SessionJournalController::selectedEntries() const
{
    std::vector<SessionJournalEntry> selected;
    for (const SessionJournalEntry &entry : allEntries()) {
        if (_selectedIds.contains(entry.session.id))
            selected.push_back(entry);
    }
    return selected;
}

// One entry that is not open is enough to refuse, and so is an empty selection. After that, either
// of the two rights will do.
bool SessionJournalController::canCloseSelection() const
{
    const std::vector<SessionJournalEntry> selected = selectedEntries();
    if (selected.empty())
        return false;
    for (const SessionJournalEntry &entry : selected) {
        if (entry.session.status != kOpen)
            return false;
    }
    const JournalRights granted = rights();
    return granted.manageSessions || granted.closeOtherSessions;
}

bool SessionJournalController::canPrintSelection() const
{
    return rights().printSessions;
}

bool SessionJournalController::canMergeSelection() const
{
    const std::vector<SessionJournalEntry> selected = selectedEntries();
    // The same minimum that mergeSelected() applies before it asks its question.
    if (selected.size() < 2)
        return false;
    for (const SessionJournalEntry &entry : selected) {
        if (entry.session.status != kClosed)
            return false;
    }
    return rights().manageSessions;
}

QString SessionJournalController::formatDay(const QString &date)
{
    // The trimming serves the parsing only; a text that is no date is returned with its spaces.
    const QDate parsed = QDate::fromString(date.trimmed(), Qt::ISODate);
    if (!parsed.isValid())
        return date;
    return parsed.toString(u"dd/MM/yyyy"_s);
}

QString SessionJournalController::roleLabel(const QString &role)
{
    static const QHash<QString, QString> labels = {
        {u"waiter"_s, u"Serveur"_s},        {u"cashier"_s, u"Caissier"_s}, {u"manager"_s, u"Responsable"_s},
        {u"preparer"_s, u"Préparateur"_s},  {u"cook"_s, u"Cuisinier"_s},  {u"cleaner"_s, u"Femme de ménage"_s},
        {u"driver"_s, u"Livreur"_s},        {u"washer"_s, u"Laveur"_s},
    };
    // A role missing from the table is shown under its stored key.
    return labels.value(role, role);
}
