#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Readers of the back office's sync answers. The lenient ones give no value for anything they do
// not understand; the strict ones fail with InvalidDataError naming the key, so one malformed
// entry stops the write instead of storing a wrong value.
namespace ServerJson {

// The member's value, or null when the key is absent or `object` is not an object.
[[nodiscard]] const Json *member(const Json &object, const char *key);

// Any JSON number truncated towards zero; anything else (or out of range) gives none.
[[nodiscard]] std::optional<qint64> lenientInteger(const Json &object, const char *key);
// Any JSON number of currency units times 100, halves away from zero; anything else gives none.
[[nodiscard]] std::optional<qint64> lenientCents(const Json &object, const char *key);

// A JSON number truncated; absent or null gives none; any other type fails.
[[nodiscard]] std::optional<qint64> number(const Json &object, const char *key);
// A JSON integer; anything else (absent included) fails.
[[nodiscard]] qint64 requiredInteger(const Json &object, const char *key);
// A JSON number of currency units in cents; absent or null gives none; any other type fails.
[[nodiscard]] std::optional<qint64> cents(const Json &object, const char *key);
// A text; absent or null gives none; any other type fails.
[[nodiscard]] std::optional<QString> text(const Json &object, const char *key);
// A boolean; absent or null gives `fallback`; any other type fails.
[[nodiscard]] bool flag(const Json &object, const char *key, bool fallback);
// The value encoded as compact JSON text; `fallback` when absent or null.
[[nodiscard]] QString encoded(const Json &object, const char *key, const QString &fallback);

// An ISO-8601 time (with "Z", an offset, or none for local time) in UTC; none when it does not
// parse.
[[nodiscard]] std::optional<QDateTime> parseTime(const QString &text);
// The time's text in UTC, ISO-8601 with "Z".
[[nodiscard]] QString isoUtc(const QDateTime &time);

// The member's entries: none when absent or null; a member of another type fails.
[[nodiscard]] const Json *listMember(const Json &object, const char *key);

// Fails with a message naming the key.
[[noreturn]] void wrongType(const char *key, const char *expected);

} // namespace ServerJson
