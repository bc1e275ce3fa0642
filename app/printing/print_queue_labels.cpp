/*
 * Turns print jobs, server counts and the printer map into the texts, tones and icons of the print
 * queue. Status and type words are matched exactly and fall back to a neutral choice when unknown.
 * Stored payloads are parsed again on each call, and one that does not read gives an empty text
 * instead of an error. The functions share no state, so they can be called in any order.
 */
#include "print_queue_labels.h"

#include "core/outside_json.h"
#include "printing/ticket_value_text.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Gives nothing for valid JSON that is not an object, such as a list or a number, so callers need
// only one test before looking up keys.
std::optional<Json> parseObject(const QString &payloadJson)
{
    Json parsed = parseOutsideJson(payloadJson);
    if (!parsed.is_object())
        return std::nullopt;
    return parsed;
}

QString textOf(const Json &object, const char *key)
{
    return object.is_object() ? ticketTrimmedText(object, key) : QString();
}

} // namespace

QString printQueueStatusLabel(const QString &status, const AppStrings &strings)
{
    if (status == u"printing" || status == u"processing")
        return strings.printQueuePrinting();
    if (status == u"failed")
        return strings.printQueueFailed();
    if (status == u"done" || status == u"printed")
        return strings.printQueueDone();
    return strings.printQueuePending();
}

// Knows only the words the outbox stores. The server's "printed" and "processing" would come out
// as Waiting here, so server jobs must go through printQueueServerTone.
PrintQueueTone printQueueLocalTone(const QString &status)
{
    if (status == u"failed")
        return PrintQueueTone::Error;
    if (status == u"printing")
        return PrintQueueTone::Primary;
    if (status == u"done")
        return PrintQueueTone::Done;
    return PrintQueueTone::Waiting;
}

PrintQueueTone printQueueServerTone(const QString &status)
{
    if (status == u"failed")
        return PrintQueueTone::Error;
    if (status == u"printed")
        return PrintQueueTone::Done;
    if (status == u"processing")
        return PrintQueueTone::Primary;
    return PrintQueueTone::Waiting;
}

QString printQueueTypeLabel(const QString &type, const AppStrings &strings)
{
    if (type == u"receipt")
        return strings.receiptTicket();
    if (type == u"preparation")
        return strings.preparationTicket();
    if (type == u"session_report")
        return strings.printSession();
    if (type == u"day_report")
        return strings.printDay();
    return type;
}

// Receipt is also the icon of an unknown type, although printQueueTypeLabel shows that type's raw
// name.
PrintQueueTypeIcon printQueueTypeIcon(const QString &type)
{
    if (type == u"preparation")
        return PrintQueueTypeIcon::Kitchen;
    if (type == u"session_report" || type == u"day_report")
        return PrintQueueTypeIcon::Summary;
    return PrintQueueTypeIcon::Receipt;
}

QString printQueueFormatDate(const QDateTime &time)
{
    return time.toLocalTime().toString(u"dd/MM HH:mm"_s);
}

std::optional<QDateTime> printQueueParseServerDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    // The second format is tried only when the first one fails; text that neither reads gives
    // nothing, not an invalid date.
    if (!parsed.isValid())
        parsed = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

QString printQueueReference(const QString &payloadJson)
{
    const auto payload = parseObject(payloadJson);
    // The payload is const, and looking up a missing key with [] on a const JSON object is
    // undefined, so contains has to come first.
    if (!payload || !payload->contains("order") || !(*payload)["order"].is_object())
        return {};
    return textOf((*payload)["order"], "reference");
}

QString printQueueCopyLabel(const QString &type, const QString &payloadJson)
{
    if (type != u"preparation")
        return {};
    const auto payload = parseObject(payloadJson);
    if (!payload || !payload->contains("order") || !(*payload)["order"].is_object())
        return {};
    const Json &order = (*payload)["order"];
    if (!order.contains("copy_number") || !order["copy_number"].is_number())
        return {};
    const double number = order["copy_number"].get<double>();
    // The bound keeps the cast to qint64 defined. A number such as 2.9 is shown as 2, while
    // infinite or huge values give no label.
    if (!std::isfinite(number) || std::fabs(number) > 1e15)
        return {};
    return u" · Impression n°"_s + QString::number(qint64(std::trunc(number)));
}

// Picks the most telling name the map holds for its connection. Network and Bluetooth always
// return from their own branch; USB without a usb_name, and any unknown connection, go on to the
// generic keys and at last to the connection word itself.
QString printQueueTargetLabel(const Json &printer, const AppStrings &strings)
{
    QString connection = textOf(printer, "connection");
    if (connection.isEmpty())
        connection = u"usb"_s;
    if (connection == u"usb") {
        const QString name = textOf(printer, "usb_name");
        if (!name.isEmpty())
            return name;
    } else if (connection == u"network") {
        const QString host = textOf(printer, "host");
        if (host.isEmpty())
            return strings.printerNoHost();
        // A host "kitchen" without a port is shown as "kitchen:9100".
        QString port = textOf(printer, "port");
        if (port.isEmpty())
            port = u"9100"_s;
        return host + u':' + port;
    } else if (connection == u"bluetooth") {
        const QString address = textOf(printer, "bluetooth_address");
        return address.isEmpty() ? u"Bluetooth"_s : address;
    }
    // The order is the priority: windows_printer wins over device when both are filled.
    for (const char *key : {"windows_printer", "device"}) {
        const QString value = textOf(printer, key);
        if (!value.isEmpty())
            return value;
    }
    return connection;
}

QString printQueueReceiptLine(const QString &receiptPrintMode, bool receiptsEnabled,
                              const Json &printer, const AppStrings &strings)
{
    return strings.printQueueMode() + u" : "_s
        + (receiptPrintMode == u"agent" ? strings.printQueueModeAgent() : strings.printQueueModeDirect())
        + u" · "_s + strings.printQueueReceipts() + u" : "_s
        + (receiptsEnabled ? strings.printQueueReceiptsOn() : strings.printQueueReceiptsOff())
        + u" · "_s + printQueueTargetLabel(printer, strings);
}

QString printQueueCounterText(const QString &label, qint64 count)
{
    return label + u" : "_s + QString::number(count);
}

// Whole numbers keep their full precision, and only fractional ones pass through double: 3.9 gives
// 3, while a non-finite value or one beyond 1e15 in size gives 0.
qint64 printQueueServerCount(const Json &counts, const char *key)
{
    if (!counts.is_object() || !counts.contains(key) || !counts[key].is_number())
        return 0;
    // Unsigned numbers also count as integers, so they are told apart here. One above the qint64
    // maximum is held at that maximum, where a direct conversion would not keep its value.
    if (counts[key].is_number_integer())
        return counts[key].is_number_unsigned()
            ? qint64(std::min<std::uint64_t>(counts[key].get<std::uint64_t>(),
                                             std::uint64_t(std::numeric_limits<qint64>::max())))
            : counts[key].get<qint64>();
    const double value = counts[key].get<double>();
    if (!std::isfinite(value) || std::fabs(value) > 1e15)
        return 0;
    return qint64(std::trunc(value));
}
