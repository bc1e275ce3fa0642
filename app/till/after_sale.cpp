/*
 * Runs what comes after an order is recorded: preparation tickets and receipts first, then the
 * sync, then the print outbox or the catalogue. Paid and open orders run as background coroutines
 * started on the services' task tracker, where a failing print or sync is logged and the next step
 * still runs. Settlements and splits are awaited by their caller instead, so their exceptions
 * travel back to it. The coroutines work on the shared services and on copies of the order's data,
 * so they don't need the AfterSale object once they have started.
 */
#include "till/after_sale.h"

#include "core/detached.h"
#include "core/task_tracker.h"
#include "data/local/settings_repository.h"
#include "data/sync/sync_worker.h"
#include "printing/print_service.h"
#include "till/ticket_preview_prompter.h"
#include "till/till_services.h"
#include "till/till_sync.h"

#include <QLoggingCategory>

#include <exception>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcAfterSale, "zanto.after_sale")

namespace {

// The step label comes first so that failures of different steps can be told apart under the one
// logging category.
void logAfterSaleFailure(const QString &step, const QString &message)
{
    qCWarning(lcAfterSale).noquote() << step << message;
}

// A ticket whose printing failed raises the notice; the printing's own failure is only logged.
QCoro::Task<> printOrNotify(QCoro::Task<bool> printing, QString step, AfterSale::PrinterIssue printerIssue)
{
    // Starts as true so that an exception, which leaves it untouched, raises no notice: only a
    // printing that ended with false does. An empty printerIssue is allowed and skips the notice
    // as well.
    bool printed = true;
    try {
        printed = co_await std::move(printing);
    } catch (const std::exception &error) {
        logAfterSaleFailure(step, QString::fromUtf8(error.what()));
    }
    if (!printed && printerIssue) {
        co_await printerIssue();
    }
}

// The order is taken by value because the coroutine outlives the call that started it; a reference
// to the caller's order would dangle after the first suspension.
QCoro::Task<> paidSale(TillServices *services, AfterSale::RecordedOrder order, bool receiptPrinting,
                       AfterSale::PrinterIssue printerIssue)
{
    PrintService &printing = services->printService();
    if (order.preparationPrintMode == u"local") {
        co_await printOrNotify(printing.printPreparation(order.uuid, false, order.scheduledFor),
                               u"preparation ticket:"_s, printerIssue);
    }
    if (receiptPrinting) {
        co_await printOrNotify(printing.printOrderReceipt(order.uuid), u"receipt:"_s, printerIssue);
    }
    // Caught here so that the flush below still runs when the sync fails.
    try {
        co_await services->syncWorker().syncOnce();
    } catch (const std::exception &error) {
        logAfterSaleFailure(u"sync after sale:"_s, QString::fromUtf8(error.what()));
    }
    co_await printing.flush();
}

// Prints no receipt, as nothing has been paid yet. The tickets go first so the kitchen doesn't
// wait for the network, and a sync that fails is logged before the catalogue is refreshed all the
// same.
QCoro::Task<> openOrder(TillServices *services, TillSync *tillSync, AfterSale::RecordedOrder order, bool preparation,
                        AfterSale::PrinterIssue printerIssue, std::function<QCoro::Task<>()> syncStep)
{
    if (preparation && order.preparationPrintMode == u"local") {
        co_await printOrNotify(services->printService().printPreparation(order.uuid, false, order.scheduledFor),
                               u"preparation ticket:"_s, printerIssue);
    }
    try {
        if (syncStep) {
            co_await syncStep();
        } else {
            // A refused terminal is the screen below's business, on its own cycle.
            co_await tillSync->syncStep();
        }
    } catch (const std::exception &error) {
        logAfterSaleFailure(u"sync after open order:"_s, QString::fromUtf8(error.what()));
    }
    try {
        co_await services->syncWorker().refreshCatalog();
    } catch (...) {
        // The next cycle or opening refreshes the catalogue again.
    }
}

} // namespace

void AfterSale::afterPaidSale(RecordedOrder order, bool receiptPrinting, PrinterIssue printerIssue)
{
    // Only the address of the services goes into the task, not this object, so the services have
    // to outlive the task while the AfterSale need not.
    _services.tasks().start(paidSale(&_services, std::move(order), receiptPrinting, std::move(printerIssue)),
                            LogWarning(lcAfterSale, "after sale:"));
}

void AfterSale::afterOpenOrder(RecordedOrder order, bool preparation, PrinterIssue printerIssue,
                               std::function<QCoro::Task<>()> syncStep)
{
    _services.tasks().start(
        openOrder(&_services, &_tillSync, std::move(order), preparation, std::move(printerIssue), std::move(syncStep)),
        LogWarning(lcAfterSale, "after open order:"));
}

QCoro::Task<> AfterSale::afterSettlement(QString uuid, bool receiptPrinting, QString preparationPrintMode,
                                         TicketPreviewPrompter &preview, AppStrings strings)
{
    // Taken before the first suspension: nothing after a co_await reads a member, so this object
    // may be gone by then.
    TillServices &services = _services;
    // Lives in the coroutine frame, so it is let go when the settlement ends, whether by return or
    // by exception.
    const TaskTracker::Hold running = services.tasks().hold();
    PrintService &printing = services.printService();
    if (receiptPrinting) {
        // Stays true when previews are off, when no preview text could be made and when the
        // question got no answer. Only an explicit no skips the receipt.
        bool print = true;
        const bool previewEnabled = co_await services.settings().printPreviewEnabled();
        if (previewEnabled) {
            const std::optional<QString> html = co_await printing.previewOrderReceipt(uuid, strings);
            if (html) {
                // A screen closed meanwhile asks nothing: the receipt is printed as without a preview.
                const std::optional<bool> answer = co_await preview.previewTicket(*html);
                print = answer.value_or(true);
            }
        }
        // Declining the preview skips the receipt only: the kitchen still gets its ticket and the
        // payment still goes out with this cycle.
        if (print) {
            co_await printing.printOrderReceipt(uuid);
        }
    }
    if (preparationPrintMode == u"local") {
        // An order that was open before may have had its tickets queued when it was recorded;
        // without this question the kitchen would get them twice.
        const bool queued = co_await printing.preparationAlreadyQueued(uuid);
        if (!queued) {
            co_await printing.printPreparation(uuid, true);
        }
    }
    // Not caught, unlike after a paid sale: when the sync throws, the flush is skipped and the
    // caller learns of it.
    co_await services.syncWorker().syncOnce();
    co_await printing.flush();
}

QCoro::Task<bool> AfterSale::afterSplit(QString uuid, QString preparationPrintMode, TicketPreviewPrompter &preview,
                                        AppStrings strings)
{
    // Nothing to print here is not a refusal, so the caller is told to go on.
    if (preparationPrintMode != u"local")
        co_return true;
    TillServices &services = _services;
    const bool previewEnabled = co_await services.settings().printPreviewEnabled();
    if (previewEnabled) {
        const std::optional<QString> html = co_await services.printService().previewPreparation(uuid, strings);
        if (html) {
            const std::optional<bool> answer = co_await preview.previewTicket(*html);
            // No answer counts as a refusal here, the reverse of the receipt in afterSettlement. A
            // preview that could not be made asks nothing, and the tickets are printed.
            if (!answer.value_or(false))
                co_return false;
        }
    }
    // A ticket that cannot be printed waits in the print outbox; the split stands.
    (void)co_await services.printService().printPreparation(uuid);
    co_return true;
}
