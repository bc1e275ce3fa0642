#include "session_journal_controller.h"

#include "closing_figures.h"
#include "closing_prompter.h"
#include "ui/orders/orders_screen_hooks.h"

#include "core/clock.h"
#include "core/detached.h"
#include "core/http_failure.h"
#include "core/money.h"
#include "core/zanto_api.h"
#include "data/local/app_state_repository.h"
#include "data/local/orders_repository.h"
#include "data/local/row_statuses.h"
#include "data/local/settings_repository.h"
#include "data/sync/sync_worker.h"
#include "printing/print_service.h"
#include "providers.h"
#include "session/staff_controller.h"
#include "session/terminal_config_controller.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page.h"
#include "ui/kit/prompter.h"
#include "ui/routes.h"
#include "ui/kit/money_text.h"

#include <QCoro/QCoroTimer>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {

using RowStatus::kOpen;
using RowStatus::kClosed;

QCoro::Task<> runHookAfterDelay(bool daySide)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(SessionJournalController::menuHookDelayMs));
    // Read again: the orders screen may have closed meanwhile.
    OrdersScreenHook::Action hook = (daySide ? ordersScreenCloseDayHook() : ordersScreenCloseSessionHook()).action();
    if (!hook)
        co_return;
    co_await hook();
}

QCoro::Task<> storeShowItems(SettingsRepository *settings, bool show)
{
    co_await settings->setSessionReportShowItems(show);
}

} // namespace

SessionJournalController::SessionJournalController(ServiceContainer &services, Page *screen, Prompter &prompter,
                                                   ClosingPrompter &closing, const Clock &clock)
    : QObject(screen), _services(services), _screen(screen), _prompter(prompter), _closing(closing), _clock(clock),
      _data(services.database(), services.settings(), clock)
{
}

bool SessionJournalController::_shown() const
{
    return _screen && _screen->isOnStack();
}

AppStrings SessionJournalController::strings() const
{
    return _services.strings();
}

QString SessionJournalController::money(qint64 cents) const
{
    return moneyText(cents, _services.terminalConfig().config().currency());
}

JournalRights SessionJournalController::rights() const
{
    return JournalRights::of(_services.staff().state());
}

std::optional<qint64> SessionJournalController::staffId() const
{
    return ClosingFigures::staffIdOf(_services.staff().state());
}

bool SessionJournalController::canCloseEntry(const SessionJournalEntry &entry) const
{
    if (entry.session.status != kOpen)
        return false;
    const JournalRights granted = rights();
    const std::optional<qint64> own = staffId();
    return granted.closeSession
           && (granted.closeOtherSessions || (own && entry.session.waiterId && *entry.session.waiterId == *own));
}

void SessionJournalController::_notice(const QString &message)
{
    if (_shown())
        _closing.notice(message);
}

void SessionJournalController::_clearSelection()
{
    _selectedIds.clear();
}

QCoro::Task<> SessionJournalController::_syncOnce()
{
    co_await _services.syncWorker().syncOnce();
}

QCoro::Task<> SessionJournalController::load()
{
    QPointer<SessionJournalController> self(this);
    if (_shown()) {
        _loading = true;
        Q_EMIT changed();
    }
    std::optional<JournalSnapshot> snapshot;
    QString error;
    // The reader works on the container's database and settings; this copy lives as long as the
    // read, since the journal (and this object) may be gone before the database answers.
    SessionJournalData data = _data;
    try {
        snapshot = co_await data.load();
    } catch (const std::exception &failure) {
        // The lists stay as they were, so refresh remains possible.
        error = QString::fromUtf8(failure.what());
    }
    if (!self || !_shown())
        co_return;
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
                listed.insert(entry.session.id);
        }
        _selectedIds.intersect(listed);
    }
    _loadError = error;
    _loading = false;
    Q_EMIT changed();
}

QCoro::Task<> SessionJournalController::refresh()
{
    QPointer<SessionJournalController> self(this);
    try {
        co_await _syncOnce();
    } catch (...) {
        // The outcome of the cycle does not matter here; the load shows what is stored.
    }
    if (!self)
        co_return;
    co_await load();
}

void SessionJournalController::setEmployeeFilter(std::optional<qint64> id)
{
    _employeeFilter = id;
    _clearSelection();
    Q_EMIT changed();
}

void SessionJournalController::setRoleFilter(std::optional<QString> role)
{
    _roleFilter = std::move(role);
    _clearSelection();
    Q_EMIT changed();
}

void SessionJournalController::setStatusFilter(const QString &status)
{
    _statusFilter = (status == kOpen || status == kClosed) ? status : u"all"_s;
    _clearSelection();
    Q_EMIT changed();
}

void SessionJournalController::setQuery(const QString &query)
{
    _query = query;
    _clearSelection();
    Q_EMIT changed();
}

bool SessionJournalController::matchesEntry(const SessionJournalEntry &entry) const
{
    const Session &session = entry.session;
    if (_employeeFilter && (!session.waiterId || *session.waiterId != *_employeeFilter))
        return false;
    if (_roleFilter) {
        if (!session.waiterId || !_staffRoles.contains(*session.waiterId))
            return false;
        const std::optional<QString> role = _staffRoles.value(*session.waiterId);
        if (!role || *role != *_roleFilter)
            return false;
    }
    const QString q = _query.trimmed().toLower();
    if (q.isEmpty())
        return true;
    const QString number = session.number ? QString::number(*session.number) : QString();
    return reference(session).toLower().contains(q) || entry.waiterName.toLower().contains(q) || number.contains(q);
}

std::vector<SessionJournalEntry> SessionJournalController::visibleOpenEntries() const
{
    std::vector<SessionJournalEntry> visible;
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

std::vector<SessionJournalEntry> SessionJournalController::allEntries() const
{
    std::vector<SessionJournalEntry> all = visibleOpenEntries();
    const std::vector<SessionJournalEntry> closed = visibleClosedEntries();
    all.insert(all.end(), closed.begin(), closed.end());
    return all;
}

std::vector<DayJournalEntry> SessionJournalController::visibleDays() const
{
    std::vector<DayJournalEntry> visible;
    if (_employeeFilter || _roleFilter)
        return visible;
    const QString q = _query.trimmed().toLower();
    for (const DayJournalEntry &entry : _dayEntries) {
        if (_statusFilter == kOpen && entry.day.status != kOpen)
            continue;
        if (_statusFilter == kClosed && entry.day.status != kClosed)
            continue;
        if (!q.isEmpty() && !entry.day.date.toLower().contains(q) && !formatDay(entry.day.date).contains(q))
            continue;
        visible.push_back(entry);
    }
    return visible;
}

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
        _selectedIds.insert(sessionId);
    Q_EMIT changed();
}

void SessionJournalController::toggleAll()
{
    QSet<qint64> ids;
    for (const SessionJournalEntry &entry : allEntries())
        ids.insert(entry.session.id);
    if (!ids.isEmpty() && _selectedIds.contains(ids))
        _selectedIds.clear();
    else
        _selectedIds = ids;
    Q_EMIT changed();
}

std::vector<SessionJournalEntry> SessionJournalController::selectedEntries() const
{
    std::vector<SessionJournalEntry> selected;
    for (const SessionJournalEntry &entry : allEntries()) {
        if (_selectedIds.contains(entry.session.id))
            selected.push_back(entry);
    }
    return selected;
}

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
    if (selected.size() < 2)
        return false;
    for (const SessionJournalEntry &entry : selected) {
        if (entry.session.status != kClosed)
            return false;
    }
    return rights().manageSessions;
}

QString SessionJournalController::reference(const Session &session)
{
    if (session.number)
        return u"S-"_s + QString::number(*session.number).rightJustified(4, u'0');
    return u"S-"_s + QString::number(session.id);
}

QString SessionJournalController::formatDateTime(const std::optional<QDateTime> &time)
{
    if (!time || !time->isValid())
        return u"\u2014"_s;
    return time->toLocalTime().toString(u"dd/MM/yyyy HH:mm"_s);
}

QString SessionJournalController::formatDay(const QString &date)
{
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
    return labels.value(role, role);
}

Json SessionJournalController::reportPayload(const SessionJournalEntry &entry, const Json &items,
                                             bool includeItems) const
{
    const SessionTotals &totals = entry.totals;
    Json report = Json::object();
    report["session"] = toStd(reference(entry.session));
    report["waiter"] = toStd(entry.waiterName);
    report["opened_at"] = toStd(formatDateTime(entry.session.openedAt));
    report["closed_at"] = toStd(formatDateTime(entry.session.closedAt));
    report["orders_count"] = totals.count;
    report["total"] = double(totals.totalCents) / 100.0;
    report["cash"] = double(totals.cashCents) / 100.0;
    report["card"] = double(totals.cardCents) / 100.0;
    report["online"] = double(totals.onlineCents) / 100.0;
    report["unpaid"] = double(totals.unpaidCents) / 100.0;
    if (includeItems)
        report["items"] = items.is_array() ? items : Json::array();
    return report;
}

Json SessionJournalController::dayReportPayload(const DayJournalEntry &entry, const std::optional<Json> &items)
{
    const SessionTotals &totals = entry.totals;
    Json report = Json::object();
    report["date"] = toStd(entry.day.date);
    report["opened_at"] = toStd(entry.day.date);
    report["closed_at"] = "";
    report["closed_by"] = "";
    report["orders_count"] = totals.count;
    report["total"] = double(totals.totalCents) / 100.0;
    report["cash"] = double(totals.cashCents) / 100.0;
    report["card"] = double(totals.cardCents) / 100.0;
    report["unpaid"] = double(totals.unpaidCents) / 100.0;
    if (items)
        report["items"] = *items;
    return report;
}

QCoro::Task<Json> SessionJournalController::itemsForSession(qint64 sessionId)
{
    co_return co_await _services.orders().itemsForSession(sessionId);
}

QCoro::Task<> SessionJournalController::mergeSelected()
{
    QPointer<SessionJournalController> self(this);
    std::vector<SessionJournalEntry> closed;
    for (const SessionJournalEntry &entry : selectedEntries()) {
        if (entry.session.status == kClosed)
            closed.push_back(entry);
    }
    const std::optional<qint64> memberId = staffId();
    if (!memberId || closed.size() < 2)
        co_return;
    const AppStrings texts = strings();
    MergeSessionsQuestion question{texts.mergeSessionsTitle(), texts.mergeSessionsHint(),
                                   QString::number(closed.size()) + u' ' + texts.selectedSessions(),
                                   texts.keepSessionOpen(), texts.cancel(), texts.mergeSelection()};
    const std::optional<bool> keepOpen = co_await _closing.askMergeSessions(question);
    if (!self || !keepOpen)
        co_return;
    QList<qint64> ids;
    for (const SessionJournalEntry &entry : closed)
        ids << entry.session.id;

    QString notice;
    try {
        const Json answer = co_await _services.api().mergeSessions(*memberId, ids, *keepOpen);
        if (!self)
            co_return;
        co_await _syncOnce();
        if (!self || !_shown())
            co_return;
        _clearSelection();
        co_await load();
        if (!self || !_shown())
            co_return;
        notice = texts.mergeDone();
        if (answer.is_object()) {
            const auto session = answer.find("session");
            if (session != answer.end() && session->is_object()) {
                const auto reference = session->find("reference");
                if (reference != session->end() && reference->is_string())
                    notice += u' ' + fromStd(reference->get<std::string>());
            }
        }
    } catch (const HttpFailure &failure) {
        notice = failure.serverMessage().value_or(texts.mergeFailed());
    } catch (const std::exception &) {
        notice = texts.mergeFailed();
    }
    if (self)
        _notice(notice);
}

QCoro::Task<bool> SessionJournalController::print(SessionJournalEntry entry, std::optional<Json> items,
                                                  std::optional<bool> includeItems, bool preview, bool showFeedback)
{
    QPointer<SessionJournalController> self(this);
    ServiceContainer &services = _services;
    const AppStrings texts = strings();
    Json list;
    if (items) {
        list = *items;
    } else {
        list = co_await services.orders().itemsForSession(entry.session.id);
    }
    if (!self)
        co_return false;
    const bool include = includeItems.value_or(_showItems);
    const Json report = reportPayload(entry, list, include);
    if (preview) {
        const bool enabled = co_await services.settings().printPreviewEnabled();
        if (enabled && self && _shown()) {
            const QString html = co_await services.printService().previewSessionReport(report, texts);
            if (self && _shown()) {
                const bool confirmed = co_await _closing.previewTicket(html);
                if (!confirmed)
                    co_return false;
            }
        }
    }
    const bool printed = co_await services.printService().printSessionReport(report);
    if (showFeedback && self)
        _notice(printed ? texts.printSent() : texts.printFailed());
    co_return printed;
}

void SessionJournalController::printFromSheet(const SessionJournalEntry &entry, const Json &items, bool includeItems)
{
    runDetached(storeShowItems(&_services.settings(), includeItems));
    runDetached([](QPointer<SessionJournalController> self, SessionJournalEntry entry, Json items,
                   bool include) -> QCoro::Task<> {
        if (!self)
            co_return;
        co_await self->print(entry, items, include);
    }(this, entry, items, includeItems));
}

QCoro::Task<> SessionJournalController::printSelected()
{
    QPointer<SessionJournalController> self(this);
    if (!rights().printSessions)
        co_return;
    const std::vector<SessionJournalEntry> selected = selectedEntries();
    if (selected.empty())
        co_return;
    const AppStrings texts = strings();
    int failed = 0;
    for (const SessionJournalEntry &entry : selected) {
        if (!self)
            co_return;
        const bool printed = co_await print(entry, std::nullopt, std::nullopt, false, false);
        if (!printed)
            ++failed;
    }
    if (!self || !_shown())
        co_return;
    _clearSelection();
    Q_EMIT changed();
    _notice(failed > 0 ? texts.printFailed() : texts.printSent());
}

QCoro::Task<> SessionJournalController::closeSelected()
{
    QPointer<SessionJournalController> self(this);
    std::vector<SessionJournalEntry> open;
    for (const SessionJournalEntry &entry : selectedEntries()) {
        if (entry.session.status == kOpen)
            open.push_back(entry);
    }
    const std::optional<qint64> memberId = staffId();
    if (!memberId || open.empty())
        co_return;
    const AppStrings texts = strings();
    ConfirmRequest request{texts.closeSelection(), QString::number(open.size()) + u' ' + texts.selectedSessions(),
                           texts.closeSelection(), texts.cancel()};
    const bool confirmed = co_await _prompter.confirm(request);
    if (!self || !confirmed)
        co_return;
    const QString mode = co_await _services.settings().receiptPrintMode();
    const bool direct = mode == u"direct"_s;
    for (const SessionJournalEntry &entry : open) {
        if (!self)
            co_return;
        if (direct) {
            co_await print(entry, std::nullopt, std::nullopt, false, false);
        }
        co_await _services.orders().closeSessionById(entry.session.id, *memberId, !direct);
    }
    if (!self)
        co_return;
    co_await _syncOnce();
    if (!self || !_shown())
        co_return;
    _clearSelection();
    co_await load();
    if (self)
        _notice(QString::number(open.size()) + u' ' + texts.closeSelectionDone());
}

QCoro::Task<> SessionJournalController::confirmCloseOne(SessionJournalEntry entry)
{
    QPointer<SessionJournalController> self(this);
    const std::optional<qint64> memberId = staffId();
    if (!memberId)
        co_return;
    const AppStrings texts = strings();
    QString heading = reference(entry.session);
    if (!entry.waiterName.isEmpty())
        heading += u" · "_s + entry.waiterName;
    ConfirmRequest request{texts.closeSessionAction(), heading + u"\n\n"_s + texts.confirmCloseSelectedSession(),
                           texts.closeSessionAction(), texts.cancel()};
    const bool confirmed = co_await _prompter.confirm(request);
    if (!self || !confirmed)
        co_return;
    const QString mode = co_await _services.settings().receiptPrintMode();
    const bool direct = mode == u"direct"_s;
    if (!self)
        co_return;
    if (direct) {
        co_await print(entry, std::nullopt, std::nullopt, false, false);
    }
    co_await _services.orders().closeSessionById(entry.session.id, *memberId, !direct);
    if (!self)
        co_return;
    co_await _syncOnce();
    if (!self || !_shown())
        co_return;
    _clearSelection();
    co_await load();
    if (self)
        _notice(texts.sessionClosedDone());
}

QCoro::Task<> SessionJournalController::printDay(DayJournalEntry entry)
{
    QPointer<SessionJournalController> self(this);
    ServiceContainer &services = _services;
    const AppStrings texts = strings();
    std::optional<Json> items;
    if (_showItems) {
        SessionJournalData data = _data; // the journal may be gone before the items are read
        items = co_await data.itemsForBusinessDay(entry.day);
    }
    const Json report = dayReportPayload(entry, items);
    const bool previewEnabled = co_await services.settings().printPreviewEnabled();
    if (previewEnabled && self && _shown()) {
        const QString html = co_await services.printService().previewDayReport(report, texts);
        if (self && _shown()) {
            const bool confirmed = co_await _closing.previewTicket(html);
            if (!confirmed)
                co_return;
        }
    }
    const bool printed = co_await services.printService().printDayReport(report);
    if (self)
        _notice(printed ? texts.printSent() : texts.printFailed());
}

QCoro::Task<> SessionJournalController::confirmCloseDay(DayJournalEntry entry)
{
    QPointer<SessionJournalController> self(this);
    if (!entry.day.clientUuid || entry.day.clientUuid->isEmpty())
        co_return;
    const AppStrings texts = strings();
    ConfirmRequest request{texts.closeDay(), formatDay(entry.day.date) + u"\n\n"_s + texts.confirmCloseDay(),
                           texts.closeDay(), texts.cancel()};
    const bool confirmed = co_await _prompter.confirm(request);
    if (!self || !confirmed)
        co_return;
    co_await _services.orders().closeDayByUuid(*entry.day.clientUuid, false);
    if (!self)
        co_return;
    co_await _syncOnce();
    if (!self || !_shown())
        co_return;
    _clearSelection();
    co_await load();
    if (self)
        _notice(texts.dayClosedDone());
}

bool SessionJournalController::offersCloseSession() const
{
    return ordersScreenCloseSessionHook().isSet() && rights().closeSession;
}

bool SessionJournalController::offersCloseDay() const
{
    return ordersScreenCloseDayHook().isSet() && rights().closeDay;
}

QCoro::Task<> SessionJournalController::runCloseSessionHook()
{
    return _runHookLater(false);
}

QCoro::Task<> SessionJournalController::runCloseDayHook()
{
    return _runHookLater(true);
}

QCoro::Task<> SessionJournalController::_runHookLater(bool daySide)
{
    // Nothing of this object is used after the pop: the journal and its controller go with it.
    if (_screen) {
        if (Navigator *navigator = _screen->navigator())
            navigator->removePage(_screen);
    }
    return runHookAfterDelay(daySide);
}

QCoro::Task<> SessionJournalController::logout()
{
    ServiceContainer &services = _services;
    QPointer<Page> screen = _screen;
    co_await services.staff().signOut();
    co_await services.appState().put(u"resume_screen"_s, u"orders"_s);
    if (!screen || !screen->isOnStack())
        co_return;
    if (Navigator *navigator = screen->navigator())
        navigator->replaceAll(Routes::make(Screen::Login, services));
}
