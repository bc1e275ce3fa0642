#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>

#include <optional>

// Why the receipt printer may be out of reach: its connection and address, the terminal's own
// address and whether both sit on the same network (compared on their first three IPv4 parts; a
// printer on a loopback address is on the terminal itself).
struct PrinterDiagnostic
{
    QString connection;
    std::optional<QString> host;
    std::optional<QString> printerIp;
    std::optional<QString> localIp;
    std::optional<bool> sameSubnet;

    // From the effective printer map and the terminal's non-loopback addresses, in listing order.
    [[nodiscard]] static PrinterDiagnostic from(const Json &printer, const QStringList &localAddresses);
};

// The first three dot-separated parts of two addresses are equal (an address with fewer parts is
// compared whole).
[[nodiscard]] bool sameSubnet(const QString &a, const QString &b);
