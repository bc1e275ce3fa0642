#include "core/currency_formatter.h"

#include <cmath>

CurrencyFormatter::CurrencyFormatter(const QString &localeName, const QString &symbol,
                                     int decimalDigits)
    : _locale(localeName), _decimalDigits(decimalDigits),
      _zero(_locale.toString(0.0, 'f', decimalDigits))
{
    // The locale's positive currency pattern, learnt once by formatting zero with a marker symbol.
    // Negative amounts use the same pattern with the locale's minus sign before the number: several
    // locales' own negative pattern wraps the amount in brackets, which staff read as a positive sum.
    const QChar marker(0xE000);
    const QString zero = _locale.toString(0.0, 'f', 0);
    const QString probe = _locale.toCurrencyString(0.0, QString(marker), 0);
    const qsizetype numberAt = probe.indexOf(zero);
    if (numberAt < 0 || !probe.contains(marker)) {
        _afterNumber = symbol;
        return;
    }
    _beforeNumber = probe.left(numberAt);
    _afterNumber = probe.mid(numberAt + zero.size());
    _beforeNumber.replace(marker, symbol);
    _afterNumber.replace(marker, symbol);
}

QString CurrencyFormatter::format(double amount) const
{
    const QString number = _locale.toString(std::fabs(amount), 'f', _decimalDigits);
    // An amount that rounds to zero shows no sign.
    const bool negative = amount < 0 && number != _zero;
    return _beforeNumber + (negative ? _locale.negativeSign() : QString()) + number
           + _afterNumber;
}
