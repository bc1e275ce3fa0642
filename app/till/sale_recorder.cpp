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
    if (*cart.scheduledAt > now)
        co_return true;
    _cart.selectScheduledAt(std::nullopt);
    co_return false;
}

QCoro::Task<AfterSale::RecordedOrder> SaleRecorder::recordPaid(CartState cart, Taker taker, PaymentOutcome outcome,
                                                               bool receiptPrintingEnabled)
{
    co_return co_await _record(std::move(cart), std::move(taker), std::move(outcome), receiptPrintingEnabled);
}

QCoro::Task<AfterSale::RecordedOrder> SaleRecorder::recordOpen(CartState cart, Taker taker)
{
    co_return co_await _record(std::move(cart), std::move(taker), std::nullopt, false);
}

QCoro::Task<OrderInput> SaleRecorder::_input(CartState cart, Taker taker, std::optional<PaymentOutcome> payment,
                                              bool receiptPrintingEnabled, QString preparationMode)
{
    const bool marksDineIn = taker.rules.marksDineInWithoutTable();
    if (!payment)
        co_return SalesOrderInput::openOrder(cart, preparationMode, taker.waiterId, marksDineIn);
    const QString receiptMode = co_await _settings.receiptPrintMode();
    co_return SalesOrderInput::paidOrder(cart, preparationMode, taker.waiterId, marksDineIn, *payment, receiptMode,
                                         receiptPrintingEnabled);
}

QCoro::Task<AfterSale::RecordedOrder> SaleRecorder::_record(CartState cart, Taker taker,
                                                            std::optional<PaymentOutcome> payment,
                                                            bool receiptPrintingEnabled)
{
    // Held from before the first read: no write of the cart may land between the order and the
    // emptied cart its transaction stores.
    CartController::SaleRecording recording = _cart.recordSale();
    const QString preparationMode = co_await _settings.preparationPrintMode();
    OrderInput input = co_await _input(cart, std::move(taker), std::move(payment), receiptPrintingEnabled,
                                       preparationMode);
    input.storedCartAfter = recording.storedCartAfter();
    const QString uuid = co_await _orders.createOrder(std::move(input));
    recording.recorded();
    co_return AfterSale::RecordedOrder{uuid, preparationMode, cart.scheduledAt};
}

QCoro::Task<AfterSale::RecordedOrder> SaleRecorder::recordKeptPaid(CartState cart, Taker taker, PaymentOutcome outcome,
                                                                   bool receiptPrintingEnabled, KeptSale kept)
{
    const QString preparationMode = co_await _settings.preparationPrintMode();
    OrderInput input = co_await _input(cart, std::move(taker), std::move(outcome), receiptPrintingEnabled,
                                       preparationMode);
    input.storedCartAfter = kept.storedCartAfter;
    input.clientUuid = kept.clientUuid;
    input.earlierAttempt = kept.earlierAttempt;
    const QString uuid = co_await _orders.createOrder(std::move(input));
    co_return AfterSale::RecordedOrder{uuid, preparationMode, cart.scheduledAt};
}
