/*
 * Finds printers by asking the platform channel for paired Bluetooth devices and by probing the
 * neighbours of the terminal's IPv4 addresses over TCP. discover() does both in turn, Bluetooth
 * first, and a failure on one side is logged without losing the results of the other.
 * bluetoothPrinters() asks for permission before listing and does not scan the network.
 */
#include "printing/printer_discovery.h"

#include "core/errors.h"
#include "printing/escpos_text.h"
#include "printing/printer_channel.h"
#include "printing/tcp_printer_link.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkInterface>
#include <QSet>

#include <exception>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcPrinterDiscovery, "zanto.printing.discovery")

namespace {
class SystemInterfaces final : public NetworkInterfaceLister
{
public:
    QList<QStringList> addresses() const override
    {
        QList<QStringList> result;
        for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
            QStringList texts;
            // Loopback and IPv6 addresses are listed here too; candidates() filters them.
            for (const QNetworkAddressEntry &entry : interface.addressEntries())
                texts.append(entry.ip().toString());
            result.append(texts);
        }
        return result;
    }
};
} // namespace

Json DiscoveredPrinter::toJson() const
{
    Json json = Json::object();
    json["type"] = toStd(type);
    json["name"] = toStd(name);
    // Optional keys are left out when unset: a scanned printer carries host and port, a paired one
    // carries address.
    if (host)
        json["host"] = toStd(*host);
    if (port)
        json["port"] = *port;
    if (address)
        json["address"] = toStd(*address);
    json["source"] = toStd(source);
    return json;
}

const NetworkInterfaceLister &NetworkInterfaceLister::system()
{
    static const SystemInterfaces interfaces;
    return interfaces;
}

PrinterDiscovery::PrinterDiscovery(PrinterChannel &channel, const NetworkInterfaceLister &interfaces)
    : PrinterDiscovery(channel, interfaces, Options{})
{
}

// The channel and the interface lister are kept as pointers and not owned, so both must outlive
// this object.
PrinterDiscovery::PrinterDiscovery(PrinterChannel &channel, const NetworkInterfaceLister &interfaces,
                                   Options options)
    : _channel(&channel), _interfaces(&interfaces), _options(options)
{
    // A batch size of 0 would keep the loop in _scanNetwork from ever advancing.
    if (_options.batchSize < 1)
        _options.batchSize = 1;
}

QStringList PrinterDiscovery::candidates(const QList<QStringList> &interfaceAddresses)
{
    QStringList ordered;
    QSet<QString> seen;
    for (const QStringList &addresses : interfaceAddresses) {
        for (const QString &address : addresses) {
            const QStringList parts = address.split(QLatin1Char('.'));
            // IPv6 texts do not split into four dotted parts and drop out here.
            if (parts.size() != 4)
                continue;
            if (address.startsWith(u"169.254."_s) || address == u"127.0.0.1"_s)
                continue;
            const QString prefix = parts.mid(0, 3).join(QLatin1Char('.'));
            bool ok = false;
            // A last part that is not a number becomes 0, which matches no host in the loop, so
            // none is skipped.
            int own = parts[3].toInt(&ok);
            if (!ok)
                own = 0;
            for (int host = 1; host <= 254; ++host) {
                if (host == own)
                    continue;
                const QString candidate = prefix + QLatin1Char('.') + QString::number(host);
                // Two interfaces on the same network yield the same hosts; each is kept once, at
                // its first place in the order.
                if (!seen.contains(candidate)) {
                    seen.insert(candidate);
                    ordered.append(candidate);
                }
            }
        }
    }
    return ordered;
}

QCoro::Task<QList<DiscoveredPrinter>> PrinterDiscovery::_bluetoothList() const
{
    const Json answer = co_await _channel->invokeMethod(u"listBluetoothPrinters"_s, Json());
    QList<DiscoveredPrinter> printers;
    // A null answer means no printers, while any other answer that is not a list is an error,
    // which the callers log and turn into an empty list.
    if (answer.is_null())
        co_return printers;
    if (!answer.is_array())
        throw InvalidDataError(u"listBluetoothPrinters answered no list"_s);
    for (const Json &entry : answer) {
        if (!entry.is_object())
            continue;
        const QString name = entry.contains("name") ? EscPosText::textOf(entry["name"]) : QString();
        const QString address = entry.contains("address") ? EscPosText::textOf(entry["address"]) : QString();
        // An entry without an address is dropped, whereas one without a name is kept and shows its
        // address instead.
        if (address.isEmpty())
            continue;
        printers.append({u"bluetooth"_s, name.isEmpty() ? address : name, std::nullopt, std::nullopt,
                         address, u"paired"_s});
    }
    co_return printers;
}

QCoro::Task<QList<DiscoveredPrinter>> PrinterDiscovery::_scanNetwork() const
{
    QStringList hosts;
    try {
        hosts = candidates(_interfaces->addresses());
    } catch (...) {
        qCWarning(lcPrinterDiscovery).noquote() << "the network interfaces were not listed:" << currentFailureText();
        co_return {};
    }
    // Answers are stored by host index, so the result follows the candidate order whichever probe
    // finishes first.
    QList<bool> answered(hosts.size(), false);
    for (qsizetype start = 0; start < hosts.size(); start += _options.batchSize) {
        // The last batch may be shorter: with 253 hosts and a batch size of 100 the ranges are 0
        // to 99, 100 to 199 and 200 to 252.
        const qsizetype end = std::min<qsizetype>(start + _options.batchSize, hosts.size());
        // Tasks start eagerly: the whole batch is in flight before the first await.
        std::vector<QCoro::Task<bool>> probes;
        probes.reserve(static_cast<size_t>(end - start));
        for (qsizetype i = start; i < end; ++i)
            probes.push_back(TcpPrinterLink::probe(QHostAddress(hosts[i]), _options.port,
                                                   _options.probeTimeout));
        // Each probe is awaited in its own try, so one failure marks only its host as silent. The
        // next batch starts once this one is finished, which bounds the connections open at a
        // time.
        for (qsizetype i = start; i < end; ++i) {
            try {
                answered[i] = co_await std::move(probes[static_cast<size_t>(i - start)]);
            } catch (...) {
                qCDebug(lcPrinterDiscovery).noquote() << "probe of" << hosts[i] << "failed:" << currentFailureText();
                answered[i] = false;
            }
        }
    }
    QList<DiscoveredPrinter> printers;
    for (qsizetype i = 0; i < hosts.size(); ++i) {
        // The scan learns only that the port answered, so the address doubles as the printer's
        // name.
        if (answered[i])
            printers.append({u"network"_s, hosts[i], hosts[i], int(_options.port), std::nullopt, u"scan"_s});
    }
    co_return printers;
}

QCoro::Task<QList<DiscoveredPrinter>> PrinterDiscovery::discover() const
{
    QList<DiscoveredPrinter> printers;
    try {
        printers = co_await _bluetoothList();
    } catch (...) {
        qCWarning(lcPrinterDiscovery).noquote() << "the paired printers were not listed:" << currentFailureText();
        printers.clear();
    }
    // The scan runs after the Bluetooth listing has ended, whether that succeeded or not.
    printers += co_await _scanNetwork();
    co_return printers;
}

QCoro::Task<QList<DiscoveredPrinter>> PrinterDiscovery::bluetoothPrinters() const
{
    try {
        // The permission has to be requested before the listing. Its reply is not looked at, but
        // if the request throws, the list is not asked for and the result is empty.
        co_await _channel->invokeMethod(u"requestBluetoothPermission"_s, Json());
        co_return co_await _bluetoothList();
    } catch (...) {
        qCWarning(lcPrinterDiscovery).noquote() << "no Bluetooth printers:" << currentFailureText();
        co_return {};
    }
}
