#pragma once

#include "data/local/table_rows.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <vector>

class AppStrings;

// The names and counts the list shows beside the orders, each from a watched query; empty until
// loaded (an order's item count then reads 0).
struct OrderListLookups
{
    QHash<qint64, QString> tableNames;
    QHash<qint64, QString> staffNames;
    QHash<QString, qint64> itemCounts;
};

// One group of the list: the orders of one place (a delivery method, a table, take-away) in the
// query's order, each named by its place in the orders that were grouped. The count and the total
// leave out the cancelled and merged orders the list may show: a merged order's lines and amount
// are already in the order it went into.
struct OrderGroup
{
    QString key;
    QDateTime latest;
    qint64 count = 0;
    qint64 totalCents = 0;
    std::vector<std::size_t> members;
};

// How the orders list reads: groups, labels and the lines of a card. No widget here.
class OrderGrouping final
{
public:
    static inline const QString takeawayKey = QStringLiteral("takeaway");

    // Neither cancelled nor merged: what a count or a total of orders takes in.
    [[nodiscard]] static bool counts(const Order &order);
    // "delivery:<method name or key>", "table:<id>" or "takeaway".
    [[nodiscard]] static QString groupKey(const Order &order);
    // Groups by key, each keeping the query's order, sorted by their latest order (newest group
    // first when newestFirst); groups with the same latest time keep their first appearance.
    [[nodiscard]] static std::vector<OrderGroup> group(const QList<Order> &orders, bool newestFirst);

    [[nodiscard]] static QString groupLabel(const QString &key, const OrderListLookups &lookups,
                                            const AppStrings &strings, bool directWaiter);
    [[nodiscard]] static QString placeLabel(const Order &order, const OrderListLookups &lookups,
                                            const AppStrings &strings, bool directWaiter);
    // Paid, merged or unpaid, as the card's small text says it.
    [[nodiscard]] static QString paymentState(const Order &order, const AppStrings &strings);
    // Time, item count and waiter, joined by " · ".
    [[nodiscard]] static QString detailLine(const Order &order, const OrderListLookups &lookups,
                                            const AppStrings &strings);
    // The delivery contact (name, phone, address), or empty.
    [[nodiscard]] static QString deliveryLine(const Order &order);
    // Local hours and minutes, "HH:mm".
    [[nodiscard]] static QString timeText(const QDateTime &at);
};
