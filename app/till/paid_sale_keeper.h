#pragma once

#include "data/local/payment_outcome.h"
#include "i18n/app_strings.h"
#include "till/after_sale.h"
#include "till/cart_controller.h"
#include "till/cart_state.h"
#include "till/kept_tender_files.h"
#include "till/sale_recorder.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Clock;
class OrdersRepository;
class SettingsRepository;
class TaskTracker;

// Keeps every payment taken (a sale paid at checkout, an open order settled) until the database
// records it. Taken in charge, the payment is first written to a file of its own and synced, so
// neither a database refusing the write nor the process's end loses it; the next start reads it
// back and records it. There is one way to the record: an attempt, then after each refusal the
// question of whoever took it (try again at once?) while they can answer, and once they cannot or
// leave it, attempts alone after growing waits. Every attempt records under the one UUID the
// payment was given, so it is recorded once; what follows a recorded payment (tickets, sync) runs
// here only. While a sale waits its lines are out of the cart, a restored cart holding them comes
// back empty, and the terminal counts as busy. One per process.
class PaidSaleKeeper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaidSaleKeeper)

public:
    // The waits between attempts made alone: the first, doubled after each refusal up to the
    // longest.
    struct Intervals
    {
        std::chrono::milliseconds first{2000};
        std::chrono::milliseconds longest{30000};
    };

    // What follows the record of a payment, given the order as recorded. Awaited by record() while
    // its caller waits (a failure reaches that caller); in the background a failure is logged.
    using Follow = std::function<QCoro::Task<>(AfterSale::RecordedOrder order)>;

    // A sale paid at checkout, as the checkout took it.
    struct Sale
    {
        CartState cart;
        SaleRecorder::Taker taker;
        PaymentOutcome payment;
        bool receiptPrinting = true;
        // Raised by what follows the sale when a ticket fails.
        AfterSale::PrinterIssue printerIssue;
    };

    // The payment of an open order taken on the payment screen.
    struct Settlement
    {
        QString orderUuid;
        qint64 totalCents = 0;
        PaymentOutcome payment;
        bool receiptPrinting = true;
        QString receiptPrintMode;
        QString preparationPrintMode;
        // What follows its record; none runs the steps of a settlement without a preview.
        Follow follow;
    };

    // A payment waiting for its record, as staff are told of it.
    struct Waiting
    {
        QString uuid;
        qint64 totalCents = 0;
        bool settlement = false;
    };

    // Whether to try again at once after a refusal (failure); false leaves the payment to the keeper.
    using Retry = std::function<QCoro::Task<bool>(std::exception_ptr failure)>;

    // One payment taken in charge; opaque to its holder.
    class Kept;

    // The payments kept by an earlier run are read back from files now and recorded in the
    // background, their files in folder. strings: the texts of tickets printed after a stop.
    // activity(+1 / -1): the busy counter, raised while a payment waits alone.
    PaidSaleKeeper(OrdersRepository &orders, SettingsRepository &settings, CartController &cart, AfterSale &afterSale,
                   TaskTracker &tasks, const Clock &clock, QString folder, std::function<AppStrings()> strings,
                   std::function<void(int)> activity, QObject *parent = nullptr);
    ~PaidSaleKeeper() override;

    void setIntervals(Intervals intervals) { _intervals = intervals; }

    // On the disk before they return; the cart's writes wait until a sale is recorded.
    [[nodiscard]] QCoro::Task<std::shared_ptr<Kept>> takeSale(Sale sale);
    [[nodiscard]] QCoro::Task<std::shared_ptr<Kept>> takeSettlement(Settlement settlement);
    // Records the payment: the order as recorded (what follows it awaited), or none once the
    // payment was left to the keeper after a refusal (no retry, or retry said no), which records it
    // as soon as the database takes it. A settlement of an order no longer open fails with
    // OrderNotOpenError, and nothing is kept.
    [[nodiscard]] QCoro::Task<std::optional<AfterSale::RecordedOrder>> record(std::shared_ptr<Kept> kept,
                                                                              Retry retry = {});

    // Payments left to the keeper (refused and left, or kept by an earlier run) and not recorded
    // yet, oldest first.
    [[nodiscard]] std::vector<Waiting> waiting() const;
    [[nodiscard]] int pendingCount() const { return static_cast<int>(_pending.size()); }
    // Whether a payment of that open order waits for its record.
    [[nodiscard]] bool holdsSettlementOf(const QString &orderUuid) const;
    // Whether cart holds the lines of a sale paid before the last stop: one still waiting for its
    // record, or one this run has recorded since (a cart restored after a stop).
    [[nodiscard]] bool holdsCartOf(const CartState &cart) const;

Q_SIGNALS:
    // A payment the keeper went on with alone is recorded.
    void recordedInBackground(const QString &uuid);
    // What waiting() lists changed.
    void waitingChanged();

private:
    // The one way of every payment to its record. alone: nobody waits for the answer, attempts
    // go on after growing waits (the first after a wait when waitFirst).
    static QCoro::Task<std::optional<AfterSale::RecordedOrder>> _keep(QPointer<PaidSaleKeeper> self,
                                                                      std::shared_ptr<Kept> kept, Retry retry,
                                                                      bool alone, bool waitFirst);
    [[nodiscard]] QCoro::Task<AfterSale::RecordedOrder> _attempt(std::shared_ptr<Kept> kept);
    [[nodiscard]] Follow _followOf(const std::shared_ptr<Kept> &kept);
    void _keepOnFile(const std::shared_ptr<Kept> &kept);
    void _leaveToKeeper(const std::shared_ptr<Kept> &kept);
    std::shared_ptr<Kept> _adopt(std::shared_ptr<Kept> kept);
    void _restore();
    void _forget(const std::shared_ptr<Kept> &kept);

    OrdersRepository &_orders;
    SettingsRepository &_settings;
    CartController &_cart;
    AfterSale &_afterSale;
    TaskTracker &_tasks;
    const Clock &_clock;
    KeptTenderFiles _files;
    std::function<AppStrings()> _strings;
    std::function<void(int)> _activity;
    Intervals _intervals;
    std::vector<std::shared_ptr<Kept>> _pending;
    // The lines of the sales the last run kept that this run has recorded: the stored cart may
    // still be read with them after the record (its read and the record race at the start).
    std::vector<Json> _recordedRestoredLines;
};
