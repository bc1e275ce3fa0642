#pragma once

#include "i18n/app_strings.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class Page;
class QWidget;
class ServiceContainer;

// What follows a recorded order, a settlement or a split: the tickets, then the sync, written once
// over the container's services for the sales, tables and orders screens alike. It holds services
// and ids, never a widget: a screen may close while the work it started goes on, owned by the
// container's task tracker. A context, where one is asked for, only anchors a preview and is
// checked before it is used.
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

    explicit AfterSale(ServiceContainer &services) : _services(services) {}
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
    // declining it prints no receipt), the preparation tickets not printed yet (mode "local"), one
    // sync cycle and the flush. Awaited: a failure reaches the caller, the steps before it stay done.
    QCoro::Task<> afterSettlement(QString uuid, bool receiptPrinting, QString preparationPrintMode,
                                  QPointer<Page> context, AppStrings strings);
    // The preparation tickets of an order split off another (mode "local"), after their preview
    // when previews are on. False when the preview was declined (or its context is gone): nothing
    // was printed and the caller stops there.
    QCoro::Task<bool> afterSplit(QString uuid, QString preparationPrintMode, QPointer<QWidget> context,
                                 AppStrings strings);

private:
    ServiceContainer &_services;
};
