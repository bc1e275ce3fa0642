/*
 * Keeps a payment from the moment it is taken until the database has its record. takeSale() and
 * takeSettlement() put it in _pending and on file; record() then runs _keep(), which repeats
 * _attempt() until it succeeds, the order proves closed or the caller declines another try. A
 * declined payment passes to a detached _keep() that goes on alone, and _restore() starts the same
 * loop for files left by an earlier run. The loops and _pending share one Kept, whose recorded
 * field stops a second record, and a QPointer tells a resumed loop whether the keeper still
 * exists.
 */
#include "till/paid_sale_keeper.h"

#include "core/clock.h"
#include "core/detached.h"
#include "core/errors.h"
#include "core/task_tracker.h"
#include "data/local/order_inputs.h"
#include "data/local/order_not_open_error.h"
#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "till/ticket_preview_prompter.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QLoggingCategory>
#include <QStringList>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcPaidSales, "zanto.paid_sales")

namespace {

Json optionalNumber(const std::optional<double> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

Json paymentDocument(const PaymentOutcome &payment)
{
    Json document = Json::object();
    document["method"] = toStd(paymentMethodName(payment.method));
    document["cash_cents"] = payment.cashCents;
    document["card_cents"] = payment.cardCents;
    document["paid_currency"] = jsonOrNull(payment.paidCurrency);
    document["paid_amount"] = optionalNumber(payment.paidAmount);
    document["exchange_rate"] = optionalNumber(payment.exchangeRate);
    return document;
}

// Missing keys give a shared null, so callers test the type alone. The reference otherwise points
// into document, which must outlive it.
const Json &member(const Json &document, const char *key)
{
    static const Json none;
    const auto found = document.find(key);
    return found == document.end() ? none : *found;
}

// An amount is never guessed: a missing value, a text or a float such as 12.0 raises an error,
// unlike the optional readers below, which give none.
qint64 integerOf(const Json &document, const char *key)
{
    const Json &value = member(document, key);
    if (!value.is_number_integer())
        throw InvalidDataError(u"A kept payment lacks "_s + QString::fromUtf8(key) + u"."_s);
    return value.get<qint64>();
}

std::optional<qint64> optionalIntegerOf(const Json &document, const char *key)
{
    const Json &value = member(document, key);
    return value.is_number_integer() ? std::optional<qint64>(value.get<qint64>()) : std::nullopt;
}

std::optional<double> optionalDoubleOf(const Json &document, const char *key)
{
    const Json &value = member(document, key);
    return value.is_number() ? std::optional<double>(value.get<double>()) : std::nullopt;
}

QString textOf(const Json &document, const char *key)
{
    const Json &value = member(document, key);
    return value.is_string() ? fromStd(value.get<std::string>()) : QString();
}

bool flagOf(const Json &document, const char *key)
{
    const Json &value = member(document, key);
    return value.is_boolean() && value.get<bool>();
}

PaymentOutcome paymentOf(const Json &document)
{
    PaymentOutcome payment;
    const QString method = textOf(document, "method");
    // Cash keeps the method PaymentOutcome starts with, so a change of that starting value would
    // change how kept cash payments are read.
    if (method == u"card")
        payment.method = PaymentMethod::card;
    else if (method == u"mixed")
        payment.method = PaymentMethod::mixed;
    else if (method != u"cash")
        throw InvalidDataError(u"A kept payment has no known method."_s);
    payment.cashCents = integerOf(document, "cash_cents");
    payment.cardCents = integerOf(document, "card_cents");
    const QString currency = textOf(document, "paid_currency");
    if (!currency.isEmpty())
        payment.paidCurrency = currency;
    payment.paidAmount = optionalDoubleOf(document, "paid_amount");
    payment.exchangeRate = optionalDoubleOf(document, "exchange_rate");
    return payment;
}

// A receipt asked for after a stop has nobody to show its preview to: it prints.
class NoPreview final : public TicketPreviewPrompter
{
public:
    QCoro::Task<std::optional<bool>> previewTicket(QString) override { co_return std::nullopt; }
};

// Drops the answer alone; an exception from the task still passes through to whoever awaits this
// one.
QCoro::Task<> ignoreAnswer(QCoro::Task<std::optional<AfterSale::RecordedOrder>> task)
{
    (void)co_await std::move(task);
}

} // namespace

// One payment on its way to the database. Either sale or settlement is set, not both: payment()
// and totalCents() read settlement without a test whenever sale is empty, so a Kept with neither
// must not reach them.
class PaidSaleKeeper::Kept final
{
public:
    [[nodiscard]] const PaymentOutcome &payment() const { return sale ? sale->payment : settlement->payment; }
    [[nodiscard]] qint64 totalCents() const { return sale ? sale->cart.totalCents() : settlement->totalCents; }

    // What the log says of it: enough to find the payment again by hand.
    [[nodiscard]] QString describe() const
    {
        const PaymentOutcome &paid = payment();
        QString what;
        if (sale) {
            QStringList lines;
            for (const CartLineModel &line : sale->cart.lines)
                lines << QString::number(line.quantity) + u" x "_s + line.name;
            what = u"sale: "_s + lines.join(u", "_s);
        } else {
            what = u"settlement of an open order"_s;
        }
        // The last arg() call fills its four markers in one pass, so a product name holding a text
        // like %1 is not taken for a marker.
        return u"%1 taken %2 (%3, cash %4 cents, card %5 cents, total %6 cents, paid %7 %8 at rate %9; %10)"_s
            .arg(uuid, takenAt.toString(Qt::ISODateWithMs), paymentMethodName(paid.method))
            .arg(paid.cashCents)
            .arg(paid.cardCents)
            .arg(totalCents())
            .arg(paid.paidAmount ? QString::number(*paid.paidAmount, 'f', 2) : u"-"_s,
                 paid.paidCurrency.value_or(u"-"_s),
                 paid.exchangeRate ? QString::number(*paid.exchangeRate) : u"-"_s, what);
    }

    [[nodiscard]] Json document() const
    {
        Json document = Json::object();
        document["kind"] = sale ? "sale" : "settlement";
        document["uuid"] = toStd(uuid);
        document["taken_at"] = toStd(takenAt.toUTC().toString(Qt::ISODateWithMs));
        // Read back for a settlement alone; a restored sale takes its total from the cart again.
        document["total_cents"] = totalCents();
        document["payment"] = paymentDocument(payment());
        if (sale) {
            document["cart"] = sale->cart.toDocument();
            document["waiter_id"] = jsonOrNull(sale->taker.waiterId);
            document["marks_dine_in"] = sale->taker.marksDineInWithoutTable;
            document["session_id"] = jsonOrNull(sessionId);
            document["receipt_printing"] = sale->receiptPrinting;
        } else {
            document["receipt_printing"] = settlement->receiptPrinting;
            document["receipt_print_mode"] = toStd(settlement->receiptPrintMode);
            document["preparation_print_mode"] = toStd(settlement->preparationPrintMode);
        }
        return document;
    }

    // Throws InvalidDataError for a document this keeper did not write.
    static std::shared_ptr<Kept> fromDocument(const Json &document)
    {
        auto kept = std::make_shared<Kept>();
        kept->uuid = textOf(document, "uuid");
        kept->takenAt = QDateTime::fromString(textOf(document, "taken_at"), Qt::ISODateWithMs);
        if (kept->uuid.isEmpty() || !kept->takenAt.isValid())
            throw InvalidDataError(u"A kept payment lacks its key or its moment."_s);
        const PaymentOutcome payment = paymentOf(member(document, "payment"));
        const bool receiptPrinting = flagOf(document, "receipt_printing");
        const QString kind = textOf(document, "kind");
        if (kind == u"sale") {
            const CartState cart = CartState::fromStoredText(fromStd(member(document, "cart").dump()));
            kept->sale = Sale{cart,
                              SaleRecorder::Taker{optionalIntegerOf(document, "waiter_id"),
                                                  flagOf(document, "marks_dine_in")},
                              payment, receiptPrinting, {}};
            kept->sessionId = optionalIntegerOf(document, "session_id");
        } else if (kind == u"settlement") {
            // Callbacks cannot be written to a file, so follow stays empty here and _followOf()
            // supplies its own.
            kept->settlement = Settlement{kept->uuid,
                                          integerOf(document, "total_cents"),
                                          payment,
                                          receiptPrinting,
                                          textOf(document, "receipt_print_mode"),
                                          textOf(document, "preparation_print_mode"),
                                          {}};
        } else {
            throw InvalidDataError(u"A kept payment is of no known kind."_s);
        }
        // Makes the first attempt of this run count as a later one, which looks for an existing
        // record.
        kept->restored = true;
        return kept;
    }

    QString uuid;
    QDateTime takenAt;
    // The session the sale was paid in, which it belongs to whenever it is recorded.
    std::optional<qint64> sessionId;
    std::optional<Sale> sale;
    std::optional<Settlement> settlement;
    // A sale taken by this run holds the cart's writes until it is recorded, and the order's own
    // transaction stores the emptied cart.
    std::unique_ptr<CartController::SaleRecording> recording;
    // Read back from its file: an earlier run may have recorded it, its answer lost with the run.
    bool restored = false;
    int attempts = 0;
    // Set once by _leaveToKeeper(); _forget() reads it to undo the activity count.
    bool inBackground = false;
    std::optional<AfterSale::RecordedOrder> recorded;
};

PaidSaleKeeper::PaidSaleKeeper(OrdersRepository &orders, SettingsRepository &settings, CartController &cart,
                               AfterSale &afterSale, TaskTracker &tasks, const Clock &clock, QString folder,
                               std::function<AppStrings()> strings, std::function<void(int)> activity,
                               QObject *parent)
    : QObject(parent), _orders(orders), _settings(settings), _cart(cart), _afterSale(afterSale), _tasks(tasks),
      _clock(clock), _files(std::move(folder)), _strings(std::move(strings)), _activity(std::move(activity))
{
    // QCoro tasks run at once up to their first suspension, so attempts on restored payments can
    // start inside this constructor; whatever _attempt() uses must be ready by now.
    _restore();
}

PaidSaleKeeper::~PaidSaleKeeper()
{
    // The files stay untouched, so the next run's _restore() finds what is still pending.
    for (const std::shared_ptr<Kept> &kept : _pending)
        qCCritical(lcPaidSales).noquote() << u"paid sale not recorded yet, kept on file for the next start:"_s
                                          << kept->describe();
}

void PaidSaleKeeper::_restore()
{
    for (const Json &document : _files.readAll()) {
        std::shared_ptr<Kept> kept;
        try {
            kept = Kept::fromDocument(document);
        } catch (const std::exception &error) {
            qCCritical(lcPaidSales).noquote() << u"a kept payment's file cannot be used, left as it is:"_s
                                              << textOf(document, "uuid") << QString::fromUtf8(error.what());
            continue;
        }
        qCWarning(lcPaidSales).noquote() << u"payment kept by the last run, recorded as soon as the database takes it:"_s
                                         << kept->describe();
        // The order matters: _forget() needs the payment in _pending, and _leaveToKeeper() must
        // raise the activity count before an attempt can end and lower it.
        _adopt(kept);
        _leaveToKeeper(kept);
        runDetached(ignoreAnswer(_keep(QPointer<PaidSaleKeeper>(this), kept, {}, true, false)),
                    LogWarning(lcPaidSales, "kept payment:"));
    }
}

std::shared_ptr<PaidSaleKeeper::Kept> PaidSaleKeeper::_adopt(std::shared_ptr<Kept> kept)
{
    _pending.push_back(kept);
    return kept;
}

void PaidSaleKeeper::_keepOnFile(const std::shared_ptr<Kept> &kept)
{
    // The money is already taken, so a failed write must not stop the recording; the log line then
    // carries the payment's details.
    try {
        _files.write(kept->uuid, kept->document());
    } catch (const std::exception &error) {
        qCCritical(lcPaidSales).noquote() << u"payment taken and not kept on the disk:"_s
                                          << QString::fromUtf8(error.what()) << u"-"_s << kept->describe();
    }
}

QCoro::Task<std::shared_ptr<PaidSaleKeeper::Kept>> PaidSaleKeeper::takeSale(Sale sale)
{
    auto kept = std::make_shared<Kept>();
    kept->uuid = _orders.newClientUuid();
    kept->takenAt = _clock.nowUtc();
    // Built in place from the returned value, which asks for no move; make_unique would need one.
    kept->recording.reset(new CartController::SaleRecording(_cart.recordSale()));
    const std::optional<qint64> waiterId = sale.taker.waiterId;
    kept->sale = std::move(sale);
    _adopt(kept);
    // On the disk before anything else happens to it; the session it belongs to is read after.
    _keepOnFile(kept);
    if (!waiterId)
        co_return kept;
    QPointer<PaidSaleKeeper> self(this);
    try {
        kept->sessionId = co_await _orders.openSessionOf(*waiterId);
    } catch (const std::exception &error) {
        qCWarning(lcPaidSales).noquote() << u"the session of a paid sale could not be read:"_s
                                         << QString::fromUtf8(error.what());
    }
    // Writes the file again with the session added. Without the recorded test this could bring
    // back a file already removed, and the next start would take the payment for an unrecorded
    // one.
    if (self && kept->sessionId && !kept->recorded)
        self->_keepOnFile(kept);
    co_return kept;
}

QCoro::Task<std::shared_ptr<PaidSaleKeeper::Kept>> PaidSaleKeeper::takeSettlement(Settlement settlement)
{
    auto kept = std::make_shared<Kept>();
    kept->uuid = settlement.orderUuid;
    kept->takenAt = _clock.nowUtc();
    kept->settlement = std::move(settlement);
    _adopt(kept);
    _keepOnFile(kept);
    co_return kept;
}

QCoro::Task<std::optional<AfterSale::RecordedOrder>> PaidSaleKeeper::record(std::shared_ptr<Kept> kept,
                                                                              Retry retry)
{
    // A second call gets the same answer without another attempt and without running the follow-up
    // again.
    if (kept->recorded)
        co_return kept->recorded;
    co_return co_await _keep(QPointer<PaidSaleKeeper>(this), std::move(kept), std::move(retry), false, false);
}

// Tries until the payment is recorded. With alone set nobody is asked and a failure leads to
// another wait; otherwise retry decides after each failure, and a refusal hands the payment over
// to a detached loop and gives none. An empty answer therefore means handed over, or a keeper gone
// during a wait. OrderNotOpenError goes to the caller.
QCoro::Task<std::optional<AfterSale::RecordedOrder>> PaidSaleKeeper::_keep(QPointer<PaidSaleKeeper> self,
                                                                           std::shared_ptr<Kept> kept, Retry retry,
                                                                           bool alone, bool waitFirst)
{
    // Read at the first wait: a keeper made at the start may be given its intervals after.
    std::optional<std::chrono::milliseconds> wait;
    bool pause = waitFirst;
    // A cart restored after the stop may still hold the sale's lines: they leave it before the
    // order's transaction stores the cart.
    if (kept->restored && kept->sale && !self->_cart.isRestored())
        co_await qCoro(&self->_cart, &CartController::restoreFinished);
    for (;;) {
        if (pause) {
            if (!wait)
                wait = self->_intervals.first;
            co_await QCoro::sleepFor(*wait);
            if (!self)
                co_return std::nullopt;
            // Doubles up to the longest interval: with 1 s first and 5 s longest, the waits are 1,
            // 2, 4, 5 and 5 s.
            wait = std::min(*wait * 2, self->_intervals.longest);
        }
        pause = true;
        // The wait for the restored cart may also have outlived the keeper.
        if (!self)
            co_return std::nullopt;
        if (kept->recorded)
            co_return kept->recorded;
        std::optional<AfterSale::RecordedOrder> order;
        std::exception_ptr failure;
        try {
            order = co_await self->_attempt(kept);
        } catch (const OrderNotOpenError &) {
            // Another attempt could not succeed on a closed order, so the payment leaves _pending
            // and the loop ends.
            if (self)
                self->_forget(kept);
            throw;
        } catch (...) {
            // Kept for later because C++ does not allow co_await inside a handler, and retry() has
            // to be awaited.
            failure = std::current_exception();
        }
        if (!self)
            co_return order;
        if (order) {
            // The follow-up holds what it needs, so nothing in this branch uses self once the
            // signal is sent or the follow-up awaited.
            const Follow follow = self->_followOf(kept);
            if (!alone) {
                co_await follow(*order);
                co_return order;
            }
            Q_EMIT self->recordedInBackground(order->uuid);
            // Nobody awaits a detached loop, so a failure here is logged; in the branch above it
            // goes to the caller of record().
            try {
                co_await follow(*order);
            } catch (const std::exception &error) {
                qCWarning(lcPaidSales).noquote() << u"what follows a recorded payment failed:"_s
                                                 << QString::fromUtf8(error.what());
            }
            co_return order;
        }
        qCWarning(lcPaidSales).noquote() << u"payment not recorded at attempt"_s << kept->attempts << u":"_s
                                         << describeFailure(failure) << u"-"_s << kept->describe();
        if (alone)
            continue;
        const bool again = retry ? co_await retry(failure) : false;
        if (!self)
            co_return std::nullopt;
        if (again) {
            // Someone asked for this try, so it starts without a wait.
            pause = false;
            continue;
        }
        self->_leaveToKeeper(kept);
        runDetached(ignoreAnswer(_keep(self, kept, {}, true, true)), LogWarning(lcPaidSales, "kept payment:"));
        co_return std::nullopt;
    }
}

QCoro::Task<AfterSale::RecordedOrder> PaidSaleKeeper::_attempt(std::shared_ptr<Kept> kept)
{
    const TaskTracker::Hold running = _tasks.hold();
    // After a refusal, or a stop, the record may still have been committed, its answer lost: the
    // next attempt looks for it first.
    const bool earlierAttempt = kept->attempts > 0 || kept->restored;
    ++kept->attempts;
    AfterSale::RecordedOrder order;
    if (kept->sale) {
        std::unique_ptr<CartController::SaleRecording> earlierSale;
        // A restored sale has no recording of its own, so it takes one for this attempt alone; a
        // sale of this run keeps the same one across failed attempts.
        if (!kept->recording)
            earlierSale.reset(new CartController::SaleRecording(_cart.recordEarlierSale()));
        CartController::SaleRecording &recording = kept->recording ? *kept->recording : *earlierSale;
        SaleRecorder recorder(_orders, _settings, _cart);
        order = co_await recorder.recordKeptPaid(
            kept->sale->cart, kept->sale->taker, kept->sale->payment, kept->sale->receiptPrinting,
            SaleRecorder::KeptSale{kept->uuid, earlierAttempt, recording.storedCartAfter(), kept->takenAt,
                                   kept->sessionId});
        // Reached only when the record succeeded: a throw above leaves kept->recording in place
        // for the next attempt.
        recording.recorded();
        kept->recording.reset();
    } else {
        const Settlement &settlement = *kept->settlement;
        const PayOrderResult result = co_await _orders.payOrder(
            kept->uuid, OrderPayment::from(settlement.payment, settlement.receiptPrintMode,
                                           settlement.preparationPrintMode));
        if (result == PayOrderResult::notOpen) {
            // Paid by the attempt whose answer was lost, or settled elsewhere meanwhile: either way
            // this payment must not be written a second time.
            if (!earlierAttempt) {
                // On the first attempt of a payment taken by this run, no answer can have been
                // lost, so the order was closed by something else and the caller must hear of it.
                qCCritical(lcPaidSales).noquote() << u"payment taken for an order no longer open:"_s
                                                  << kept->describe();
                _files.remove(kept->uuid);
                throw OrderNotOpenError();
            }
            // Taken as success: if attempt 1 was committed and its answer lost, attempt 2 lands
            // here and goes on as recorded.
            qCWarning(lcPaidSales).noquote() << u"order found paid at a later attempt, not paid again:"_s
                                             << kept->describe();
        }
        order = AfterSale::RecordedOrder{kept->uuid, settlement.preparationPrintMode, std::nullopt};
    }
    kept->recorded = order;
    // Removed after the record and not before: a stop between the two leaves the file, and the
    // restored payment's first attempt then looks for the existing record.
    _files.remove(kept->uuid);
    if (kept->attempts > 1 || kept->restored)
        qCWarning(lcPaidSales).noquote() << u"payment recorded at attempt"_s << kept->attempts << u":"_s
                                         << kept->describe();
    _forget(kept);
    co_return order;
}

// Gives what must run after the record. The lambdas copy their values and refer to AfterSale, not
// to this keeper, so they can outlast it. As coroutines they read their captures from the closure,
// so the returned Follow must live until its task ends; _keep() holds it in a local for that.
PaidSaleKeeper::Follow PaidSaleKeeper::_followOf(const std::shared_ptr<Kept> &kept)
{
    AfterSale &afterSale = _afterSale;
    if (kept->sale) {
        const bool receiptPrinting = kept->sale->receiptPrinting;
        AfterSale::PrinterIssue printerIssue = kept->sale->printerIssue;
        return [&afterSale, receiptPrinting, printerIssue](AfterSale::RecordedOrder order) -> QCoro::Task<> {
            afterSale.afterPaidSale(std::move(order), receiptPrinting, printerIssue);
            co_return;
        };
    }
    if (kept->settlement->follow)
        return kept->settlement->follow;
    const bool receiptPrinting = kept->settlement->receiptPrinting;
    const AppStrings strings = _strings ? _strings() : AppStrings::of(QString());
    return [&afterSale, receiptPrinting, strings](AfterSale::RecordedOrder order) -> QCoro::Task<> {
        // Lives in the coroutine's frame, so the reference stays valid through the await.
        NoPreview preview;
        co_await afterSale.afterSettlement(order.uuid, receiptPrinting, order.preparationPrintMode, preview,
                                           strings);
    };
}

void PaidSaleKeeper::_leaveToKeeper(const std::shared_ptr<Kept> &kept)
{
    // Keeps the activity count to one step up per payment, matched by the one step down in
    // _forget().
    if (kept->recorded || kept->inBackground)
        return;
    kept->inBackground = true;
    if (kept->recording)
        kept->recording->emptyBeforeRecord();
    if (_activity)
        _activity(+1);
    qCWarning(lcPaidSales).noquote() << u"payment not recorded yet, kept and tried again until it is:"_s
                                     << kept->describe();
    Q_EMIT waitingChanged();
}

std::vector<PaidSaleKeeper::Waiting> PaidSaleKeeper::waiting() const
{
    std::vector<Waiting> waiting;
    for (const std::shared_ptr<Kept> &kept : _pending)
        if (kept->inBackground)
            waiting.push_back(Waiting{kept->uuid, kept->totalCents(), kept->settlement.has_value()});
    return waiting;
}

// Looks at all pending settlements, also those not yet in the background, so an order is covered
// from takeSettlement() on.
bool PaidSaleKeeper::holdsSettlementOf(const QString &orderUuid) const
{
    return std::any_of(_pending.begin(), _pending.end(), [&](const std::shared_ptr<Kept> &kept) {
        return kept->settlement && kept->uuid == orderUuid;
    });
}

// Tells whether a cart shows the lines of a sale restored from file, recorded since or still
// pending. Just the lines are compared, so the same products with another table still match. An
// empty cart never matches. Sales taken by this run are left out.
bool PaidSaleKeeper::holdsCartOf(const CartState &cart) const
{
    if (cart.isEmpty())
        return false;
    const Json lines = cart.toDocument()["lines"];
    return std::find(_recordedRestoredLines.begin(), _recordedRestoredLines.end(), lines) != _recordedRestoredLines.end()
        || std::any_of(_pending.begin(), _pending.end(), [&](const std::shared_ptr<Kept> &kept) {
               return kept->sale && kept->restored && kept->sale->cart.toDocument()["lines"] == lines;
           });
}

void PaidSaleKeeper::_forget(const std::shared_ptr<Kept> &kept)
{
    const auto it = std::find(_pending.begin(), _pending.end(), kept);
    // A second call for the same payment ends here, so the count and the signal are not repeated.
    if (it == _pending.end())
        return;
    // Callers pass their own pointer: a reference to the element in _pending would dangle after
    // this.
    _pending.erase(it);
    // Remembered so that holdsCartOf() still recognises the cart after the sale has left _pending.
    if (kept->sale && kept->restored)
        _recordedRestoredLines.push_back(kept->sale->cart.toDocument()["lines"]);
    if (!kept->inBackground)
        return;
    if (_activity)
        _activity(-1);
    Q_EMIT waitingChanged();
}
