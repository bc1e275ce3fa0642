#pragma once

#include <QLocale>
#include <QString>

// Formats amounts in units for one locale, currency symbol and number of decimals. The locale's
// currency pattern decides the separators, the grouping and where the symbol stands.
class CurrencyFormatter final
{
public:
    CurrencyFormatter(const QString &localeName, const QString &symbol, int decimalDigits);

    [[nodiscard]] QString format(double amount) const;

private:
    QLocale _locale;
    int _decimalDigits;
    QString _beforeNumber;
    QString _afterNumber;
    QString _zero;
};
