#pragma once

#include "core/json.h"
#include "data/local/table_rows.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

// Ticket payloads assembled from what was read of one order and of the stored configuration. Every
// map is written in a fixed key order, so the same data always gives the same JSON text: the print
// outbox's duplicate checks compare those texts.

// One order as its tickets need it.
struct TicketOrderData
{
    Order order;
    std::vector<OrderItem> lines;           // in storage order
    std::optional<QString> tableName;       // none when no table or the row is missing
    std::optional<QString> waiterName;      // none when no waiter or the row is missing
    QHash<qint64, QString> optionNames;     // item option id -> name, for the lines' ids
};

// The stored configuration that tickets read.
struct TicketConfig
{
    Json terminalConfig = Json::object();   // `terminal_config`
    Json printerConfig = Json::object();    // local `printer_config`
    QString ticketNumberMode = QStringLiteral("server");
    bool useServerLayout = false;
};

// Creation time as local ISO-8601 text with milliseconds and no zone: 2025-03-14T19:05:00.000.
[[nodiscard]] QString ticketCreatedAt(const QDateTime &createdAt);

// The delivery method key when the order has one, else "dine_in" with a table, else "takeaway".
[[nodiscard]] QString orderModeKey(const Order &order);

// The integer ids of a line's option_ids_json; none when the text is not a JSON list.
[[nodiscard]] std::vector<qint64> lineOptionIds(const OrderItem &line);

// The names of the line's options (ids without an option skipped), then its trimmed comment.
[[nodiscard]] Json lineOptionNames(const OrderItem &line, const QHash<qint64, QString> &optionNames);

// Type "receipt"; `copyNumber` none for labels and previews.
[[nodiscard]] Json receiptPayload(const TicketOrderData &data, const TicketConfig &config,
                                  std::optional<qint64> copyNumber);
// Type "preparation".
[[nodiscard]] Json preparationPayload(const TicketOrderData &data, const TicketConfig &config,
                                      qint64 copyNumber);
// Type "label" from a receipt built without a copy number: `type` renamed in place and the order's
// lines repeated as a top-level `items`.
[[nodiscard]] Json labelPayloadFromReceipt(Json receipt);
// Type "day_report" or "session_report"; the report map is carried unchanged.
[[nodiscard]] Json reportPayload(const QString &type, const Json &terminalConfig, Json report);
// Type "test", its message in the ticket's language.
[[nodiscard]] Json testPayload(const TicketConfig &config);
