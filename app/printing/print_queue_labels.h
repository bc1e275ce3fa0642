#pragma once

#include "core/json.h"
#include "i18n/app_strings.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Texts of the print queue dialog, kept free of widgets; its colours are the UI's.

// What a job's status says to the eye; the dialog picks the colour.
enum class PrintQueueTone { Error, Primary, Done, Waiting };
enum class PrintQueueTypeIcon { Receipt, Kitchen, Summary };

// "printing"/"processing", "failed", "done"/"printed", anything else (absent included) as pending.
[[nodiscard]] QString printQueueStatusLabel(const QString &status, const AppStrings &strings);
[[nodiscard]] PrintQueueTone printQueueLocalTone(const QString &status);
[[nodiscard]] PrintQueueTone printQueueServerTone(const QString &status);

// The translated name of a ticket type; an unknown type is shown as it is.
[[nodiscard]] QString printQueueTypeLabel(const QString &type, const AppStrings &strings);
[[nodiscard]] PrintQueueTypeIcon printQueueTypeIcon(const QString &type);

// dd/MM HH:mm in the terminal's local time zone.
[[nodiscard]] QString printQueueFormatDate(const QDateTime &time);
// A server time as ISO-8601 (local time when it carries no offset); nothing when it does not read.
[[nodiscard]] std::optional<QDateTime> printQueueParseServerDate(const QString &text);

// The trimmed order reference of a stored payload, empty when there is none or it does not read.
[[nodiscard]] QString printQueueReference(const QString &payloadJson);
// " · Impression n°N" for a preparation ticket whose order carries a numeric copy number.
[[nodiscard]] QString printQueueCopyLabel(const QString &type, const QString &payloadJson);

// Where receipts go, from the effective printer map.
[[nodiscard]] QString printQueueTargetLabel(const Json &printer, const AppStrings &strings);
// The receipt line at the top of the dialog.
[[nodiscard]] QString printQueueReceiptLine(const QString &receiptPrintMode, bool receiptsEnabled,
                                            const Json &printer, const AppStrings &strings);
// "label : number".
[[nodiscard]] QString printQueueCounterText(const QString &label, qint64 count);
// A server count cut to an integer; 0 when absent or not a number.
[[nodiscard]] qint64 printQueueServerCount(const Json &counts, const char *key);
