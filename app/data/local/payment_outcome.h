#pragma once

#include <QString>

#include <optional>

enum class PaymentMethod { cash, card, mixed };

// "cash", "card" or "mixed": what is stored as an order's payment method and sent to the server.
[[nodiscard]] QString paymentMethodName(PaymentMethod method);

// What the payment screen returns when the customer paid.
struct PaymentOutcome
{
    PaymentMethod method = PaymentMethod::cash;
    qint64 cashCents = 0;
    qint64 cardCents = 0;
    std::optional<QString> paidCurrency;
    std::optional<double> paidAmount;
    std::optional<double> exchangeRate;

    bool operator==(const PaymentOutcome &) const = default;
};
