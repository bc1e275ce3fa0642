#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <optional>

// The choices of the filters dialog, as it hands them back.
struct OrderFilters
{
    QString status = QStringLiteral("all");
    QString mode = QStringLiteral("all");
    QString payment = QStringLiteral("all");
    QString period = QStringLiteral("all");
    qint64 waiterId = 0; // 0: every waiter
    QString search;

    friend bool operator==(const OrderFilters &, const OrderFilters &) = default;

    // The choices a dialog opens with: a delivery method that left the configuration and a waiter
    // whose staff row is gone both read as "every".
    [[nodiscard]] static OrderFilters forDialog(OrderFilters given, const QList<qint64> &staffIds,
                                                const Json &deliveryMethods);
    // A delivery method's label in the language: its non-blank `names` entry, else `name`, else
    // `key`, else empty.
    [[nodiscard]] static QString methodName(const Json &method, const QString &languageCode);
};
