/*
 * Sends one job to a printer over its own TCP socket, or only tests whether a connection opens.
 * Both paths create a socket without a proxy, attach a SocketEvents to it and start connecting,
 * then let connectWithin wait for the outcome. A signal only wakes the waiting coroutine; the
 * loops then read the socket's state and its unsent byte count to decide what happened. Sockets
 * are never shared between calls.
 */
#include "printing/tcp_printer_link.h"

#include "core/errors.h"
#include "core/signal_wait.h"

#include <QDeadlineTimer>
#include <QNetworkProxy>
#include <QTcpSocket>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Funnels every socket signal that can end a wait into one, so a wait ends on progress, on an
// error or on the time-out, whichever comes first.
class SocketEvents final : public QObject
{
    Q_OBJECT
public:
    explicit SocketEvents(QTcpSocket *socket)
    {
        connect(socket, &QAbstractSocket::stateChanged, this, &SocketEvents::happened);
        connect(socket, &QAbstractSocket::errorOccurred, this, &SocketEvents::happened);
        connect(socket, &QIODevice::bytesWritten, this, &SocketEvents::happened);
    }
Q_SIGNALS:
    void happened();
};

struct SocketDeleter
{
    // The coroutine may have been resumed from inside one of the socket's own signals, so deleting
    // the socket on the spot could destroy an object still emitting. Aborting drops the connection
    // now, and deleteLater leaves the deletion to the event loop.
    void operator()(QTcpSocket *socket) const
    {
        socket->abort();
        socket->deleteLater();
    }
};
using SocketPtr = std::unique_ptr<QTcpSocket, SocketDeleter>;

SocketPtr makeSocket()
{
    SocketPtr socket(new QTcpSocket());
    // Printers live on the local network: a configured HTTP proxy must never see them.
    socket->setProxy(QNetworkProxy::NoProxy);
    return socket;
}

// Waits until the socket is connected or has given up; false on time-out or failure.
QCoro::Task<bool> connectWithin(QTcpSocket *socket, SocketEvents *events,
                                std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    // One signal rarely means connected, since host lookup and connecting each change the state
    // too. The deadline is fixed before the loop, so these steps share one time-out.
    while (socket->state() != QAbstractSocket::ConnectedState) {
        if (socket->state() == QAbstractSocket::UnconnectedState || deadline.hasExpired())
            co_return false;
        const auto left = std::max(1ms, std::chrono::duration_cast<std::chrono::milliseconds>(
                                            deadline.remainingTimeAsDuration()));
        (void)co_await waitForSignal(events, &SocketEvents::happened, left);
    }
    co_return true;
}

QString target(const QString &host, quint16 port)
{
    return host + QLatin1Char(':') + QString::number(port);
}

} // namespace

QCoro::Task<> TcpPrinterLink::send(QString host, quint16 port, QByteArray bytes, Limits limits)
{
    SocketPtr socket = makeSocket();
    SocketEvents events(socket.get());
    socket->connectToHost(host, port);
    if (!co_await connectWithin(socket.get(), &events, limits.connectTimeout)) {
        // A socket still looking up or connecting ran out of time; one back in the unconnected
        // state was refused or failed and has an error text to show.
        const bool timedOut = socket->state() != QAbstractSocket::UnconnectedState;
        throw PrinterError(timedOut
                               ? QStringLiteral("Connexion à l'imprimante %1 expirée").arg(target(host, port))
                               : QStringLiteral("Imprimante %1 injoignable : %2")
                                     .arg(target(host, port), socket->errorString()));
    }
    // The write only fills the socket's buffer; the bytes leave while the loop below waits. A
    // result of -1 or a short count ends the job.
    if (socket->write(bytes) != bytes.size())
        throw PrinterError(QStringLiteral("Envoi vers l'imprimante %1 impossible : %2")
                               .arg(target(host, port), socket->errorString()));
    QDeadlineTimer total(limits.writeTotalTimeout);
    while (socket->bytesToWrite() > 0) {
        if (socket->state() != QAbstractSocket::ConnectedState)
            throw PrinterError(QStringLiteral("Envoi vers l'imprimante %1 interrompu : %2")
                                   .arg(target(host, port), socket->errorString()));
        if (total.hasExpired())
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            total.remainingTimeAsDuration());
        // The stall limit starts afresh after each event, the total does not. With the default
        // limits, 50 seconds into the job only 10 remain, so the wait is 10 seconds and not 15.
        // The 1 ms floor covers a remainder that rounds down to zero.
        const auto wait = std::max(1ms, std::min(left, limits.writeStallTimeout));
        if (!co_await waitForSignal(&events, &SocketEvents::happened, wait))
            break;
    }
    // Both breaks above end up here, and the byte count decides: a time-out that comes just as the
    // buffer empties is still a success.
    if (socket->bytesToWrite() > 0)
        throw PrinterError(QStringLiteral("L'imprimante %1 ne reçoit plus les données")
                               .arg(target(host, port)));
    // The kernel holds every byte now; closing lets it deliver them and end the connection.
    socket->disconnectFromHost();
}

QCoro::Task<bool> TcpPrinterLink::probe(QHostAddress address, quint16 port,
                                        std::chrono::milliseconds timeout)
{
    SocketPtr socket = makeSocket();
    SocketEvents events(socket.get());
    socket->connectToHost(address, port);
    // The result must be awaited here, because the socket and its events live in this coroutine's
    // frame and connectWithin holds plain pointers to them.
    co_return co_await connectWithin(socket.get(), &events, timeout);
}

#include "tcp_printer_link.moc"
