#pragma once

#include <QString>
#include <QStringList>

// The status texts the order, session and business-day rows hold.
namespace RowStatus {

inline const QString kOpen = QStringLiteral("open");
inline const QString kClosed = QStringLiteral("closed");
inline const QString kPending = QStringLiteral("pending");
inline const QString kPaid = QStringLiteral("paid");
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

} // namespace RowStatus
