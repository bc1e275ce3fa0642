#pragma once

#include "data/local/order_inputs.h"
#include "data/local/tables.h"

#include "core/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The payloads of the operations the terminal queues for the back office. Keys are written in the
// order the server expects; a conditional key is left out rather than written as null.
namespace OutboxPayloads {

// ISO-8601 in UTC with milliseconds and "Z": 2026-03-14T12:00:00.000Z.
[[nodiscard]] QString isoUtc(const QDateTime &time);

struct OrderCreated
{
    QString clientUuid;
    QString localReference;
    std::optional<qint64> menuId;  // the resolved menu
    qint64 totalCents = 0;
    QDateTime occurredAt;
};

[[nodiscard]] Json orderCreated(const OrderInput &input, const OrderCreated &order);
[[nodiscard]] Json orderPaid(const QString &clientUuid, const OrderPayment &payment,
                             const QDateTime &occurredAt);
[[nodiscard]] Json orderSplit(const Order &source, const QString &targetClientUuid,
                              const QString &localReference, std::optional<qint64> tableId,
                              const QString &preparationPrintMode, const std::vector<CartLine> &lines,
                              const QDateTime &occurredAt);
[[nodiscard]] Json orderMerged(const QString &targetClientUuid, const QStringList &sourceClientUuids,
                               std::optional<qint64> tableId, const QDateTime &occurredAt);
[[nodiscard]] Json dayOpened(const QString &clientUuid, const QDateTime &occurredAt);
[[nodiscard]] Json sessionOpened(const QString &clientUuid, qint64 waiterId, const QDateTime &occurredAt);
// The closing of the signed-in member's own session.
[[nodiscard]] Json sessionClosed(const QString &clientUuid, qint64 waiterId, bool printReport,
                                 std::optional<double> countedCash, const std::optional<QString> &closeNote,
                                 const QDateTime &occurredAt);
// The closing of a session chosen by its id (the journal).
[[nodiscard]] Json sessionClosedById(const std::optional<QString> &clientUuid, qint64 sessionId,
                                     qint64 waiterId, bool printReport, const QDateTime &occurredAt);
[[nodiscard]] Json dayClosed(const QString &clientUuid, bool printReport, const QDateTime &occurredAt);

} // namespace OutboxPayloads
