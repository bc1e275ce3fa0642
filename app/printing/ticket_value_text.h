#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QString>

// Small text helpers for tickets drawn from payload values. They keep the Arabic raster and the HTML
// preview independent of the ESC/POS text renderer.

// The plain text of a payload value: a text unchanged, an integer in decimal, a decimal number in
// its shortest form with ".0" when whole, true/false, the empty text for null; lists and maps as
// their JSON text.
[[nodiscard]] QString ticketValueText(const Json &value);

// The trimmed text of a value; empty for null or a missing key.
[[nodiscard]] QString ticketTrimmedText(const Json &object, const char *key);

// An amount with two decimals (halves away from zero, on the exact binary value), digits grouped by
// three with blanks, a decimal comma and, when given, a blank and the currency. A value that is
// neither a number nor decimal text gives the empty text.
[[nodiscard]] QString ticketMoneyText(const Json &value, const QString &currency);

// An ISO-8601 date-time (local when it carries no zone) written as dd/MM/yyyy HH:mm in local time.
// Empty for a missing value; unreadable text comes back folded to printable ASCII.
[[nodiscard]] QString ticketDateText(const Json &value);
[[nodiscard]] QString ticketDateText(const QDateTime &localTime);
