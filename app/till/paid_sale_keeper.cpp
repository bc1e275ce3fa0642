#include "till/paid_sale_keeper.h"

#include "core/detached.h"
#include "core/task_tracker.h"
#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"

#include <QCoro/QCoroTimer>
#include <QLoggingCategory>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcPaidSales, "zanto.paid_sales")

class PaidSaleKeeper::Kept final
{
public:
    Kept(Sale taken, QString clientUuid, CartController &cart)
        : sale(std::move(taken)), uuid(std::move(clientUuid)),
          recording(new CartController::SaleRecording(cart.recordSale()))
    {
    }

    // What the log says of it: enough to find the sale again by hand.
    [[nodiscard]] QString describe() const
    {
        QStringList lines;
        for (const CartLineModel &line : sale.cart.lines)
            lines << QString::number(line.quantity) + u" x "_s + line.name;
        return u"%1 (%2, cash %3 cents, card %4 cents, total %5 cents: %6)"_s
            .arg(uuid, paymentMethodName(sale.payment.method))
            .arg(sale.payment.cashCents)
            .arg(sale.payment.cardCents)
            .arg(sale.cart.totalCents())
            .arg(lines.join(u", "_s));
    }

    [[nodiscard]] bool finished() const { return recorded.has_value() || givenUp; }

    Sale sale;
    QString uuid;
    // Held until the sale is recorded or given up: the cart's writes wait, and the order's own
    // transaction stores the emptied cart.
    std::unique_ptr<CartController::SaleRecording> recording;
    int attempts = 0;
    bool inBackground = false;
    bool givenUp = false;
    std::optional<AfterSale::RecordedOrder> recorded;
};

PaidSaleKeeper::PaidSaleKeeper(OrdersRepository &orders, SettingsRepository &settings, CartController &cart,
                               AfterSale &afterSale, TaskTracker &tasks, std::function<void(int)> activity,
                               QObject *parent)
    : QObject(parent), _orders(orders), _settings(settings), _cart(cart), _afterSale(afterSale), _tasks(tasks),
      _activity(std::move(activity))
{
}

PaidSaleKeeper::~PaidSaleKeeper()
{
    for (const std::shared_ptr<Kept> &kept : _pending) {
        if (!kept->givenUp)
            qCCritical(lcPaidSales).noquote() << u"paid sale never recorded, its payment is in no book:"_s
                                              << kept->describe();
    }
}

SaleRecorder PaidSaleKeeper::_recorder() const
{
    return SaleRecorder(_orders, _settings, _cart);
}

std::shared_ptr<PaidSaleKeeper::Kept> PaidSaleKeeper::take(Sale sale)
{
    auto kept = std::make_shared<Kept>(std::move(sale), _orders.newClientUuid(), _cart);
    _pending.push_back(kept);
    return kept;
}

QCoro::Task<AfterSale::RecordedOrder> PaidSaleKeeper::record(std::shared_ptr<Kept> kept)
{
    if (kept->recorded)
        co_return *kept->recorded;
    const TaskTracker::Hold running = _tasks.hold();
    // After a refusal the order may still have been committed, its answer lost: the next attempt
    // looks for it first.
    const bool earlierAttempt = kept->attempts > 0;
    ++kept->attempts;
    SaleRecorder recorder = _recorder();
    const AfterSale::RecordedOrder order = co_await recorder.recordKeptPaid(
        kept->sale.cart, kept->sale.taker, kept->sale.payment, kept->sale.receiptPrinting,
        SaleRecorder::KeptSale{kept->uuid, earlierAttempt, kept->recording->storedCartAfter()});
    kept->recorded = order;
    kept->recording->recorded();
    kept->recording.reset();
    if (kept->attempts > 1)
        qCWarning(lcPaidSales).noquote() << u"paid sale recorded at attempt"_s << kept->attempts << u":"_s
                                         << kept->describe();
    _forget(kept);
    co_return order;
}

void PaidSaleKeeper::giveUp(const std::shared_ptr<Kept> &kept)
{
    if (kept->finished())
        return;
    kept->givenUp = true;
    qCWarning(lcPaidSales).noquote() << u"paid sale given up by the cashier, not recorded:"_s << kept->describe();
    kept->recording.reset();
    _forget(kept);
}

void PaidSaleKeeper::keepTrying(const std::shared_ptr<Kept> &kept)
{
    if (kept->finished() || kept->inBackground)
        return;
    kept->inBackground = true;
    kept->recording->emptyBeforeRecord();
    if (_activity)
        _activity(+1);
    qCWarning(lcPaidSales).noquote() << u"paid sale not recorded yet, kept and tried again until it is:"_s
                                     << kept->describe();
    runDetached(_retry(QPointer<PaidSaleKeeper>(this), kept), LogWarning(lcPaidSales, "paid sale retry:"));
}

QCoro::Task<> PaidSaleKeeper::_retry(QPointer<PaidSaleKeeper> self, std::shared_ptr<Kept> kept)
{
    std::chrono::milliseconds wait = self->_intervals.first;
    for (;;) {
        co_await QCoro::sleepFor(wait);
        if (!self || kept->finished())
            co_return;
        std::optional<AfterSale::RecordedOrder> order;
        try {
            order = co_await self->record(kept);
        } catch (const std::exception &error) {
            qCWarning(lcPaidSales).noquote() << u"paid sale refused again at attempt"_s << kept->attempts << u":"_s
                                             << QString::fromUtf8(error.what()) << u"-"_s << kept->describe();
        } catch (...) {
            qCWarning(lcPaidSales).noquote() << u"paid sale refused again at attempt"_s << kept->attempts
                                             << u"with an unknown failure:"_s << kept->describe();
        }
        if (!self)
            co_return;
        if (order) {
            self->_afterSale.afterPaidSale(*order, kept->sale.receiptPrinting, kept->sale.printerIssue);
            Q_EMIT self->recordedInBackground(order->uuid);
            co_return;
        }
        wait = std::min(wait * 2, self->_intervals.longest);
    }
}

void PaidSaleKeeper::_forget(const std::shared_ptr<Kept> &kept)
{
    const auto it = std::find(_pending.begin(), _pending.end(), kept);
    if (it == _pending.end())
        return;
    _pending.erase(it);
    if (kept->inBackground && _activity)
        _activity(-1);
}
