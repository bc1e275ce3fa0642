#pragma once

#include "data/local/table_rows.h"

#include <QString>
#include <QStringList>

// The status texts the order, session and business-day rows hold, and an order's payment status.
namespace RowStatus {

inline const QString kOpen = QStringLiteral("open");
inline const QString kClosed = QStringLiteral("closed");
inline const QString kPending = QStringLiteral("pending");
inline const QString kPaid = QStringLiteral("paid");
inline const QString kUnpaid = QStringLiteral("unpaid");
inline const QString kMerged = QStringLiteral("merged");
inline const QString kCancelled = QStringLiteral("cancelled");

// Cancelled and merged orders are left out of every count, total and open order: a merged order's
// lines and amount are already in the order it went into. Rows read here and SQL alike take it
// from these two.
inline const QStringList kLeftOutOfCounts = {kCancelled, kMerged};

// Whether an order of this status is counted: neither cancelled nor merged.
[[nodiscard]] inline bool counts(const QString &orderStatus)
{
    return !kLeftOutOfCounts.contains(orderStatus);
}

// The same as a condition on the orders table (OrdersTable or an alias of it).
template<typename Orders>
[[nodiscard]] auto counted(const Orders &orders)
{
    return orders.status.notIn(kLeftOutOfCounts);
}

// Paid: the payment status "paid". Any other text counts as unpaid in a total.
[[nodiscard]] inline bool isPaid(const Order &order)
{
    return order.paymentStatus == kPaid;
}

// Open, waiting to be settled: the payment status "unpaid", and counted. A payment status the back
// office sends outside these two is neither paid nor open: the till takes no money for an order
// whose state it cannot read, as it lists none under "unpaid".
[[nodiscard]] inline bool isOpen(const Order &order)
{
    return order.paymentStatus == kUnpaid && counts(order.status);
}

// The same two as conditions on the orders table (OrdersTable or an alias of it).
template<typename Orders>
[[nodiscard]] auto paidOrders(const Orders &orders)
{
    return orders.paymentStatus == kPaid;
}

template<typename Orders>
[[nodiscard]] auto openOrders(const Orders &orders)
{
    return (orders.paymentStatus == kUnpaid) && counted(orders);
}

} // namespace RowStatus
