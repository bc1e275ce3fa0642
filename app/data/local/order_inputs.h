#pragma once

#include "data/local/cart_line.h"
#include "data/local/delivery_details.h"
#include "data/local/payment_outcome.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// Everything `OrdersRepository::createOrder` records for a new order. The payment fields keep their
// defaults for an order held open or sent to preparation.
struct OrderInput
{
    std::vector<CartLine> items;
    DeliveryFields delivery;
    CustomerFields customer;
    std::optional<qint64> menuId;
    QString paymentStatus = QStringLiteral("unpaid");
    QString preparationPrintMode;
    std::optional<QDateTime> scheduledFor;
    std::optional<QString> serviceMode;
    std::optional<qint64> tableId;
    std::optional<qint64> waiterId;

    std::optional<QString> paymentMethod;
    qint64 cashCents = 0;
    qint64 cardCents = 0;
    std::optional<QString> paidCurrency;
    std::optional<double> paidAmount;
    std::optional<double> exchangeRate;
    std::optional<QString> receiptPrintMode;

    // The terminal's stored cart once this order is recorded ("active_cart"), when the order is a
    // sale of that cart: written in the order's own transaction, so no restart after the sale can
    // bring back the lines it sold.
    std::optional<QString> storedCartAfter;

    // The order's client UUID, when the caller fixed it (OrdersRepository::newClientUuid) so that
    // every attempt at the same sale records it under one key; else a new one.
    std::optional<QString> clientUuid;
    // An earlier attempt under clientUuid may have been committed (its answer was lost): an order
    // already recorded under it is left as it is and nothing more is written.
    bool earlierAttempt = false;

    // A sale kept since its payment is recorded as of that moment and in the session it was paid
    // in, whenever the database takes it; else now, in the waiter's open session.
    std::optional<QDateTime> takenAt;
    std::optional<qint64> staffSessionId;

    // The payment fields of a sale paid at checkout ("paid", method, parts, foreign currency).
    void applyPayment(const PaymentOutcome &outcome);
};

// The payment of an open order, as the settlement passes it to `OrdersRepository::payOrder`.
struct OrderPayment
{
    QString paymentMethod;
    qint64 cashCents = 0;
    qint64 cardCents = 0;
    std::optional<QString> paidCurrency;
    std::optional<double> paidAmount;
    std::optional<double> exchangeRate;
    QString receiptPrintMode;
    QString preparationPrintMode;

    [[nodiscard]] static OrderPayment from(const PaymentOutcome &outcome, QString receiptPrintMode,
                                           QString preparationPrintMode);
};
