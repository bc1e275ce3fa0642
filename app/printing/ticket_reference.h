#pragma once

#include <QString>

#include <optional>

// The order reference printed on tickets and shown in lists, order details and table cards.

// "CMD-" and the server number padded with zeros to four digits when the number is above 0
// (longer numbers are written in full); the empty text otherwise.
[[nodiscard]] QString ticketServerReference(std::optional<qint64> serverNumber);

// Mode "local": the trimmed local number when not empty, else the server form. Any other mode: the
// server form when not empty, else the trimmed local number. May be empty.
[[nodiscard]] QString ticketReference(const QString &mode, std::optional<qint64> serverNumber,
                                      const std::optional<QString> &localNumber = std::nullopt);

// Both numbers when they differ: "T1A2B-17 · CMD-0042"; otherwise whichever is not empty.
[[nodiscard]] QString ticketReferencePair(const std::optional<QString> &localNumber,
                                          std::optional<qint64> serverNumber);
