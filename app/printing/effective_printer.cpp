/*
 * Decides which printer a ticket goes to and with what settings, as a JSON map. Values from
 * loosely typed settings pass through small readers that answer none for anything unusable, so
 * each field falls through to its next source and finally to a default. effectivePrinterMap merges
 * the sources, and effectivePrinterNeedsSpoolerList tells beforehand whether it will want the
 * spooler's names. payloadPrinterTarget instead builds a shorter map from the ticket's own
 * payload.
 */
#include "printing/effective_printer.h"

#include "data/local/printer_rules.h"
#include "printing/escpos_printer.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// A number truncated to an integer; none for anything else, or when outside [min, max]: a value
// out of range is as unreadable as a text.
std::optional<qint64> wholeNumber(const Json &value, qint64 min, qint64 max)
{
    if (!value.is_number())
        return std::nullopt;
    const double number = value.get<double>();
    if (!std::isfinite(number))
        return std::nullopt;
    // Truncated before the range check: as a port, 65535.9 is accepted as 65535, while 0.9 becomes
    // 0 and is refused.
    const double truncated = std::trunc(number);
    if (truncated < double(min) || truncated > double(max))
        return std::nullopt;
    return qint64(truncated);
}

std::optional<qint64> port(const Json &value) { return wholeNumber(value, 1, 65535); }
std::optional<qint64> dots(const Json &value)
{
    return wholeNumber(value, EscPosPrinter::kMinDots, EscPosPrinter::kMaxDots);
}
std::optional<qint64> widthMm(const Json &value) { return wholeNumber(value, 1, 1000); }
// Zero is accepted here, unlike for ports and widths.
std::optional<qint64> usbId(const Json &value)
{
    return wholeNumber(value, 0, std::numeric_limits<qint32>::max());
}

std::optional<QString> nonBlank(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    const QString text = fromStd(value.get<std::string>()).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// A missing value is written as null, so the key is still in the map.
Json textOrNull(const std::optional<QString> &text) { return text ? Json(toStd(*text)) : Json(); }
Json numberOrNull(const std::optional<qint64> &number) { return number ? Json(*number) : Json(); }

} // namespace

std::optional<QString> firstNonBlank(const Json &first, const Json &second)
{
    if (auto text = nonBlank(first))
        return text;
    return nonBlank(second);
}

// Must test the same two fields as the merge below, or the merge could lack a list it needs or the
// list be fetched for nothing.
bool effectivePrinterNeedsSpoolerList(const Json &local, const Json &server)
{
    return !firstNonBlank(jsonMember(local, "windows_printer"), jsonMember(server, "printer_windows_name"));
}

Json effectivePrinterMap(const Json &local, const Json &server, const std::optional<Printer> &receipt,
                         const QStringList &spoolerNames)
{
    const auto &L = local;
    const auto &S = server;

    // Local first, then the server, then the imported printer. The port below takes the imported
    // printer before the server.
    std::optional<QString> host = firstNonBlank(jsonMember(L, "host"), jsonMember(S, "printer_host"));
    if (!host && receipt && receipt->host && !receipt->host->trimmed().isEmpty())
        host = receipt->host->trimmed();

    std::optional<qint64> printerPort = port(jsonMember(L, "port"));
    if (!printerPort && receipt && receipt->port && *receipt->port >= 1 && *receipt->port <= 65535)
        printerPort = *receipt->port;
    if (!printerPort)
        printerPort = port(jsonMember(S, "printer_port"));

    // Kept apart from the merged values, because the imported printer may replace the server's
    // paper size but not a local one.
    const std::optional<qint64> localWidth = widthMm(jsonMember(L, "width_mm"));
    const std::optional<qint64> localDots = dots(jsonMember(L, "dots"));
    std::optional<qint64> w = localWidth ? localWidth : widthMm(jsonMember(S, "printer_width_mm"));
    std::optional<qint64> d = localDots ? localDots : dots(jsonMember(S, "printer_dots"));
    // The imported printer knows its paper better than the server-wide settings do.
    if (receipt && !localWidth && !localDots && receipt->dots) {
        // An imported value outside the accepted dots is ignored, and the server's settings stand.
        if (const auto imported = dots(Json(*receipt->dots))) {
            d = imported;
            w = *imported < 500 ? 58 : 80;
        }
    }
    // A known width decides the dots, whatever dots were configured: 58 mm gives 384 and 80 mm
    // gives 576. Configured dots count only without a width, and then give the width: 384 dots
    // give 58 mm.
    const qint64 resolvedDots = w ? (*w < 70 ? 384 : 576) : d.value_or(576);
    const qint64 resolvedWidth = w ? *w : (resolvedDots < 500 ? 58 : kDefaultWidthMm);

    // With no connection configured, having a host means network and having none means USB.
    const QString connection = nonBlank(jsonMember(L, "connection"))
                                   .value_or(nonBlank(jsonMember(S, "printer_connection"))
                                                 .value_or(host ? u"network"_s : u"usb"_s));
    const QString device = nonBlank(jsonMember(L, "device"))
                               .value_or(nonBlank(jsonMember(S, "printer_device"))
                                             .value_or(QString::fromLatin1(kDefaultPrinterDevice)));

    QString windowsPrinter = firstNonBlank(jsonMember(L, "windows_printer"), jsonMember(S, "printer_windows_name"))
                                 .value_or(QString());
    // With no name configured, the spooler's first printer is taken; if the list is empty too, the
    // name stays empty.
    if (windowsPrinter.isEmpty() && !spoolerNames.isEmpty())
        windowsPrinter = spoolerNames.first();

    // Each id falls back on its own, so the vendor may come from the local settings and the
    // product from the server.
    const auto usb = [&](const char *key) {
        const auto value = usbId(jsonMember(L, key));
        return value ? value : usbId(jsonMember(S, key));
    };

    Json map = Json::object();
    map["connection"] = toStd(connection);
    map["host"] = textOrNull(host);
    map["port"] = printerPort.value_or(kDefaultPrinterPort);
    map["width_mm"] = resolvedWidth;
    map["dots"] = resolvedDots;
    map["device"] = toStd(device);
    map["windows_printer"] = toStd(windowsPrinter);
    map["bluetooth_address"] =
        textOrNull(firstNonBlank(jsonMember(L, "bluetooth_address"), jsonMember(S, "printer_bluetooth_address")));
    map["bluetooth_name"] =
        textOrNull(firstNonBlank(jsonMember(L, "bluetooth_name"), jsonMember(S, "printer_bluetooth_name")));
    map["usb_device_id"] = numberOrNull(usb("usb_device_id"));
    map["usb_vendor_id"] = numberOrNull(usb("usb_vendor_id"));
    map["usb_product_id"] = numberOrNull(usb("usb_product_id"));
    map["usb_name"] = textOrNull(firstNonBlank(jsonMember(L, "usb_name"), jsonMember(S, "usb_name")));
    return map;
}

// A payload without a usable host names no printer, whatever else it holds. With a host, an
// unreadable port or dots takes its default rather than rejecting the target.
std::optional<Json> payloadPrinterTarget(const Json &payload)
{
    const Json &printer = jsonMember(payload, "printer");
    const auto host = nonBlank(jsonMember(printer, "host"));
    if (!printer.is_object() || !host)
        return std::nullopt;
    Json target = Json::object();
    target["connection"] = toStd(nonBlank(jsonMember(printer, "connection")).value_or(u"network"_s));
    target["host"] = toStd(*host);
    target["port"] = port(jsonMember(printer, "port")).value_or(kDefaultPrinterPort);
    target["dots"] = dots(jsonMember(printer, "dots")).value_or(kDefaultPrinterDots);
    return target;
}
