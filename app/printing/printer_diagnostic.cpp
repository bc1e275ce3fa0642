/*
 * Compares a printer's address with the terminal's own to tell whether both seem to be on the same
 * network. The printer map gives the connection and host, one local address is picked from the
 * list, and sameSubnet is filled only when there is enough to decide.
 */
#include "printing/printer_diagnostic.h"

#include <QHostAddress>

using namespace Qt::StringLiterals;

namespace {

QString firstThreeParts(const QString &address)
{
    const QStringList parts = address.split(u'.');
    return parts.size() < 3 ? address : parts.mid(0, 3).join(u'.');
}

} // namespace

bool sameSubnet(const QString &a, const QString &b)
{
    return firstThreeParts(a) == firstThreeParts(b);
}

PrinterDiagnostic PrinterDiagnostic::from(const Json &printer, const QStringList &localAddresses)
{
    PrinterDiagnostic result;
    result.connection = u"network"_s;
    // A map that is no object, or lacks a usable connection, leaves "network" in place.
    if (printer.is_object()) {
        const auto connection = printer.find("connection");
        if (connection != printer.end() && connection->is_string() && !connection->get<std::string>().empty())
            result.connection = fromStd(connection->get<std::string>());
        const auto host = printer.find("host");
        if (host != printer.end() && host->is_string())
            result.host = fromStd(host->get<std::string>()).trimmed();
    }

    for (const QString &address : localAddresses) {
        if (!address.startsWith(u"169.254."_s)) {
            result.localIp = address;
            break;
        }
    }
    if (!result.localIp && !localAddresses.isEmpty())
        result.localIp = localAddresses.first();

    bool loopback = false;
    if (result.host) {
        QHostAddress parsed;
        // Host names are not resolved. One other than localhost leaves printerIp and sameSubnet
        // unset, meaning unknown and not "different network".
        if (parsed.setAddress(*result.host)) {
            loopback = parsed.isLoopback();
            if (parsed.protocol() == QAbstractSocket::IPv4Protocol)
                result.printerIp = parsed.toString();
        } else {
            loopback = result.host->compare(u"localhost"_s, Qt::CaseInsensitive) == 0;
        }
    }
    // A printer on a loopback address is reached on this very machine (a spooler bridge, a local
    // agent): on the terminal's own network whatever its other addresses are.
    if (loopback)
        result.sameSubnet = true;
    else if (result.printerIp && result.localIp)
        result.sameSubnet = ::sameSubnet(*result.printerIp, *result.localIp);
    return result;
}
