#include "support/loopback_http_proxy.h"

#include <QTcpSocket>
#include <QUrl>

#include <memory>

LoopbackHttpProxy::LoopbackHttpProxy(QObject *parent) : QTcpServer(parent)
{
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *client = nextPendingConnection())
            serve(client);
    });
}

bool LoopbackHttpProxy::start()
{
    return listen(QHostAddress::LocalHost, 0);
}

void LoopbackHttpProxy::serve(QTcpSocket *client)
{
    auto buffer = std::make_shared<QByteArray>();
    // Null while the first head is being read; once set, the handler below only relays. The
    // handler's captures keep both objects alive, one pair for each client.
    auto upstream = std::make_shared<QTcpSocket *>(nullptr);
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    connect(client, &QTcpSocket::readyRead, this, [this, client, buffer, upstream] {
        if (*upstream) {
            const QByteArray data = client->readAll();
            // A kept-alive connection carries later requests too; record their request lines.
            if (data.startsWith("GET ") || data.startsWith("POST ") || data.startsWith("PUT "))
                _requestLines.append(data.left(data.indexOf("\r\n")));
            (*upstream)->write(data);
            return;
        }
        buffer->append(client->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        // The head is not complete yet: wait for the next readyRead.
        if (end < 0)
            return;
        const qsizetype lineEnd = buffer->indexOf("\r\n");
        const QByteArray line = buffer->left(lineEnd);
        _requestLines.append(line);
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 3) {
            client->abort();
            return;
        }
        // CONNECT names only host and port, so a scheme is put in front to let QUrl split them.
        const bool tunnel = parts.at(0) == "CONNECT";
        const QUrl target = tunnel ? QUrl(QStringLiteral("http://") + QString::fromLatin1(parts.at(1)))
                                   : QUrl(QString::fromLatin1(parts.at(1)));
        // The port must be written out: QUrl::port() gives -1 without one, and the request gets
        // 403. Other hosts are refused because the connection below goes to loopback whatever the
        // name.
        if (target.host() != QStringLiteral("127.0.0.1") || target.port() <= 0) {
            client->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
            client->disconnectFromHost();
            return;
        }
        // A child of the client, so it is deleted along with it.
        auto *server = new QTcpSocket(client);
        *upstream = server;
        QByteArray forward;
        if (tunnel) {
            // Bytes after the blank line already belong to the tunnel, so they are kept for the
            // server.
            forward = buffer->mid(end + 4);
        } else {
            const QByteArray path = target.path(QUrl::FullyEncoded).toLatin1()
                + (target.hasQuery() ? "?" + target.query(QUrl::FullyEncoded).toLatin1() : QByteArray());
            // The absolute target becomes a path, as a server expects: one ending in "/a?b=1" goes
            // on as "GET /a?b=1 HTTP/1.1". The rest of the buffer, from the line's end, follows
            // unchanged.
            forward = parts.at(0) + ' ' + (path.isEmpty() ? QByteArray("/") : path) + ' '
                + parts.at(2) + buffer->mid(lineEnd);
        }
        connect(server, &QTcpSocket::connected, client, [client, server, forward, tunnel] {
            // The client must read this 200 before the server's first bytes, so it is written
            // before anything is forwarded.
            if (tunnel)
                client->write("HTTP/1.1 200 Connection established\r\n\r\n");
            server->write(forward);
        });
        connect(server, &QTcpSocket::readyRead, client, [client, server] { client->write(server->readAll()); });
        connect(server, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
        // A server that closes after its answer reports that as an error too: the answer must
        // still reach the client, which `disconnected` closes once it is written.
        connect(server, &QTcpSocket::errorOccurred, client, [client](QAbstractSocket::SocketError error) {
            if (error != QAbstractSocket::RemoteHostClosedError)
                client->abort();
        });
        // Started last, when the handlers for its signals are in place.
        server->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(target.port()));
    });
}
