/*
 * Turns stored JSON into an editable form and the form back into the JSON that is saved. Reading
 * tries the sources field by field and takes the first usable value, so one bad entry does not
 * spoil the others. Writing trims texts, checks the port and derives the dots from the width. The
 * receipt and preparation modes and the three switches beside them are not handled here; the
 * form's user sets and saves them separately.
 */
#include "printer_settings_form.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A JSON number truncated to an integer within [low, high], else none.
std::optional<qint64> truncatedNumber(const Json &value, qint64 low, qint64 high)
{
    if (!value.is_number())
        return std::nullopt;
    if (value.is_number_integer()) {
        // An unsigned value above the limit becomes high + 1, which the range check refuses;
        // converting it directly could wrap to a negative number. It needs a high below the
        // largest qint64.
        const qint64 number = value.is_number_unsigned()
                                  ? (value.get<quint64>() > quint64(high) ? high + 1 : qint64(value.get<quint64>()))
                                  : value.get<qint64>();
        return number >= low && number <= high ? std::optional<qint64>(number) : std::nullopt;
    }
    // The fraction is cut before the range check: 80.9 gives 80, while 0.5 with a low of 1 becomes
    // 0 and is refused. Infinite and out-of-range values must be stopped before the cast, which is
    // undefined for them.
    const double number = std::trunc(value.get<double>());
    if (!std::isfinite(number) || number < double(low) || number > double(high))
        return std::nullopt;
    return qint64(number);
}

std::optional<QString> textOf(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    return fromStd(value.get<std::string>());
}

// Blank text counts as none, but text that passes is returned untrimmed.
std::optional<QString> nonBlankTextOf(const Json &value)
{
    std::optional<QString> text = textOf(value);
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

// The first of the values that is a text.
QString firstText(std::initializer_list<const Json *> values, const QString &fallback)
{
    // An empty string is a text too, so a host saved as empty stays empty and does not bring back
    // the effective printer's.
    for (const Json *value : values)
        if (std::optional<QString> text = textOf(*value))
            return *text;
    return fallback;
}

// The first of the values that is a number within range.
qint64 firstNumber(std::initializer_list<const Json *> values, qint64 low, qint64 high, qint64 fallback)
{
    // A number out of range is passed over like a missing one: a stored port of 70000 with an
    // effective 9200 gives 9200.
    for (const Json *value : values)
        if (std::optional<qint64> number = truncatedNumber(*value, low, high))
            return *number;
    return fallback;
}

// Small enough for a double to hold exactly and for high + 1 not to overflow.
constexpr qint64 kIdLimit = 0x7fffffffffffLL;

} // namespace

PrinterSettingsForm PrinterSettingsForm::fromStored(const Json &printerConfig, const Json &settings,
                                                    const Json &effective)
{
    const auto stored = [&](const char *key) -> const Json & { return jsonMember(printerConfig, key); };
    const auto server = [&](const char *key) -> const Json & { return jsonMember(settings, key); };
    const auto resolved = [&](const char *key) -> const Json & { return jsonMember(effective, key); };

    PrinterSettingsForm form;
    // A blank connection tells nothing: the effective printer's takes its place.
    form.connection = nonBlankTextOf(stored("connection"))
                          .value_or(nonBlankTextOf(resolved("connection")).value_or(u"usb"_s));
    form.host = firstText({&stored("host"), &resolved("host")}, QString());
    // A port or a width outside what a printer can have is unreadable and falls back.
    form.port = QString::number(firstNumber({&stored("port"), &resolved("port")}, 1, 65535, kDefaultPort));
    form.widthMm = firstNumber({&stored("width_mm"), &resolved("width_mm")}, 1, 1000, 80);
    form.device = firstText({&stored("device"), &server("printer_device")}, u"/dev/usb/lp0"_s);
    form.windowsPrinter = firstText({&stored("windows_printer"), &server("printer_windows_name")}, QString());
    form.bluetoothAddress =
        firstText({&stored("bluetooth_address"), &server("printer_bluetooth_address")}, QString());
    form.bluetoothName = firstText({&stored("bluetooth_name")}, QString());
    // The USB ids come from the stored entry alone and may be negative; an unreadable one stays
    // unset, and toPrinterConfig() then leaves its key out.
    form.usbDeviceId = truncatedNumber(stored("usb_device_id"), -kIdLimit, kIdLimit);
    form.usbVendorId = truncatedNumber(stored("usb_vendor_id"), -kIdLimit, kIdLimit);
    form.usbProductId = truncatedNumber(stored("usb_product_id"), -kIdLimit, kIdLimit);
    form.usbName = firstText({&stored("usb_name")}, QString());
    // Only a real boolean counts, so a text such as "true" is passed over for the server's value,
    // then for true.
    if (stored("open_drawer").is_boolean())
        form.openDrawer = stored("open_drawer").get<bool>();
    else if (server("printer_open_drawer").is_boolean())
        form.openDrawer = server("printer_open_drawer").get<bool>();
    else
        form.openDrawer = true;
    // Unlike the host, a blank header or footer gives way to the server's text, so one saved empty
    // shows the server's again at the next load.
    form.header = limited(nonBlankTextOf(stored("receipt_header"))
                              .value_or(textOf(server("receipt_header")).value_or(QString())));
    form.footer = limited(nonBlankTextOf(stored("receipt_footer"))
                              .value_or(textOf(server("receipt_footer")).value_or(QString())));
    form.printLanguage = nonBlankTextOf(stored("print_language")).value_or(u"fr"_s);
    form.arabicFontSize =
        firstNumber({&stored("arabic_font_size"), &server("receipt_arabic_font_size")}, 1, 1000, 36);
    return form;
}

int PrinterSettingsForm::portToSave() const
{
    const QString text = port.trimmed();
    bool digits = !text.isEmpty();
    // Only the digits 0 to 9 pass, since toULongLong() would also take a sign: " 9200 " gives
    // 9200, "+9200" gives 9100.
    for (const QChar c : text)
        digits = digits && c >= u'0' && c <= u'9';
    if (!digits)
        return kDefaultPort;
    bool ok = false;
    // A run of digits too long for the type clears ok and ends in the default as well.
    const qulonglong value = text.toULongLong(&ok);
    if (!ok || value < 1 || value > 65535)
        return kDefaultPort;
    return int(value);
}

int PrinterSettingsForm::dotsFor(qint64 widthMm)
{
    return widthMm == 80 ? 576 : 384;
}

QString PrinterSettingsForm::limited(const QString &text)
{
    // Counts UTF-16 units, so a character outside the basic plane uses two of the 500.
    return text.left(kMaxTextLength);
}

Json PrinterSettingsForm::toPrinterConfig() const
{
    Json config = Json::object();
    config["connection"] = toStd(connection);
    config["host"] = toStd(host.trimmed());
    config["port"] = portToSave();
    config["width_mm"] = widthMm;
    // Worked out from the width at each save; fromStored() does not read it back, so the two can't
    // drift apart in the form.
    config["dots"] = dotsFor(widthMm);
    config["device"] = toStd(device.trimmed());
    config["windows_printer"] = toStd(windowsPrinter.trimmed());
    config["bluetooth_address"] = toStd(bluetoothAddress.trimmed());
    config["bluetooth_name"] = toStd(bluetoothName);
    if (usbDeviceId)
        config["usb_device_id"] = *usbDeviceId;
    if (usbVendorId)
        config["usb_vendor_id"] = *usbVendorId;
    if (usbProductId)
        config["usb_product_id"] = *usbProductId;
    if (!usbName.isEmpty())
        config["usb_name"] = toStd(usbName);
    config["open_drawer"] = openDrawer;
    // Cut first, then trimmed: 600 characters that start with 10 spaces are saved as at most 490.
    config["receipt_header"] = toStd(limited(header).trimmed());
    config["receipt_footer"] = toStd(limited(footer).trimmed());
    config["print_language"] = toStd(printLanguage);
    config["arabic_font_size"] = arabicFontSize;
    return config;
}
