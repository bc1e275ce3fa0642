#pragma once

#include <QString>

// The status texts the order, session and business-day rows hold.
namespace RowStatus {

inline const QString kOpen = QStringLiteral("open");
inline const QString kClosed = QStringLiteral("closed");
inline const QString kPending = QStringLiteral("pending");
inline const QString kPaid = QStringLiteral("paid");
inline const QString kMerged = QStringLiteral("merged");
inline const QString kCancelled = QStringLiteral("cancelled");

} // namespace RowStatus
