#pragma once

#include "core/json.h"
#include "data/local/payment_outcome.h"

#include <QString>
#include <QStringList>

#include <optional>

// The arithmetic of the payment screen, without widgets: the amount to pay in the selected
// currency, the change, whether confirming is possible and the outcome. The two typed texts live
// here so switching the method or the currency keeps them.
class PaymentCalculator final
{
public:
    PaymentCalculator(qint64 totalCents, QString currency, Json currencies,
                      QStringList paymentCurrencies);

    [[nodiscard]] qint64 totalCents() const { return _totalCents; }
    [[nodiscard]] const QString &baseCurrency() const { return _baseCurrency; }

    [[nodiscard]] PaymentMethod method() const { return _method; }
    void setMethod(PaymentMethod method) { _method = method; }

    [[nodiscard]] const QString &currency() const { return _currency; }
    // Only an offered code is taken; anything else keeps the current selection. Both typed
    // amounts stay as they were typed, now read in the new currency.
    bool selectCurrency(const QString &code);

    QString receivedText;  // amount received, cash
    QString cashPartText;  // cash part, mixed

    // The picker's codes: the payment currencies without repeats, in order, with the base first
    // when it is not among them; a foreign code without a usable rate is left out, since paying
    // in it would be converted at 1:1.
    [[nodiscard]] QStringList offeredCurrencies() const;
    [[nodiscard]] bool showsCurrencyPicker() const { return _paymentCurrencies.size() > 1; }

    [[nodiscard]] std::optional<double> _rate(const QString &code) const;
    [[nodiscard]] int _decimals() const;
    [[nodiscard]] bool _isForeign() const { return _currency != _baseCurrency; }
    [[nodiscard]] double _rateBaseToSelected() const;
    [[nodiscard]] double _exchangeRate() const;
    [[nodiscard]] double _totalInSelected() const;
    [[nodiscard]] double _receivedValue() const { return parseAmount(receivedText); }
    [[nodiscard]] double _cashPartValue() const { return parseAmount(cashPartText); }
    // In cents of the selected currency.
    [[nodiscard]] qint64 _changeCents() const;
    [[nodiscard]] bool _canConfirm() const;
    [[nodiscard]] PaymentOutcome _confirm() const;

    // The amount the quick-amount chip puts in the received field: the total in the selected
    // currency with its decimals, rounded up to the minor unit when needed so it always covers
    // the total.
    [[nodiscard]] double quickAmount() const;
    [[nodiscard]] QString quickAmountText() const;
    // The chip's label: the amount it puts in, in the money formatter's default locale ("fr_MA")
    // whatever the language, so it reads as the number typed into the field.
    [[nodiscard]] QString quickAmountLabel() const;

    // An amount in cents of the selected currency; "ar_MA" for Arabic, else "fr_MA".
    [[nodiscard]] QString _local(qint64 cents, const QString &language) const;
    [[nodiscard]] QString _formattedTotal(const QString &language) const;

    // "," read as ".", empty or unreadable text as 0.
    [[nodiscard]] static double parseAmount(const QString &text);

private:
    [[nodiscard]] static bool usableRate(std::optional<double> rate);

    qint64 _totalCents;
    QString _baseCurrency;
    Json _currencies;
    QStringList _paymentCurrencies;
    PaymentMethod _method = PaymentMethod::cash;
    QString _currency;
};
