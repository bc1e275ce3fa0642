#pragma once

#include <QString>

// An amount set apart from the text around it, for the screens: inside a right-to-left sentence
// the bidirectional algorithm would otherwise read the digits as Arabic numbers and the currency
// code as a separate Latin word, and show "MAD 585,00" in one place and "585,00 MAD" in another.
// Left to right nothing is added.
[[nodiscard]] QString isolatedAmount(const QString &amount);

// Money::format's amount, set apart as above.
[[nodiscard]] QString moneyText(qint64 cents, const QString &currency = QStringLiteral("MAD"));
