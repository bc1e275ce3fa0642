#pragma once

#include "data/local/tables.h"

#include <optional>
#include <vector>

// Reading rules of the imported printers.

inline constexpr qint64 kDefaultPrinterPort = 9100;
inline constexpr qint64 kDefaultPrinterDots = 384;

// The first printer, by ascending sort order (then id), whose usage is "receipt" and that is not a
// preparation station.
[[nodiscard]] std::optional<Printer> receiptPrinter(const std::vector<Printer> &printers);
// Preparation stations the terminal prints to itself: mode absent or "server", and a host that is
// not blank. Kept in the given order.
[[nodiscard]] std::vector<Printer> terminalStations(const std::vector<Printer> &printers);
// Whether a station takes a line of the given product (and its category, when known).
[[nodiscard]] bool stationTakesLine(const Printer &station, std::optional<qint64> itemId,
                                    std::optional<qint64> categoryId);
// Port and dots with their defaults; a value the server sent out of range counts as absent.
[[nodiscard]] qint64 printerPort(const Printer &printer);
[[nodiscard]] qint64 printerDots(const Printer &printer);
