/*
 * Runs a closing from the menu action to the login screen as one coroutine, with ClosingKind
 * supplying the steps that differ between session and day. _close stops while a taken payment
 * waits for its record; otherwise it reads the member, the settings and the totals, asks through
 * the prompter, saves the sold-items choice, queues the operation and hands over to _finish. Up to
 * the dialog, the flow ends if this object has gone or the screen has left the stack; once the
 * member has confirmed, it carries on with local copies. _finish signs out first, then starts the
 * print and the sync cycle.
 */
#include "closing_flows.h"

#include "closing_kind.h"

#include "core/clock.h"
#include "core/detached.h"
#include "core/money.h"
#include "data/local/settings_repository.h"
#include "data/sync/sync_worker.h"
#include "printing/print_service.h"
#include "providers.h"
#include "session/staff_controller.h"
#include "session/terminal_config_controller.h"
#include "till/paid_sale_keeper.h"
#include "ui/kit/page.h"
#include "ui/sign_out.h"

using namespace Qt::StringLiterals;

namespace {

// Clears the in-flight flag when the flow ends, unless its owner went first.
class RunningGuard
{
public:
    RunningGuard(QPointer<ClosingFlows> owner, bool &flag) : _owner(std::move(owner)), _flag(flag) { _flag = true; }
    ~RunningGuard()
    {
        // The flag is a member of the owner, so once the owner is destroyed the reference points
        // at freed memory and must not be written.
        if (_owner)
            _flag = false;
    }
    RunningGuard(const RunningGuard &) = delete;
    RunningGuard &operator=(const RunningGuard &) = delete;

private:
    QPointer<ClosingFlows> _owner;
    bool &_flag;
};

// Drops the print's bool so that the task has the type a Starter takes. The report comes by value
// because _finish may end, and its own copy with it, before the print does.
QCoro::Task<> printReport(PrintService *printer, QCoro::Task<bool> (PrintService::*print)(Json), Json report)
{
    co_await (printer->*print)(std::move(report));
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

std::optional<QString> ClosingFlows::paymentWaitingText(ServiceContainer &services)
{
    const std::vector<PaidSaleKeeper::Waiting> waiting = services.paidSales().waiting();
    if (waiting.empty())
        return std::nullopt;
    // The sum stays in whole cents and is formatted once: payments of 1250 and 300 give 1550,
    // shown as one amount in the terminal's currency.
    qint64 cents = 0;
    for (const PaidSaleKeeper::Waiting &payment : waiting)
        cents += payment.totalCents;
    const QString amount = Money::format(cents, services.terminalConfig().config().currency());
    const AppStrings strings = services.strings();
    return strings.closingWaitsForPayment() + u" · "_s + strings.paymentTaken() + u' ' + amount;
}

// The QPointer is null once the screen is destroyed, so that counts as not shown too.
bool ClosingFlows::_shown() const
{
    return _screen && _screen->isOnStack();
}

QCoro::Task<> ClosingFlows::closeSession(std::optional<qint64> ownSessionId)
{
    return _close(ClosingKind::session, ownSessionId);
}

QCoro::Task<> ClosingFlows::closeDay()
{
    return _close(ClosingKind::day, std::nullopt);
}

QCoro::Task<> ClosingFlows::_close(const ClosingKind &kind, std::optional<qint64> ownSessionId)
{
    if (_running)
        co_return;
    QPointer<ClosingFlows> self(this);
    // No co_await stands between the test of _running and this line, so a second call cannot slip
    // in. The guard lives in the coroutine frame and clears the flag at whichever co_return ends
    // the flow.
    RunningGuard guard(self, _running);
    // Past the dialog only these copies are used: the screen, and this object with it, may go.
    ServiceContainer &services = _services;
    ClosingFigures figures = _figures;
    const QPointer<Page> screen = _screen;
    const Starter starter = _starter;

    if (const std::optional<QString> waiting = paymentWaitingText(services)) {
        _prompter.notice(*waiting);
        co_return;
    }
    const std::optional<qint64> memberId = co_await services.staff().memberId();
    // self is tested before _shown(), which reads a member of this object. The waits that follow,
    // up to the dialog, are checked in the same order.
    if (!self || !memberId || !_shown())
        co_return;
    SettingsRepository &settings = services.settings();
    const bool showItems = co_await settings.sessionReportShowItems();
    const bool reportDefault = co_await kind.reportDefault(settings);
    if (!self || !_shown())
        co_return;
    // These totals serve both the dialog and the report, so the paper shows the figures the member
    // confirmed even if orders change meanwhile.
    const CloseTotals totals = co_await kind.totals(figures, ownSessionId);
    if (!self || !_shown())
        co_return;

    const std::optional<ClosingChoice> choice = co_await kind.ask(
        _prompter, services.strings(),
        ClosingDefaults{totals, showItems, reportDefault, services.terminalConfig().config().currency()});
    // _shown() is not asked here: a confirmed closing is queued even when the screen has left the
    // stack, and signOutToLogin settles the navigation.
    if (!self || !choice)
        co_return;

    co_await settings.setSessionReportShowItems(choice->showItems);
    const QString mode = co_await settings.receiptPrintMode();
    const bool direct = mode == u"direct"_s;
    std::optional<Json> report;
    // The report is made in one place only. In direct mode, with the report wanted, it is built
    // here and queue gets false; in another mode queue gets true and report stays empty; with the
    // report declined, neither happens.
    if (direct && choice->printReport) {
        std::optional<SoldItems> items;
        if (choice->showItems)
            items = co_await kind.items(figures, ownSessionId);
        report = kind.report(totals, services.clock().nowLocal(),
                             items ? std::optional<Json>(items->itemsJson()) : std::nullopt, items && items->linesWarned);
    }
    // Without an open or pending session or day nothing is queued (a day's figures and report then
    // cover the open sessions' orders), and the member is signed out all the same.
    [[maybe_unused]] const bool queued = co_await kind.queue(services.orders(), *memberId,
                                                             choice->printReport && !direct, *choice);
    co_await _finish(services, screen, starter, std::move(report), kind);
}

QCoro::Task<> ClosingFlows::_finish(ServiceContainer &services, QPointer<Page> screen, Starter starter,
                                    std::optional<Json> report, const ClosingKind &kind)
{
    // A Starter that was never set is empty, and calling it would throw, so runDetached takes its
    // place.
    const Starter start = starter ? starter : Starter([](QCoro::Task<> task) { runDetached(std::move(task)); });

    // Whatever replaced the orders screen meanwhile owns the navigation; the report and the sync
    // cycle are this screen's to start, so they wait (the operation for the next cycle).
    if (!co_await signOutToLogin(services, screen))
        co_return;
    if (report)
        start(printReport(&services.printService(), kind.print, *report));
    start(syncOnce(&services.syncWorker()));
}
