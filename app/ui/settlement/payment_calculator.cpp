/*
 * Turns the total, held in cents of the base currency, and the two typed texts into the figures a
 * payment needs. Configured rates convert the total into the selected currency, and typed amounts
 * are read and compared there; only the outcome's cash and card shares go back to base cents.
 * Nothing derived is stored: each call works from the current method, currency and texts, so
 * callers may change these in any order and ask again. A foreign code is selectable only while it
 * and the base both have a usable rate, which the later conversions rely on.
 */
#include "payment_calculator.h"

#include "core/errors.h"
#include "core/money.h"
#include "ui/kit/money_text.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Anything outside what the money formatter can show is an unreadable setting.
constexpr int kMaxDecimals = Money::kMaxDecimalDigits;

// The first entry with the code wins. The pointer leads into `currencies` itself, so it must not
// outlive that list.
const Json *entryFor(const Json &currencies, const QString &code)
{
    if (!currencies.is_array())
        return nullptr;
    const std::string wanted = toStd(code);
    for (const Json &entry : currencies) {
        const Json &entryCode = jsonMember(entry, "code");
        if (entryCode.is_string() && entryCode.get<std::string>() == wanted)
            return &entry;
    }
    return nullptr;
}

qint64 centsOrZero(double amount)
{
    try {
        return Money::toCents(amount);
    } catch (const InvalidDataError &) {
        // An amount past what cents can hold comes from a typed figure or a rate as far off, not
        // from a failure: the figure shows as zero and the typed text stays in its field.
        return 0;
    }
}

QString localeFor(const QString &language)
{
    return language == u"ar"_s ? u"ar_MA"_s : u"fr_MA"_s;
}

} // namespace

// `_currency` copies the member `_baseCurrency`, not the parameter, which has been moved from by
// then. This works because `_baseCurrency` is declared first in the class.
PaymentCalculator::PaymentCalculator(qint64 totalCents, QString currency, Json currencies,
                                     QStringList paymentCurrencies)
    : _totalCents(totalCents), _baseCurrency(std::move(currency)),
      _currencies(std::move(currencies)), _paymentCurrencies(std::move(paymentCurrencies)),
      _currency(_baseCurrency)
{
}

bool PaymentCalculator::selectCurrency(const QString &code)
{
    if (!offeredCurrencies().contains(code))
        return false;
    _currency = code;
    return true;
}

bool PaymentCalculator::usableRate(std::optional<double> rate)
{
    return rate && std::isfinite(*rate) && *rate > 0;
}

QStringList PaymentCalculator::offeredCurrencies() const
{
    QStringList codes;
    for (const QString &code : _paymentCurrencies) {
        if (!codes.contains(code))
            codes.append(code);
    }
    if (!codes.contains(_baseCurrency))
        codes.prepend(_baseCurrency);
    // A conversion needs both rates, so a base without a usable one leaves only the base on offer.
    // The base itself stays whatever its rate, as it needs no conversion.
    const bool baseRated = usableRate(_rate(_baseCurrency));
    codes.removeIf([&](const QString &code) {
        return code != _baseCurrency && !(baseRated && usableRate(_rate(code)));
    });
    return codes;
}

std::optional<double> PaymentCalculator::_rate(const QString &code) const
{
    const Json *entry = entryFor(_currencies, code);
    if (!entry)
        return std::nullopt;
    const Json &rate = jsonMember(*entry, "rate");
    if (!rate.is_number())
        return std::nullopt;
    return rate.get<double>();
}

int PaymentCalculator::_decimals() const
{
    const Json *entry = entryFor(_currencies, _currency);
    if (!entry)
        return 2;
    const Json &decimals = jsonMember(*entry, "decimals");
    if (!decimals.is_number())
        return 2;
    // A fraction is cut off, so 2.9 gives 2; a negative or too large count falls back to 2.
    const double value = std::trunc(decimals.get<double>());
    if (!std::isfinite(value) || value < 0 || value > kMaxDecimals)
        return 2;
    return int(value);
}

// Units of the selected currency for one base unit. With rates of 1 for the base and 10 for the
// selected currency this is 0.1, so a total of 100.00 becomes 10.00.
double PaymentCalculator::_rateBaseToSelected() const
{
    const auto base = _rate(_baseCurrency);
    const auto selected = _rate(_currency);
    if (!base || !selected || *selected == 0.0)
        return 1.0;
    const double ratio = *base / *selected;
    return std::isfinite(ratio) ? ratio : 1.0;
}

// The inverse of _rateBaseToSelected: base units for one selected unit, 10 with the same rates.
// This direction is the one recorded in the outcome.
double PaymentCalculator::_exchangeRate() const
{
    const auto base = _rate(_baseCurrency);
    const auto selected = _rate(_currency);
    if (!base || !selected || *base == 0.0)
        return 1.0;
    const double ratio = *selected / *base;
    return std::isfinite(ratio) ? ratio : 1.0;
}

double PaymentCalculator::_totalInSelected() const
{
    return double(_totalCents) / 100.0 * _rateBaseToSelected();
}

double PaymentCalculator::parseAmount(const QString &text)
{
    QString normalized = text.trimmed();
    normalized.replace(u',', u'.');
    if (normalized.isEmpty())
        return 0;
    bool ok = false;
    // After the replacement "12,5" reads as 12.5, while "1.234,5" holds two points and counts as
    // unreadable.
    const double value = normalized.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    return value;
}

qint64 PaymentCalculator::_changeCents() const
{
    const double received = _receivedValue();
    if (_method != PaymentMethod::cash || received <= 0)
        return 0;
    return centsOrZero(std::max(0.0, received - _totalInSelected()));
}

bool PaymentCalculator::_canConfirm() const
{
    switch (_method) {
    case PaymentMethod::cash: {
        // An empty field reads as 0 and stands for the exact amount. The 0.0001 absorbs
        // floating-point noise left by the conversion, which could otherwise refuse a sum that
        // matches the total.
        const double received = _receivedValue();
        return received <= 0 || received + 0.0001 >= _totalInSelected();
    }
    case PaymentMethod::card:
        return true;
    case PaymentMethod::mixed: {
        // Both shares must be above zero, so a cash part equal to the total is refused here.
        const double part = _cashPartValue();
        return part > 0 && part < _totalInSelected();
    }
    }
    return false;
}

PaymentOutcome PaymentCalculator::_confirm() const
{
    PaymentOutcome outcome;
    outcome.method = _method;
    switch (_method) {
    case PaymentMethod::cash:
        outcome.cashCents = _totalCents;
        break;
    case PaymentMethod::card:
        outcome.cardCents = _totalCents;
        break;
    case PaymentMethod::mixed: {
        // The cash part was typed in the selected currency and is brought back to the base before
        // it becomes cents. The card takes the remainder, so the two shares add up to the total
        // without a rounding gap: at 0.1 selected per base unit, a cash part of 4 on a total of
        // 10000 cents gives 4000 cash and 6000 card.
        const double inBase = std::clamp(_cashPartValue() / _rateBaseToSelected(), 0.0,
                                         std::max(0.0, double(_totalCents) / 100.0));
        outcome.cashCents = std::clamp(centsOrZero(inBase), qint64(0), std::max(qint64(0), _totalCents));
        outcome.cardCents = _totalCents - outcome.cashCents;
        break;
    }
    }
    if (_isForeign()) {
        outcome.paidCurrency = _currency;
        const double received = _receivedValue();
        // For cash this is the sum handed over, change included; without a typed sum, and for the
        // other methods, it is the converted total.
        outcome.paidAmount = _method == PaymentMethod::cash && received > 0 ? received : _totalInSelected();
        outcome.exchangeRate = _exchangeRate();
    }
    return outcome;
}

double PaymentCalculator::quickAmount() const
{
    // With two decimals a total of 3.333 scales to 333.3 and rounds to 333; 3.33 falls short, so
    // the result is 3.34. The tolerance equals the one in _canConfirm, so a shortfall that is let
    // through here is accepted there too.
    const double total = _totalInSelected();
    const double unit = std::pow(10.0, _decimals());
    const double scaled = total * unit;
    double rounded = std::round(scaled);
    // Rounded to the nearest minor unit the chip could fall short of the total and leave the
    // cashier unable to confirm; then it goes up one unit instead.
    if (rounded / unit + 0.0001 < total)
        rounded = std::ceil(scaled);
    return rounded / unit;
}

QString PaymentCalculator::quickAmountText() const
{
    return QString::number(quickAmount(), 'f', _decimals());
}

QString PaymentCalculator::quickAmountLabel() const
{
    return isolatedAmount(Money::format(centsOrZero(quickAmount()), _currency, _decimals()));
}

QString PaymentCalculator::_local(qint64 cents, const QString &language) const
{
    return isolatedAmount(Money::format(cents, _currency, _decimals(), localeFor(language)));
}

QString PaymentCalculator::_formattedTotal(const QString &language) const
{
    return isolatedAmount(Money::format(_totalCents, _baseCurrency, _decimals(), localeFor(language)));
}
