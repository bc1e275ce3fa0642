/*
 * Turns a payment method into its fixed text, with cash as the result after the switch.
 */
#include "payment_outcome.h"

QString paymentMethodName(PaymentMethod method)
{
    switch (method) {
    case PaymentMethod::card:
        return QStringLiteral("card");
    case PaymentMethod::mixed:
        return QStringLiteral("mixed");
    case PaymentMethod::cash:
        break;
    }
    return QStringLiteral("cash");
}
