#pragma once

#include "i18n/app_strings.h"

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class TicketPreviewPrompter;
class TillServices;
class TillSync;

// What follows a recorded order, a settlement or a split: the tickets, then the sync, written once
// over the till's shared services for the sales, tables and orders screens alike. It holds services
// and ids, never a widget: a screen may close while the work it started goes on, owned by the
// services' task tracker. A preview, where one is asked for, goes through the prompter the screen
// hands in, which answers none once that screen is gone.
class AfterSale final
{
public:
    // Raises the printer-problem notice; valid for as long as anyone holds it.
    using PrinterIssue = std::function<QCoro::Task<>()>;

    // An order as it was just recorded, with what decides its tickets.
    struct RecordedOrder
    {
        QString uuid;
        QString preparationPrintMode;
        std::optional<QDateTime> scheduledFor;
    };

    // tillSync gives the sync step of an open order whose screen hands in none.
    AfterSale(TillServices &services, TillSync &tillSync) : _services(services), _tillSync(tillSync) {}
    AfterSale(const AfterSale &) = delete;
    AfterSale &operator=(const AfterSale &) = delete;

    // A paid sale, in the background: the preparation tickets (mode "local"), the receipt when
    // receipts are printed, one sync cycle whose outcome is not looked at, then the print outbox's
    // flush. A ticket that fails raises the printer notice and the rest goes on.
    void afterPaidSale(RecordedOrder order, bool receiptPrinting, PrinterIssue printerIssue);
    // An open order, in the background: its preparation tickets when asked for (mode "local"),
    // then syncStep (empty: the till's own sync step, its outcome left to the screens), then the
    // catalogue, whose failure is ignored.
    void afterOpenOrder(RecordedOrder order, bool preparation, PrinterIssue printerIssue,
                        std::function<QCoro::Task<>()> syncStep);
    // A settlement whose payment is recorded: the receipt (after its preview when previews are on;
    // declining it prints no receipt, a preview that could not be asked prints it), the preparation
    // tickets not printed yet (mode "local"), one sync cycle and the flush. Awaited: a failure
    // reaches the caller, the steps before it stay done. The preview outlives the await.
    QCoro::Task<> afterSettlement(QString uuid, bool receiptPrinting, QString preparationPrintMode,
                                  TicketPreviewPrompter &preview, AppStrings strings);
    // The preparation tickets of an order split off another (mode "local"), after their preview
    // when previews are on. False when the preview was declined or could not be asked: nothing
    // was printed and the caller stops there. The preview outlives the await.
    QCoro::Task<bool> afterSplit(QString uuid, QString preparationPrintMode, TicketPreviewPrompter &preview,
                                 AppStrings strings);

private:
    TillServices &_services;
    TillSync &_tillSync;
};
