#include "ui/kit/money_text.h"

#include "core/money.h"

#include <QGuiApplication>

QString isolatedAmount(const QString &amount)
{
    if (QGuiApplication::layoutDirection() != Qt::RightToLeft)
        return amount;
    // Left-to-right marks on both sides: invisible, and the digits between them then read as
    // left-to-right text with the code, whatever surrounds them.
    return QChar(0x200E) + amount + QChar(0x200E);
}

QString moneyText(qint64 cents, const QString &currency)
{
    return isolatedAmount(Money::format(cents, currency));
}
