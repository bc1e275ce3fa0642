#pragma once

#include "core/json.h"
#include "data/local/tables.h"

#include <QString>
#include <QStringList>

#include <optional>

// How a ticket finds its printer: the receipt printer merged from the local printer configuration,
// the server's printer settings and the imported receipt printer, or the printer a payload names.

inline constexpr qint64 kDefaultWidthMm = 80;
inline constexpr auto kDefaultPrinterDevice = "/dev/usb/lp0";

// The first of the two values that is text with something other than blanks, trimmed.
[[nodiscard]] std::optional<QString> firstNonBlank(const Json &first, const Json &second);

// Whether the merge still needs the spooler's printer list (no spooler name is configured).
[[nodiscard]] bool effectivePrinterNeedsSpoolerList(const Json &local, const Json &server);

// The effective printer map (keys in their fixed order). `local` is the local printer configuration,
// `server` the `settings` map of the terminal configuration, `receipt` the imported receipt
// printer and `spoolerNames` the spooler's printers (only read when no spooler name is configured).
[[nodiscard]] Json effectivePrinterMap(const Json &local, const Json &server,
                                       const std::optional<Printer> &receipt,
                                       const QStringList &spoolerNames);

// The printer a payload names: a map whose `host` is non-blank text, resolved to `connection`,
// `host`, `port`, `dots`. None leaves the ticket to the effective printer.
[[nodiscard]] std::optional<Json> payloadPrinterTarget(const Json &payload);
