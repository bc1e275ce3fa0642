/*
 * Plays a small HTTP server on a loopback socket, driven by signals, so it answers only while its
 * thread's event loop runs. Bytes of a connection gather in _buffers until the blank line that
 * ends the head; the request is then parsed, recorded and answered from _routes, which the test
 * fills by path. An answer closes its connection, except under Stall. Only file routes heed ranges
 * and the faults other than NotFound.
 */
#include "fake_update_server.h"

#include "support/wait_until.h"

#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace {
const QString kRoundTrip = u"/__round-trip"_s;
}

FakeUpdateServer::FakeUpdateServer(QObject *parent) : QObject(parent)
{
    connect(&_server, &QTcpServer::newConnection, this, &FakeUpdateServer::_onConnection);
    // Listening starts in the constructor, so origin() can give the port at once.
    _server.listen(QHostAddress::LocalHost, 0);
}

FakeUpdateServer::~FakeUpdateServer()
{
    // The connections still open are the listening server's children and go with it, after the
    // members their handlers touch: they must not call back into a server half gone.
    for (QTcpSocket *socket : _server.findChildren<QTcpSocket *>())
        socket->disconnect(this);
    _server.close();
}

QString FakeUpdateServer::origin() const
{
    return u"http://127.0.0.1:"_s + QString::number(_server.serverPort());
}

void FakeUpdateServer::setAnswer(const QString &path, int status, const QByteArray &body)
{
    Route route;
    route.status = status;
    route.body = body;
    // Replaces the whole route, its fault included: call setFault after setAnswer or setFile for
    // the same path, not before.
    _routes.insert(path, route);
}

void FakeUpdateServer::setJson(const QString &path, const Json &body, int status)
{
    setAnswer(path, status, QByteArray::fromStdString(body.dump()));
}

void FakeUpdateServer::setFile(const QString &path, const QByteArray &bytes)
{
    Route route;
    route.body = bytes;
    route.isFile = true;
    _routes.insert(path, route);
}

void FakeUpdateServer::setFault(const QString &path, Fault fault, qint64 faultBytes)
{
    // A path not yet known gets a plain 200 route with an empty body here.
    Route &route = _routes[path];
    route.fault = fault;
    route.faultBytes = faultBytes;
}

bool FakeUpdateServer::roundTrip()
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, _server.serverPort());
    // Written before the connection is up: the socket keeps the bytes and sends them once
    // connected.
    probe.write("GET " + kRoundTrip.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // The server closes after its answer, so the probe may already be unconnected with the answer
    // in its buffer. Only the bytes tell that from a refused connection.
    return waitUntil([&] { return probe.bytesAvailable() > 0 || probe.state() == QAbstractSocket::UnconnectedState; })
        && probe.bytesAvailable() > 0;
}

QList<UpdateServerRequest> FakeUpdateServer::requestsFor(const QString &path) const
{
    QList<UpdateServerRequest> found;
    for (const auto &request : _requests) {
        if (request.path == path)
            found.append(request);
    }
    return found;
}

void FakeUpdateServer::_onConnection()
{
    while (QTcpSocket *socket = _server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _onData(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The key is the socket's address, which a later socket may reuse, so the entry must
            // go before the socket does.
            _buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeUpdateServer::_onData(QTcpSocket *socket)
{
    QByteArray &buffer = _buffers[socket];
    buffer += socket->readAll();
    // A head may arrive in pieces; a partial one stays in the buffer for the next readyRead.
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    buffer.clear();
    UpdateServerRequest request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    const QByteArray target = first.value(1);
    request.path = QString::fromLatin1(target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    // Answered before the append below, so requests() holds only what clients asked.
    if (request.path == kRoundTrip) {
        _send(socket, 204, {"Content-Length: 0"}, {});
        return;
    }
    _requests.append(request);
    _answer(socket, request);
}

void FakeUpdateServer::_send(QTcpSocket *socket, int status, const QList<QByteArray> &headers,
                             const QByteArray &body, bool close)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
    for (const QByteArray &header : headers)
        head += header + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    socket->write(body);
    // disconnectFromHost waits for the written bytes to go out before it closes, so the body is
    // not cut.
    if (close)
        socket->disconnectFromHost();
}

void FakeUpdateServer::_answer(QTcpSocket *socket, const UpdateServerRequest &request)
{
    const auto found = _routes.constFind(request.path);
    if (found == _routes.constEnd() || found->fault == Fault::NotFound) {
        _send(socket, 404, {"Content-Length: 0"}, {});
        return;
    }
    const Route &route = *found;
    if (!route.isFile) {
        _send(socket, route.status,
              {"Content-Type: application/json", "Content-Length: " + QByteArray::number(route.body.size())},
              route.body);
        return;
    }

    QByteArray bytes = route.body;
    if (route.fault == Fault::WrongBytes) {
        // XOR with a value other than zero changes every byte and keeps the length.
        for (char &c : bytes)
            c = static_cast<char>(c ^ 0x5A);
    }
    const qint64 length = bytes.size();
    int status = 200;
    qint64 from = 0;
    const QByteArray range = request.header("range");
    if (!range.isEmpty() && route.fault != Fault::IgnoreRange && range.startsWith("bytes=")) {
        // For "bytes=100-" the dash is at 9, so mid(6, 3) reads 100.
        from = range.mid(6, range.indexOf('-') - 6).toLongLong();
        // A start equal to the length is already past the last byte; for an empty file that holds
        // for 0 too.
        if (from >= length) {
            _send(socket, 416, {"Content-Range: bytes */" + QByteArray::number(length), "Content-Length: 0"}, {});
            return;
        }
        status = 206;
    }
    const QByteArray body = bytes.mid(from);
    QList<QByteArray> headers{"Content-Type: application/octet-stream"};
    // From 100 in a file of 1000 bytes this gives "bytes 100-999/1000", with a body of 900.
    if (status == 206)
        headers.append("Content-Range: bytes " + QByteArray::number(from) + '-'
                       + QByteArray::number(length - 1) + '/' + QByteArray::number(length));
    // Counts the whole remainder, before CutAfter or Stall shortens what is sent: with 900
    // announced and faultBytes 300, the client is left 600 short.
    if (route.fault != Fault::NoLength)
        headers.append("Content-Length: " + QByteArray::number(body.size()));

    switch (route.fault) {
    case Fault::CutAfter:
        _send(socket, status, headers, body.left(route.faultBytes), false);
        socket->flush();
        socket->disconnectFromHost();
        return;
    case Fault::Stall:
        _send(socket, status, headers, body.left(route.faultBytes), false);
        return;
    default:
        _send(socket, status, headers, body);
    }
}
