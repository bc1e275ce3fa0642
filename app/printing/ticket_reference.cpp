/*
 * Builds order references from a server number and a local number, each of which may be absent; an
 * absent or unusable number counts as empty text.
 */
#include "printing/ticket_reference.h"

using namespace Qt::StringLiterals;

QString ticketServerReference(std::optional<qint64> serverNumber)
{
    if (!serverNumber || *serverNumber <= 0)
        return {};
    // The width is a minimum: 42 gives "CMD-0042" and 12345 gives "CMD-12345".
    return u"CMD-"_s + QString::number(*serverNumber).rightJustified(4, u'0');
}

QString ticketReference(const QString &mode, std::optional<qint64> serverNumber,
                        const std::optional<QString> &localNumber)
{
    const QString local = localNumber.value_or(QString()).trimmed();
    const QString server = ticketServerReference(serverNumber);
    if (mode == u"local")
        return local.isEmpty() ? server : local;
    return server.isEmpty() ? local : server;
}

QString ticketReferencePair(const std::optional<QString> &localNumber,
                            std::optional<qint64> serverNumber)
{
    const QString local = localNumber.value_or(QString()).trimmed();
    const QString server = ticketServerReference(serverNumber);
    if (local.isEmpty())
        return server;
    // A local number that already reads "CMD-0042" beside server number 42 is shown once.
    if (!server.isEmpty() && server != local)
        return local + u" \u00B7 "_s + server;
    return local;
}
