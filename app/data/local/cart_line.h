#pragma once

#include <QList>
#include <QString>

#include <optional>

// One order line as the sales screen and the split dialog hand it to the orders repository.
struct CartLine
{
    std::optional<qint64> menuItemId;
    QString name;
    qint64 quantity = 1;
    std::optional<qint64> unitPriceCents;
    std::optional<qint64> menuId;
    QList<qint64> options;  // chosen option ids; repeats allowed
    std::optional<double> weight;
    std::optional<QString> unit;
    std::optional<QString> comment;

    // Unit price (absent counts as 0) times the quantity, or times the weight for a weighed line,
    // rounded half away from zero. Never fails: an amount that cannot be represented counts as 0.
    [[nodiscard]] qint64 lineTotalCents() const;

    bool operator==(const CartLine &) const = default;
};
