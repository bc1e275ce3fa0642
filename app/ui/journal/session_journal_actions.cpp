/*
 * Runs the journal's merge, print and close actions as coroutines over the services and the two
 * prompters. An action takes what it needs from the list first (entries, member id, texts), asks
 * the member where a question is due, does the work, and then reports through _notice(). Those
 * that change sessions or days go through _syncAndReload(), so the list shows the result. Since
 * the journal can leave during a co_await, each action holds a QPointer to itself and tests it
 * before touching members again; work that must go on past that point uses locals taken
 * beforehand.
 */
#include "session_journal_actions.h"

#include "session_journal_controller.h"

#include "core/detached.h"
#include "core/http_failure.h"
#include "core/zanto_api.h"
#include "data/local/orders_repository.h"
#include "data/local/row_statuses.h"
#include "data/local/settings_repository.h"
#include "data/sync/sync_worker.h"
#include "printing/print_service.h"
#include "printing/report_payloads.h"
#include "providers.h"
#include "ui/closing/closing_flows.h"
#include "ui/closing/closing_prompter.h"
#include "ui/kit/prompter.h"

#include <QLoggingCategory>
#include <QPointer>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcJournalActions, "zanto.journal.actions")

namespace {

// A free coroutine that holds nothing but the settings, so the write does not depend on the
// actions object still being there.
QCoro::Task<> storeShowItems(SettingsRepository *settings, bool show)
{
    co_await settings->setSessionReportShowItems(show);
}

// Returns copies in the order of the input. The callers go on working with them across questions
// and requests, while the list itself may be reloaded or filtered differently.
std::vector<SessionJournalEntry> withStatus(const std::vector<SessionJournalEntry> &entries, const QString &status)
{
    std::vector<SessionJournalEntry> kept;
    for (const SessionJournalEntry &entry : entries) {
        if (entry.session.status == status)
            kept.push_back(entry);
    }
    return kept;
}

} // namespace

// Being a child of the journal, this object is deleted along with it. That is why a QPointer to
// this object that is still set also tells the coroutines that _journal can be used.
SessionJournalActions::SessionJournalActions(SessionJournalController &journal, Prompter &prompter,
                                             ClosingPrompter &closing)
    : QObject(&journal), _journal(journal), _services(journal.services()), _prompter(prompter), _closing(closing)
{
}

// Does nothing once the journal is off the navigation stack. Callers that have awaited something
// must test their QPointer first, since this reads members.
void SessionJournalActions::_notice(const QString &message)
{
    if (_journal.isShown())
        _closing.notice(message);
}

QCoro::Task<bool> SessionJournalActions::_syncAndReload()
{
    // The same guard opens the other coroutines here: after a co_await, self is null if the object
    // was deleted, and reading _journal or _services would then go through a dangling this.
    QPointer<SessionJournalActions> self(this);
    co_await _services.syncWorker().syncOnce();
    if (!self || !_journal.isShown())
        co_return false;
    _journal.clearSelection();
    co_await _journal.load();
    // self comes first so that _journal is not read through a deleted object.
    co_return self && _journal.isShown();
}

QCoro::Task<bool> SessionJournalActions::_previewAccepted(Json report, Report kind)
{
    // The report is taken by value because it has to outlive the suspensions below, whatever the
    // caller does with its own.
    QPointer<SessionJournalActions> self(this);
    ServiceContainer &services = _services;
    const AppStrings texts = _journal.strings();
    const bool enabled = co_await services.settings().printPreviewEnabled();
    // Once the journal left, the report is printed without the question.
    if (!enabled || !self || !_journal.isShown())
        co_return true;
    QString html;
    if (kind == Report::Day) {
        html = co_await services.printService().previewDayReport(report, texts);
    } else {
        html = co_await services.printService().previewSessionReport(report, texts);
    }
    // Building the preview takes time as well, so the same rule is applied again: with nobody left
    // to answer, the report counts as accepted.
    if (!self || !_journal.isShown())
        co_return true;
    co_return co_await _closing.previewTicket(html);
}

QCoro::Task<SoldItems> SessionJournalActions::itemsForSession(qint64 sessionId)
{
    co_return co_await _services.orders().soldItemsForSession(sessionId);
}

QCoro::Task<> SessionJournalActions::mergeSelected()
{
    QPointer<SessionJournalActions> self(this);
    // Entries that are not closed are left out before counting: two closed and one open entry give
    // a merge of two, while one closed and one open end here without a question.
    const std::vector<SessionJournalEntry> closed = withStatus(_journal.selectedEntries(), RowStatus::kClosed);
    const std::optional<qint64> memberId = _journal.staffId();
    if (!memberId || closed.size() < 2)
        co_return;
    const AppStrings texts = _journal.strings();
    MergeSessionsQuestion question{texts.mergeSessionsTitle(), texts.mergeSessionsHint(),
                                   QString::number(closed.size()) + u' ' + texts.selectedSessions(),
                                   texts.keepSessionOpen(), texts.cancel(), texts.mergeSelection()};
    // The answer has three outcomes. An empty optional means the question was dismissed and
    // nothing is merged; true and false both go on and are passed to the server as the choice to
    // keep the session open. The test below is therefore on presence, not on the value.
    const std::optional<bool> keepOpen = co_await _closing.askMergeSessions(question);
    if (!self || !keepOpen)
        co_return;
    QList<qint64> ids;
    for (const SessionJournalEntry &entry : closed)
        ids << entry.session.id;

    // Success and both failures fill this one text, which is shown at a single place after the
    // handlers.
    QString notice;
    try {
        const Json answer = co_await _services.api().mergeSessions(*memberId, ids, *keepOpen);
        if (!self)
            co_return;
        // The merge happened on the server, so the local data must be synced before the list can
        // show it. If the journal left meanwhile, there is no one to tell.
        const bool shown = co_await _syncAndReload();
        if (!shown)
            co_return;
        notice = texts.mergeDone();
        // The reference is an extra. Each level is checked before it is read, so an answer without
        // a session object or a text reference still gives the plain success message.
        if (answer.is_object()) {
            const auto session = answer.find("session");
            if (session != answer.end() && session->is_object()) {
                const auto reference = session->find("reference");
                if (reference != session->end() && reference->is_string())
                    notice += u' ' + fromStd(reference->get<std::string>());
            }
        }
    } catch (const HttpFailure &failure) {
        qCWarning(lcJournalActions).noquote() << "sessions not merged:" << failure.message();
        // The server's own explanation is preferred, and the general text stands in when it gave
        // none. texts is a local copy, so it can be read here even if this object is gone.
        notice = failure.serverMessage().value_or(texts.mergeFailed());
    } catch (const std::exception &error) {
        qCWarning(lcJournalActions).noquote() << "sessions not merged:" << QString::fromUtf8(error.what());
        notice = texts.mergeFailed();
    }
    if (self)
        _notice(notice);
}

// Prints one session's report and returns whether it was printed. Missing items are read from the
// database, and a missing includeItems falls back on the journal's setting. A refused preview
// returns false, just like a failed print, but shows no notice. The arguments are values because
// the coroutine suspends while it still needs them.
QCoro::Task<bool> SessionJournalActions::print(SessionJournalEntry entry, std::optional<SoldItems> items,
                                               std::optional<bool> includeItems, bool preview, bool showFeedback)
{
    QPointer<SessionJournalActions> self(this);
    ServiceContainer &services = _services;
    const AppStrings texts = _journal.strings();
    SoldItems list;
    if (items) {
        list = *items;
    } else {
        list = co_await services.orders().soldItemsForSession(entry.session.id);
    }
    if (!self)
        co_return false;
    const bool include = includeItems.value_or(_journal.showItems());
    // The items are needed even when they are not printed, because linesWarned is passed in either
    // case.
    const Json report = ReportPayloads::journalSession(entry, include ? std::optional<Json>(list.itemsJson()) : std::nullopt,
                                                       list.linesWarned);
    if (preview) {
        const bool accepted = co_await _previewAccepted(report, Report::Session);
        if (!accepted)
            co_return false;
    }
    // Goes through the local services reference, so an accepted report is still printed if the
    // journal left during the preview. Only the notice depends on self.
    const bool printed = co_await services.printService().printSessionReport(report);
    if (showFeedback && self)
        _notice(printed ? texts.printSent() : texts.printFailed());
    co_return printed;
}

void SessionJournalActions::printFromSheet(const SessionJournalEntry &entry, const SoldItems &items,
                                           bool includeItems)
{
    // The switch is stored on its own, without waiting for the print or depending on its outcome.
    runDetached(storeShowItems(&_services.settings(), includeItems));
    // The lambda captures nothing on purpose. Its closure is a temporary that is gone after this
    // statement, and captures would go with it, whereas parameters are copied into the coroutine's
    // frame and last until it ends.
    runDetached([](QPointer<SessionJournalActions> self, SessionJournalEntry entry, SoldItems items,
                   bool include) -> QCoro::Task<> {
        if (!self)
            co_return;
        co_await self->print(entry, items, include);
    }(this, entry, items, includeItems));
}

// Prints the selection one report after another, without preview or single notices, and ends with
// one message for the whole run.
QCoro::Task<> SessionJournalActions::printSelected()
{
    QPointer<SessionJournalActions> self(this);
    if (!_journal.rights().printSessions)
        co_return;
    const std::vector<SessionJournalEntry> selected = _journal.selectedEntries();
    if (selected.empty())
        co_return;
    const AppStrings texts = _journal.strings();
    int failed = 0;
    for (const SessionJournalEntry &entry : selected) {
        // Tested on each pass because print() is a member call and the journal may have been
        // deleted during the previous report.
        if (!self)
            co_return;
        const bool printed = co_await print(entry, std::nullopt, std::nullopt, false, false);
        if (!printed)
            ++failed;
    }
    if (!self || !_journal.isShown())
        co_return;
    _journal.clearSelection();
    // A single failure decides the message: with 5 reports and 1 failed, the member reads the
    // failure text. The selection is emptied in both cases.
    _notice(failed > 0 ? texts.printFailed() : texts.printSent());
}

QCoro::Task<> SessionJournalActions::closeSelected()
{
    QPointer<SessionJournalActions> self(this);
    const std::vector<SessionJournalEntry> open = withStatus(_journal.selectedEntries(), RowStatus::kOpen);
    // Read before the question, so the closings are made under the member who was asked, even if
    // the signed-in member changes while the dialog is open.
    const std::optional<qint64> memberId = _journal.staffId();
    if (!memberId || open.empty())
        co_return;
    const AppStrings texts = _journal.strings();
    // Counts the open entries alone, so the question and the final message name the number of
    // sessions that are really handled.
    const QString count = QString::number(open.size());
    ConfirmRequest request{texts.closeSelection(), count + u' ' + texts.selectedSessions(), texts.closeSelection(),
                           texts.cancel()};
    const bool confirmed = co_await _prompter.confirm(request);
    if (!self || !confirmed)
        co_return;
    co_await _closeSessions(open, *memberId, count + u' ' + texts.closeSelectionDone());
}

QCoro::Task<> SessionJournalActions::confirmCloseOne(SessionJournalEntry entry)
{
    QPointer<SessionJournalActions> self(this);
    const std::optional<qint64> memberId = _journal.staffId();
    if (!memberId)
        co_return;
    const AppStrings texts = _journal.strings();
    // The heading is the reference, followed by " · " and the waiter's name when there is one.
    QString heading = ReportPayloads::sessionReference(entry.session);
    if (!entry.waiterName.isEmpty())
        heading += u" · "_s + entry.waiterName;
    ConfirmRequest request{texts.closeSessionAction(), heading + u"\n\n"_s + texts.confirmCloseSelectedSession(),
                           texts.closeSessionAction(), texts.cancel()};
    const bool confirmed = co_await _prompter.confirm(request);
    if (!self || !confirmed)
        co_return;
    co_await _closeSessions({entry}, *memberId, texts.sessionClosedDone());
}

// Shared end of closeSelected() and confirmCloseOne(), called after the confirmation. The sessions
// are handled one at a time, in the order given, and the sync runs once after the last.
QCoro::Task<> SessionJournalActions::_closeSessions(std::vector<SessionJournalEntry> sessions, qint64 memberId,
                                                    QString done)
{
    QPointer<SessionJournalActions> self(this);
    ServiceContainer &services = _services;
    // A waiting payment stops the whole batch before the first closing, and its text is shown
    // instead of the done message.
    if (const std::optional<QString> waiting = ClosingFlows::paymentWaitingText(services)) {
        _notice(*waiting);
        co_return;
    }
    const QString mode = co_await services.settings().receiptPrintMode();
    // In mode "direct" the reports are printed here, before the closing; otherwise the back office
    // prints them.
    const bool direct = mode == u"direct"_s;
    for (const SessionJournalEntry &entry : sessions) {
        if (!self)
            co_return;
        if (direct) {
            // No preview and no notice per report, since the member already confirmed the batch
            // and gets one message at the end.
            co_await print(entry, std::nullopt, std::nullopt, false, false);
        }
        co_await services.orders().closeSessionById(entry.session.id, memberId, !direct);
    }
    if (!self)
        co_return;
    const bool shown = co_await _syncAndReload();
    if (shown)
        _notice(done);
}

QCoro::Task<> SessionJournalActions::printDay(DayJournalEntry entry)
{
    QPointer<SessionJournalActions> self(this);
    ServiceContainer &services = _services;
    const AppStrings texts = _journal.strings();
    // Stays empty when the journal does not show items, and the payload then gets no item list and
    // no warning.
    std::optional<SoldItems> items;
    if (_journal.showItems()) {
        // Read on the container's services: the journal may be gone before the items are read.
        SessionJournalRepository journal(services.database(), services.settings(), services.clock());
        items = co_await journal.itemsForBusinessDay(entry.day);
    }
    const Json report = ReportPayloads::journalDay(entry, items ? std::optional<Json>(items->itemsJson()) : std::nullopt,
                                                   items && items->linesWarned);
    bool accepted = true;
    // _previewAccepted() is a member coroutine and needs a live object. Without one, accepted
    // keeps its true and the report goes straight to the printer.
    if (self) {
        accepted = co_await _previewAccepted(report, Report::Day);
    }
    if (!accepted)
        co_return;
    const bool printed = co_await services.printService().printDayReport(report);
    if (self)
        _notice(printed ? texts.printSent() : texts.printFailed());
}

QCoro::Task<> SessionJournalActions::confirmCloseDay(DayJournalEntry entry)
{
    QPointer<SessionJournalActions> self(this);
    // The closing is addressed by this uuid, so a day without one cannot be closed from here and
    // no question is asked.
    if (!entry.day.clientUuid || entry.day.clientUuid->isEmpty())
        co_return;
    const AppStrings texts = _journal.strings();
    ConfirmRequest request{texts.closeDay(),
                           SessionJournalController::formatDay(entry.day.date) + u"\n\n"_s + texts.confirmCloseDay(),
                           texts.closeDay(), texts.cancel()};
    const bool confirmed = co_await _prompter.confirm(request);
    if (!self || !confirmed)
        co_return;
    co_await _services.orders().closeDayByUuid(*entry.day.clientUuid, false);
    if (!self)
        co_return;
    const bool shown = co_await _syncAndReload();
    if (shown)
        _notice(texts.dayClosedDone());
}
