/*
 * Copies a payment's outcome into the two forms in which an order takes it: onto the input of a
 * new order, or into a separate payment for an order already open. Both copy the same six values,
 * so a value added to one belongs in the other.
 */
#include "order_inputs.h"

void OrderInput::applyPayment(const PaymentOutcome &outcome)
{
    // Replaces the default "unpaid"; the print modes of the input are left as they were.
    paymentStatus = QStringLiteral("paid");
    paymentMethod = paymentMethodName(outcome.method);
    cashCents = outcome.cashCents;
    cardCents = outcome.cardCents;
    paidCurrency = outcome.paidCurrency;
    paidAmount = outcome.paidAmount;
    exchangeRate = outcome.exchangeRate;
}

OrderPayment OrderPayment::from(const PaymentOutcome &outcome, QString receiptPrintMode,
                                QString preparationPrintMode)
{
    OrderPayment payment;
    payment.paymentMethod = paymentMethodName(outcome.method);
    payment.cashCents = outcome.cashCents;
    payment.cardCents = outcome.cardCents;
    payment.paidCurrency = outcome.paidCurrency;
    payment.paidAmount = outcome.paidAmount;
    payment.exchangeRate = outcome.exchangeRate;
    payment.receiptPrintMode = std::move(receiptPrintMode);
    payment.preparationPrintMode = std::move(preparationPrintMode);
    return payment;
}
