#include "core/currency_formatter.h"

#include <cmath>

CurrencyFormatter::CurrencyFormatter(const QString &localeName, const QString &symbol,
                                     int decimalDigits)
    : m_locale(localeName), m_decimalDigits(decimalDigits),
      m_zero(m_locale.toString(0.0, 'f', decimalDigits))
{
    // The locale's positive currency pattern, learnt once by formatting zero with a marker symbol.
    // Negative amounts use the same pattern with the locale's minus sign before the number: several
    // locales' own negative pattern wraps the amount in brackets, which staff read as a positive sum.
    const QChar marker(0xE000);
    const QString zero = m_locale.toString(0.0, 'f', 0);
    const QString probe = m_locale.toCurrencyString(0.0, QString(marker), 0);
    const qsizetype numberAt = probe.indexOf(zero);
    if (numberAt < 0 || !probe.contains(marker)) {
        m_afterNumber = symbol;
        return;
    }
    m_beforeNumber = probe.left(numberAt);
    m_afterNumber = probe.mid(numberAt + zero.size());
    m_beforeNumber.replace(marker, symbol);
    m_afterNumber.replace(marker, symbol);
}

QString CurrencyFormatter::format(double amount) const
{
    const QString number = m_locale.toString(std::fabs(amount), 'f', m_decimalDigits);
    // An amount that rounds to zero shows no sign.
    const bool negative = amount < 0 && number != m_zero;
    return m_beforeNumber + (negative ? m_locale.negativeSign() : QString()) + number
           + m_afterNumber;
}
