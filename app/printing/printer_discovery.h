#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class PrinterChannel;

// One printer found by a search: paired over Bluetooth, or answering on the raw printing port.
struct DiscoveredPrinter
{
    QString type; // "bluetooth" or "network"
    QString name;
    std::optional<QString> host;
    std::optional<int> port;
    std::optional<QString> address;
    QString source; // "paired" or "scan"

    [[nodiscard]] Json toJson() const;
    bool operator==(const DiscoveredPrinter &) const = default;
};

// The terminal's addresses, interface by interface, in text form. Throws when listing fails.
class NetworkInterfaceLister
{
public:
    virtual ~NetworkInterfaceLister() = default;
    [[nodiscard]] virtual QList<QStringList> addresses() const = 0;
    static const NetworkInterfaceLister &system();
};

// Finds receipt printers for the printer settings: the channel's paired Bluetooth printers and the
// hosts of the terminal's /24 networks that accept a connection on the raw printing port. Keeps no
// state and never fails.
class PrinterDiscovery final
{
public:
    struct Options
    {
        quint16 port = 9100;
        std::chrono::milliseconds probeTimeout{350};
        int batchSize = 32;
    };

    PrinterDiscovery(PrinterChannel &channel, const NetworkInterfaceLister &interfaces);
    PrinterDiscovery(PrinterChannel &channel, const NetworkInterfaceLister &interfaces, Options options);

    QCoro::Task<QList<DiscoveredPrinter>> discover() const;
    QCoro::Task<QList<DiscoveredPrinter>> bluetoothPrinters() const;

    // Every other host of each IPv4 /24 of the terminal, in interface order, each address once.
    [[nodiscard]] static QStringList candidates(const QList<QStringList> &interfaceAddresses);

private:
    QCoro::Task<QList<DiscoveredPrinter>> _bluetoothList() const;
    QCoro::Task<QList<DiscoveredPrinter>> _scanNetwork() const;

    PrinterChannel *_channel;
    const NetworkInterfaceLister *_interfaces;
    Options _options;
};
