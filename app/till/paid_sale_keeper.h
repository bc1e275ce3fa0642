#pragma once

#include "data/local/payment_outcome.h"
#include "till/after_sale.h"
#include "till/cart_controller.h"
#include "till/cart_state.h"
#include "till/sale_recorder.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class OrdersRepository;
class SettingsRepository;
class TaskTracker;

// Keeps a sale whose payment was taken until the database records it. The checkout records it
// through here; when the database refuses, the checkout asks the cashier to try again, and once
// nobody can answer any more (its screen left the stack: a sign-out, a refused terminal, a revoked
// member) the keeper goes on alone, in the background, until the order is recorded, whatever page
// comes. Every attempt records the sale under the one UUID it was given when taken, so it is
// recorded once with its payment. While it waits, its lines are out of the cart (never offered for
// charging again) and the terminal counts as busy (no update restarts it). One per process.
class PaidSaleKeeper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaidSaleKeeper)

public:
    // The waits between background attempts: the first, doubled after each refusal up to the
    // longest.
    struct Intervals
    {
        std::chrono::milliseconds first{2000};
        std::chrono::milliseconds longest{30000};
    };

    // What a paid sale records, as the checkout took it.
    struct Sale
    {
        CartState cart;
        SaleRecorder::Taker taker;
        PaymentOutcome payment;
        bool receiptPrinting = true;
        // Raised by what follows the sale when a ticket fails.
        AfterSale::PrinterIssue printerIssue;
    };

    // One sale taken in charge; opaque to its holder.
    class Kept;

    // activity(+1 / -1): the busy counter, raised while a sale waits in the background.
    PaidSaleKeeper(OrdersRepository &orders, SettingsRepository &settings, CartController &cart, AfterSale &afterSale,
                   TaskTracker &tasks, std::function<void(int)> activity, QObject *parent = nullptr);
    ~PaidSaleKeeper() override;

    void setIntervals(Intervals intervals) { _intervals = intervals; }
    [[nodiscard]] const Intervals &intervals() const { return _intervals; }

    // Takes the sale in charge: it gets its order's UUID, and the cart's writes wait until it is
    // recorded or given up.
    [[nodiscard]] std::shared_ptr<Kept> take(Sale sale);
    // One attempt now, on behalf of whoever took it. The order as recorded; a refusal fails with
    // the database's error and the sale stays kept. Once recorded it answers the same order again.
    [[nodiscard]] QCoro::Task<AfterSale::RecordedOrder> record(std::shared_ptr<Kept> kept);
    // The cashier gave the sale up: nothing is recorded, the cart keeps its lines.
    void giveUp(const std::shared_ptr<Kept> &kept);
    // Nobody asks any more: the lines leave the cart and the keeper records the sale itself, trying
    // again after each refusal, then runs what follows a paid sale.
    void keepTrying(const std::shared_ptr<Kept> &kept);

    // Sales taken and not recorded yet, given up or not.
    [[nodiscard]] int pendingCount() const { return static_cast<int>(_pending.size()); }

Q_SIGNALS:
    // A sale the keeper went on with alone is recorded.
    void recordedInBackground(const QString &uuid);

private:
    static QCoro::Task<> _retry(QPointer<PaidSaleKeeper> self, std::shared_ptr<Kept> kept);
    [[nodiscard]] SaleRecorder _recorder() const;
    void _forget(const std::shared_ptr<Kept> &kept);

    OrdersRepository &_orders;
    SettingsRepository &_settings;
    CartController &_cart;
    AfterSale &_afterSale;
    TaskTracker &_tasks;
    std::function<void(int)> _activity;
    Intervals _intervals;
    std::vector<std::shared_ptr<Kept>> _pending;
};
