#pragma once

#include "data/local/payment_outcome.h"
#include "till/after_sale.h"
#include "till/cart_state.h"

#include <QCoro/QCoroTask>

#include <QDateTime>

#include <optional>

class CartController;
class OrdersRepository;
class SettingsRepository;

// Records the cart as an order: what a sale records below the screens. The checkout hands an open
// order's snapshot and member here, and a paid sale with its payment to PaidSaleKeeper, which
// records it here; this builds the order's input from them and the print modes of the moment,
// records it, and empties the cart in the order's own transaction. A failure reaches the caller
// with the cart as it was, so the same sale can be tried again.
class SaleRecorder final
{
public:
    // Who takes the order: the waiter it is recorded for, and whether their rules mark an order
    // without a table as eaten in (OrderTakingRules::marksDineInWithoutTable).
    struct Taker
    {
        std::optional<qint64> waiterId;
        bool marksDineInWithoutTable = false;
    };

    SaleRecorder(OrdersRepository &orders, SettingsRepository &settings, CartController &cart)
        : _orders(orders), _settings(settings), _cart(cart)
    {
    }

    // Whether the cart's schedule, if it has one, still lies after the server's time; a schedule
    // already passed is taken out of the cart, and the order must not be recorded with it.
    [[nodiscard]] QCoro::Task<bool> scheduleStillAhead(CartState cart);

    // An order held open or sent to preparation, unpaid.
    [[nodiscard]] QCoro::Task<AfterSale::RecordedOrder> recordOpen(CartState cart, Taker taker);

    // One attempt at a sale paid at checkout with outcome, kept until it is recorded
    // (PaidSaleKeeper), which holds the cart's writes meanwhile: the order takes the sale's own
    // UUID, the moment and the session of its payment, and its transaction stores storedCartAfter;
    // an attempt after one whose answer was lost finds that order and writes nothing more. Its
    // receipt is printed in the stored receipt mode when receiptPrintingEnabled, else not at all.
    // The cart is left to the keeper.
    struct KeptSale
    {
        QString clientUuid;
        bool earlierAttempt = false;
        QString storedCartAfter;
        std::optional<QDateTime> takenAt;
        std::optional<qint64> staffSessionId;
    };
    [[nodiscard]] QCoro::Task<AfterSale::RecordedOrder> recordKeptPaid(CartState cart, Taker taker,
                                                                       PaymentOutcome outcome,
                                                                       bool receiptPrintingEnabled, KeptSale kept);

private:
    // Builds the order's input and records it: under kept.clientUuid when one is given, else a new one.
    [[nodiscard]] QCoro::Task<AfterSale::RecordedOrder> _create(CartState cart, Taker taker,
                                                                std::optional<PaymentOutcome> payment,
                                                                bool receiptPrintingEnabled, KeptSale kept);

    OrdersRepository &_orders;
    SettingsRepository &_settings;
    CartController &_cart;
};
