#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>

#include <optional>

// The edits of the printer settings page, held in memory until saved: how they are read back from
// the stored `printer_config`, the server's settings and the effective printer, and the map that
// is written whole when they are saved.
struct PrinterSettingsForm
{
    static constexpr int kDefaultPort = 9100;
    static constexpr int kMaxTextLength = 500;

    bool receiptPrinting = true;
    bool previewBeforePrinting = false;
    bool serverLayout = false;
    QString receiptPrintMode = QStringLiteral("direct");
    QString preparationPrintMode = QStringLiteral("local");

    QString connection = QStringLiteral("usb");
    QString host;
    QString port;
    QString windowsPrinter;
    QString bluetoothAddress;
    QString bluetoothName;
    QString device;
    std::optional<qint64> usbDeviceId;
    std::optional<qint64> usbVendorId;
    std::optional<qint64> usbProductId;
    QString usbName;
    qint64 widthMm = 80;
    bool openDrawer = true;
    QString printLanguage = QStringLiteral("fr");
    qint64 arabicFontSize = 36;
    QString header;
    QString footer;

    // The printer keys from `printerConfig` (the stored entry), else `settings` (the terminal
    // configuration's settings map), else `effective` (the effective printer), else the defaults.
    [[nodiscard]] static PrinterSettingsForm fromStored(const Json &printerConfig, const Json &settings,
                                                        const Json &effective);

    // The port the save writes: the field read as a decimal number, 9100 when it is empty, not a
    // number or a number outside 1 to 65535 (no TCP port).
    [[nodiscard]] int portToSave() const;
    // `printer_config` as it is written: every key, in its fixed order.
    [[nodiscard]] Json toPrinterConfig() const;
    // The dots of a paper width: 576 for exactly 80 mm, 384 otherwise.
    [[nodiscard]] static int dotsFor(qint64 widthMm);
    // A header or footer cut to the 500 characters a field holds.
    [[nodiscard]] static QString limited(const QString &text);
};
