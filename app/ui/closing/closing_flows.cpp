#include "closing_flows.h"

#include "closing_prompter.h"

#include "core/staff_rights.h"
#include "core/clock.h"
#include "core/detached.h"
#include "core/money.h"
#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "data/sync/sync_worker.h"
#include "printing/print_service.h"
#include "printing/report_payloads.h"
#include "providers.h"
#include "session/staff_controller.h"
#include "session/terminal_config_controller.h"
#include "ui/kit/page.h"
#include "ui/sign_out.h"
#include "ui/kit/money_text.h"

using namespace Qt::StringLiterals;

const QString ClosingFlows::countedCashLabel = u"Espèces comptées en caisse"_s;
const QString ClosingFlows::closeNoteLabel = u"Note de clôture (facultatif)"_s;
const QString ClosingFlows::dayReportLabel = u"Imprimer le rapport de journée"_s;

namespace {

// Clears the in-flight flag when the flow ends, unless its owner went first.
class RunningGuard
{
public:
    RunningGuard(QPointer<ClosingFlows> owner, bool &flag) : _owner(std::move(owner)), _flag(flag) { _flag = true; }
    ~RunningGuard()
    {
        if (_owner)
            _flag = false;
    }
    RunningGuard(const RunningGuard &) = delete;
    RunningGuard &operator=(const RunningGuard &) = delete;

private:
    QPointer<ClosingFlows> _owner;
    bool &_flag;
};

QCoro::Task<> printReport(PrintService *printer, Json report, bool dayReport)
{
    if (dayReport) {
        co_await printer->printDayReport(report);
    } else {
        co_await printer->printSessionReport(report);
    }
}

QCoro::Task<> syncOnce(SyncWorker *worker)
{
    co_await worker->syncOnce();
}

// What the member chose in either dialog. The session's report has no switch of its own; the day's
// dialog asks no cash and no note.
struct Choice
{
    bool printReport = true;
    bool showItems = true;
    std::optional<double> countedCash;
    std::optional<QString> closeNote;
};

} // namespace

ClosingFlows::ClosingFlows(ServiceContainer &services, Page *screen, ClosingPrompter &prompter)
    : QObject(screen), _services(services), _screen(screen), _prompter(prompter),
      _figures(services.database(), services.orders(), services.settings())
{
}

bool ClosingFlows::_shown() const
{
    return _screen && _screen->isOnStack();
}

QString ClosingFlows::_money(qint64 cents) const
{
    return moneyText(cents, _services.terminalConfig().config().currency());
}

QCoro::Task<> ClosingFlows::closeSession(std::optional<qint64> ownSessionId)
{
    return _close(Report::Session, ownSessionId);
}

QCoro::Task<> ClosingFlows::closeDay()
{
    return _close(Report::Day, std::nullopt);
}

void ClosingFlows::_fillQuestion(CloseQuestion &question, const AppStrings &strings, const QString &title,
                                 const QString &message, const CloseTotals &totals, bool showItems) const
{
    question.title = title;
    question.message = message;
    question.countLine = QString::number(totals.count) + u' ' + strings.talons();
    question.totalLine = strings.sessionTotal() + u" : "_s + _money(totals.totalCents);
    question.itemsLabel = strings.printSoldProducts();
    question.showItems = showItems;
    question.cancelText = strings.cancel();
    question.confirmText = title;
}

QCoro::Task<> ClosingFlows::_close(Report kind, std::optional<qint64> ownSessionId)
{
    if (_running)
        co_return;
    const bool day = kind == Report::Day;
    QPointer<ClosingFlows> self(this);
    RunningGuard guard(self, _running);
    // Past the dialog only these copies are used: the screen, and this object with it, may go.
    ServiceContainer &services = _services;
    ClosingFigures figures = _figures;
    const QPointer<Page> screen = _screen;
    const Starter starter = _starter;

    const std::optional<qint64> memberId = co_await services.staff().memberId();
    if (!self || !memberId || !_shown())
        co_return;
    SettingsRepository &settings = services.settings();
    const bool showItems = co_await settings.sessionReportShowItems();
    // Only the day's dialog has a report switch; the session's report follows the print mode alone.
    bool reportDefault = true;
    if (day)
        reportDefault = co_await settings.receiptPrintingEnabled();
    if (!self || !_shown())
        co_return;
    const CloseTotals totals =
        co_await (day ? figures.currentDayTotals() : figures.currentSessionTotals(ownSessionId));
    if (!self || !_shown())
        co_return;

    const AppStrings strings = services.strings();
    std::optional<Choice> choice;
    if (day) {
        CloseDayQuestion question;
        _fillQuestion(question, strings, strings.closeDay(), strings.confirmCloseDay(), totals, showItems);
        question.splitLine = strings.paymentCash() + u" : "_s + _money(totals.cashCents) + u" · "_s
                             + strings.paymentCard() + u" : "_s + _money(totals.cardCents) + u" · "_s
                             + strings.filterUnpaid() + u" : "_s + _money(totals.unpaidCents);
        question.reportLabel = dayReportLabel;
        question.printReport = reportDefault;
        if (const std::optional<CloseDayAnswer> answer = co_await _prompter.askCloseDay(question))
            choice = Choice{answer->printReport, answer->showItems, std::nullopt, std::nullopt};
    } else {
        CloseSessionQuestion question;
        _fillQuestion(question, strings, strings.closeSession(), strings.confirmCloseSession(), totals, showItems);
        question.cashLabel = countedCashLabel;
        question.cashHint = _money(totals.cashCents);
        question.noteLabel = closeNoteLabel;
        if (const std::optional<CloseSessionAnswer> answer = co_await _prompter.askCloseSession(question)) {
            const QString note = answer->note.trimmed();
            choice = Choice{true, answer->showItems, ClosingFigures::parseCountedCash(answer->countedCash),
                            note.isEmpty() ? std::nullopt : std::optional<QString>(note)};
        }
    }
    if (!self || !choice)
        co_return;

    co_await settings.setSessionReportShowItems(choice->showItems);
    const QString mode = co_await settings.receiptPrintMode();
    const bool direct = mode == u"direct"_s;
    std::optional<Json> report;
    if (direct && choice->printReport) {
        std::optional<Json> items;
        if (choice->showItems)
            items = co_await (day ? figures.currentDayItems() : figures.currentSessionItems(ownSessionId));
        const QDateTime now = services.clock().nowLocal();
        report = day ? ReportPayloads::closedDay(totals, now, items) : ReportPayloads::closedSession(totals, now, items);
    }
    // Without an open or pending session or day nothing is queued (a day's figures and report then
    // cover the open sessions' orders), and the member is signed out all the same.
    if (day) {
        [[maybe_unused]] const bool queued = co_await services.orders().closeDay(choice->printReport && !direct);
    } else {
        [[maybe_unused]] const bool queued =
            co_await services.orders().closeShift(!direct, *memberId, choice->countedCash, choice->closeNote);
    }
    co_await _finish(services, screen, starter, std::move(report), kind);
}

QCoro::Task<> ClosingFlows::_finish(ServiceContainer &services, QPointer<Page> screen, Starter starter,
                                    std::optional<Json> report, Report kind)
{
    const Starter start = starter ? starter : Starter([](QCoro::Task<> task) { runDetached(std::move(task)); });

    // Whatever replaced the orders screen meanwhile owns the navigation; the report and the sync
    // cycle are this screen's to start, so they wait (the operation for the next cycle).
    if (!co_await signOutToLogin(services, screen))
        co_return;
    if (report)
        start(printReport(&services.printService(), *report, kind == Report::Day));
    start(syncOnce(&services.syncWorker()));
}
