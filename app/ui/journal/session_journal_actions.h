#pragma once

#include "core/json.h"
#include "data/local/session_journal_repository.h"

#include <QCoro/QCoroTask>

#include <QObject>

#include <optional>
#include <vector>

class ClosingPrompter;
class Prompter;
class ServiceContainer;
class SessionJournalController;

// What the journal does to its sessions and days: merge, print and close them. Each action reads
// the list's selection and rights when it starts and ends by emptying the selection and reloading
// the list when it changed something. Work already handed to the printer or the outbox finishes
// when the journal leaves meanwhile; nothing is shown then.
class SessionJournalActions final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionJournalActions)

public:
    // Lives as long as the journal's list, whose child it is; both prompters must live as long.
    SessionJournalActions(SessionJournalController &journal, Prompter &prompter, ClosingPrompter &closing);

    QCoro::Task<> mergeSelected();
    QCoro::Task<> printSelected();
    QCoro::Task<bool> print(SessionJournalEntry entry, std::optional<SoldItems> items = std::nullopt,
                            std::optional<bool> includeItems = std::nullopt, bool preview = true,
                            bool showFeedback = true);
    QCoro::Task<> closeSelected();
    QCoro::Task<> confirmCloseOne(SessionJournalEntry entry);
    // The detail sheet's print: stores the switch, then prints with the sheet's items.
    void printFromSheet(const SessionJournalEntry &entry, const SoldItems &items, bool includeItems);
    [[nodiscard]] QCoro::Task<SoldItems> itemsForSession(qint64 sessionId);

    QCoro::Task<> printDay(DayJournalEntry entry);
    QCoro::Task<> confirmCloseDay(DayJournalEntry entry);

private:
    enum class Report { Session, Day };
    // False when print preview is on and the member did not choose to print the previewed report.
    QCoro::Task<bool> _previewAccepted(Json report, Report kind);
    // Queues the closings of confirmed open sessions, each printed here first in mode "direct".
    QCoro::Task<> _closeSessions(std::vector<SessionJournalEntry> sessions, qint64 memberId, QString done);
    // One sync cycle, then the list emptied of its selection and read again; false once the
    // journal left.
    QCoro::Task<bool> _syncAndReload();
    void _notice(const QString &message);

    SessionJournalController &_journal;
    ServiceContainer &_services;
    Prompter &_prompter;
    ClosingPrompter &_closing;
};
