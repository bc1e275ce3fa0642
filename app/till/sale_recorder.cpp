/*
 * Turns a cart snapshot into an order input and passes it to the orders repository, with both
 * kinds of order going through _create. An open order holds the cart's writes here for the whole
 * recording, while a paid one relies on its caller for that and brings its UUID and stored cart
 * along. Print modes are read at each attempt, so a repeated attempt uses the settings as they are
 * then.
 */
#include "till/sale_recorder.h"

#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "till/cart_controller.h"
#include "till/sales_order_input.h"

QCoro::Task<bool> SaleRecorder::scheduleStillAhead(CartState cart)
{
    if (!cart.scheduledAt)
        co_return true;
    const QDateTime now = co_await _settings.serverNow();
    // The comparison is strict: a schedule of 12:00 checked at exactly 12:00 counts as passed.
    if (*cart.scheduledAt > now)
        co_return true;
    // This changes the live cart only; the caller's snapshot still carries the old schedule.
    _cart.selectScheduledAt(std::nullopt);
    co_return false;
}

QCoro::Task<AfterSale::RecordedOrder> SaleRecorder::recordOpen(CartState cart, Taker taker)
{
    // Held from before the first read: no write of the cart may land between the order and the
    // emptied cart its transaction stores.
    CartController::SaleRecording recording = _cart.recordSale();
    const QString storedCartAfter = recording.storedCartAfter();
    AfterSale::RecordedOrder order = co_await _create(std::move(cart), std::move(taker), std::nullopt, false,
                                                      KeptSale{{}, false, storedCartAfter, {}, {}});
    // Reached only once the order is created; an exception from _create leaves the recording
    // without this call.
    recording.recorded();
    co_return order;
}

QCoro::Task<AfterSale::RecordedOrder> SaleRecorder::recordKeptPaid(CartState cart, Taker taker, PaymentOutcome outcome,
                                                                   bool receiptPrintingEnabled, KeptSale kept)
{
    co_return co_await _create(std::move(cart), std::move(taker), std::move(outcome), receiptPrintingEnabled,
                               std::move(kept));
}

QCoro::Task<AfterSale::RecordedOrder> SaleRecorder::_create(CartState cart, Taker taker,
                                                            std::optional<PaymentOutcome> payment,
                                                            bool receiptPrintingEnabled, KeptSale kept)
{
    const QString preparationMode = co_await _settings.preparationPrintMode();
    const bool marksDineIn = taker.marksDineInWithoutTable;
    OrderInput input;
    if (payment) {
        const QString receiptMode = co_await _settings.receiptPrintMode();
        input = SalesOrderInput::paidOrder(cart, preparationMode, taker.waiterId, marksDineIn, *payment, receiptMode,
                                           receiptPrintingEnabled);
    } else {
        input = SalesOrderInput::openOrder(cart, preparationMode, taker.waiterId, marksDineIn);
    }
    input.storedCartAfter = std::move(kept.storedCartAfter);
    // With an empty UUID, as recordOpen passes, the input keeps its own clientUuid and
    // earlierAttempt stays untouched.
    if (!kept.clientUuid.isEmpty()) {
        input.clientUuid = std::move(kept.clientUuid);
        input.earlierAttempt = kept.earlierAttempt;
    }
    input.takenAt = kept.takenAt;
    input.staffSessionId = kept.staffSessionId;
    const QString uuid = co_await _orders.createOrder(std::move(input));
    // The preparation mode was copied into the input, not moved, because it is returned here too.
    co_return AfterSale::RecordedOrder{uuid, preparationMode, cart.scheduledAt};
}
