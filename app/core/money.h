#pragma once

#include <QString>
#include <QtGlobal>

class CurrencyFormatter;

// The only conversions between integer cents and amounts shown or typed by staff.
class Money final
{
public:
    Money() = delete;

    // Cents as an amount text, e.g. "2,50\u00A0MAD " with the defaults: the locale's currency
    // pattern with the code and a blank as the symbol. Throws InvalidDataError when decimalDigits
    // lies outside 0..9.
    [[nodiscard]] static QString format(qint64 cents, const QString &currency = QStringLiteral("MAD"),
                                        int decimalDigits = 2,
                                        const QString &locale = QStringLiteral("fr_MA"));

    // Units to cents, halves away from zero. Throws InvalidDataError for a value that is not finite
    // or whose cents a double cannot hold exactly (beyond 2^53).
    [[nodiscard]] static qint64 toCents(double amount);

    // The formatter cached under "locale|currency|decimals", created at its first use and kept for
    // the life of the process. Thread-safe.
    [[nodiscard]] static const CurrencyFormatter &_formatter(const QString &currency,
                                                             const QString &locale,
                                                             int decimalDigits);

    static constexpr int kMaxDecimalDigits = 9;
};
