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
    if (_running)
        co_return;
    QPointer<ClosingFlows> self(this);
    RunningGuard guard(self, _running);
    // Past the dialog only these copies are used: the screen, and this object with it, may go.
    ServiceContainer &services = _services;
    ClosingFigures figures = _figures;
    const QPointer<Page> screen = _screen;
    const Starter starter = _starter;

    const std::optional<qint64> memberId = co_await _services.staff().memberId();
    if (!self || !memberId || !_shown())
        co_return;
    const CloseTotals totals = co_await _figures.currentSessionTotals(ownSessionId);
    if (!self)
        co_return;
    const bool showItems = co_await _services.settings().sessionReportShowItems();
    if (!self || !_shown())
        co_return;

    const AppStrings strings = _services.strings();
    CloseSessionQuestion question;
    question.title = strings.closeSession();
    question.message = strings.confirmCloseSession();
    question.countLine = QString::number(totals.count) + u' ' + strings.talons();
    question.totalLine = strings.sessionTotal() + u" : "_s + _money(totals.totalCents);
    question.cashLabel = countedCashLabel;
    question.cashHint = _money(totals.cashCents);
    question.noteLabel = closeNoteLabel;
    question.itemsLabel = strings.printSoldProducts();
    question.showItems = showItems;
    question.cancelText = strings.cancel();
    question.confirmText = strings.closeSession();
    const std::optional<CloseSessionAnswer> answer = co_await _prompter.askCloseSession(question);
    if (!self || !answer)
        co_return;

    SettingsRepository &settings = services.settings();
    co_await settings.setSessionReportShowItems(answer->showItems);
    const QString mode = co_await settings.receiptPrintMode();
    const bool direct = mode == u"direct"_s;
    std::optional<Json> report;
    if (direct) {
        std::optional<Json> items;
        if (answer->showItems) {
            items = co_await figures.currentSessionItems(ownSessionId);
        }
        report = ReportPayloads::closedSession(totals, services.clock().nowLocal(), items);
    }
    const std::optional<double> countedCash = ClosingFigures::parseCountedCash(answer->countedCash);
    const QString note = answer->note.trimmed();
    std::optional<QString> closeNote;
    if (!note.isEmpty())
        closeNote = note;

    // Without an open or pending session nothing is queued, and the member is signed out all the
    // same.
    [[maybe_unused]] const bool queued =
        co_await services.orders().closeShift(!direct, *memberId, countedCash, closeNote);
    co_await _finish(services, screen, starter, std::move(report), Report::Session);
}

QCoro::Task<> ClosingFlows::closeDay()
{
    if (_running)
        co_return;
    QPointer<ClosingFlows> self(this);
    RunningGuard guard(self, _running);
    ServiceContainer &services = _services;
    ClosingFigures figures = _figures;
    const QPointer<Page> screen = _screen;
    const Starter starter = _starter;

    const std::optional<qint64> memberId = co_await _services.staff().memberId();
    if (!self || !memberId || !_shown())
        co_return;
    SettingsRepository &settings = services.settings();
    const bool showItems = co_await settings.sessionReportShowItems();
    const bool printReport = co_await settings.receiptPrintingEnabled();
    if (!self || !_shown())
        co_return;
    const CloseTotals totals = co_await _figures.currentDayTotals();
    if (!self || !_shown())
        co_return;

    const AppStrings strings = _services.strings();
    CloseDayQuestion question;
    question.title = strings.closeDay();
    question.message = strings.confirmCloseDay();
    question.countLine = QString::number(totals.count) + u' ' + strings.talons();
    question.totalLine = strings.sessionTotal() + u" : "_s + _money(totals.totalCents);
    question.splitLine = strings.paymentCash() + u" : "_s + _money(totals.cashCents) + u" · "_s
                         + strings.paymentCard() + u" : "_s + _money(totals.cardCents) + u" · "_s
                         + strings.filterUnpaid() + u" : "_s + _money(totals.unpaidCents);
    question.reportLabel = dayReportLabel;
    question.printReport = printReport;
    question.itemsLabel = strings.printSoldProducts();
    question.showItems = showItems;
    question.cancelText = strings.cancel();
    question.confirmText = strings.closeDay();
    const std::optional<CloseDayAnswer> answer = co_await _prompter.askCloseDay(question);
    if (!self || !answer)
        co_return;

    co_await settings.setSessionReportShowItems(answer->showItems);
    const QString mode = co_await settings.receiptPrintMode();
    const bool direct = mode == u"direct"_s;
    std::optional<Json> report;
    if (direct && answer->printReport) {
        std::optional<Json> items;
        if (answer->showItems) {
            items = co_await figures.currentDayItems();
        }
        report = ReportPayloads::closedDay(totals, services.clock().nowLocal(), items);
    }
    // Without an open or pending day nothing is queued: the figures and the report then cover the
    // open sessions' orders, and the member is signed out all the same.
    [[maybe_unused]] const bool queued = co_await services.orders().closeDay(answer->printReport && !direct);
    co_await _finish(services, screen, starter, std::move(report), Report::Day);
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
