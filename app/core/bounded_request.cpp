#include "bounded_request.h"

#include "http_client_factory.h"
#include "http_failure.h"
#include "one_shot_body.h"
#include "signal_latch.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

void BoundedRequest::ReplyDeleter::operator()(QNetworkReply *reply) const
{
    if (!reply)
        return;
    reply->disconnect();
    reply->abort();
    reply->deleteLater();
}

namespace {

// Qt's address for a connection made ahead of requests to the same server: the same pooled
// connection (proxy and TLS included) then carries the request.
QUrl connectionAddress(const QUrl &url)
{
    const bool secure = url.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0;
    QUrl address;
    address.setScheme(secure ? u"preconnect-https"_s : u"preconnect-http"_s);
    address.setHost(url.host());
    address.setPort(url.port(secure ? 443 : 80));
    return address;
}

} // namespace

BoundedRequest::BoundedRequest(std::shared_ptr<HttpClient> client, const QNetworkRequest &request,
                               QByteArray method, RequestLimits limits, std::optional<QByteArray> body)
    : _client(std::move(client)), _method(std::move(method)), _limits(limits),
      _sent(std::make_unique<SignalLatch>()), _done(std::make_unique<SignalLatch>())
{
    QNetworkRequest bounded = request;
    // HTTP/1.1, as every server speaks it: over HTTP/2, Qt never finishes a connection asked ahead
    // of a request (below) once it holds one to that server, and a body refused a second send is
    // what keeps a call from reaching the server twice over HTTP/1.
    bounded.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (_limits.receive.count() > 0)
        bounded.setTransferTimeout(static_cast<int>(_limits.receive.count()));
    QNetworkAccessManager &manager = _client->manager();
    const QNetworkProxy::ProxyType proxy = manager.proxy().type();
    _throughProxy = proxy != QNetworkProxy::NoProxy && proxy != QNetworkProxy::DefaultProxy;
    _started.start();
    if (!body || !body->isEmpty()) {
        _send(bounded, std::move(body));
        return;
    }
    // Qt never reports an empty body as sent: the connection is made first, where its end shows.
    QNetworkRequest connection = bounded;
    connection.setUrl(connectionAddress(bounded.url()));
    connection.setTransferTimeout(0);
    _connection.reset(manager.get(connection));
    QObject::connect(_connection.get(), &QNetworkReply::finished, _sent.get(), &SignalLatch::fire);
    if (_connection->isFinished())
        _sent->fire();
    _waiting = std::move(bounded);
}

void BoundedRequest::_send(const QNetworkRequest &request, std::optional<QByteArray> body)
{
    QNetworkAccessManager &manager = _client->manager();
    if (body)
        _reply.reset(OneShotBody::send(manager, request, _method, std::move(*body)));
    else
        _reply.reset(manager.sendCustomRequest(request, _method));

    QNetworkReply *reply = _reply.get();
    QObject::connect(reply, &QNetworkReply::requestSent, _sent.get(), &SignalLatch::fire);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, _sent.get(), &SignalLatch::fire);
    QObject::connect(reply, &QNetworkReply::finished, _sent.get(), &SignalLatch::fire);
    QObject::connect(reply, &QNetworkReply::finished, _done.get(), &SignalLatch::fire);
    if (_limits.maxBytes > 0) {
        // The cut goes through the event loop, never from inside the reply's own signal.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, _done.get(), [this] {
            const QVariant length = _reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > _limits.maxBytes)
                _cutOff();
        });
        QObject::connect(reply, &QNetworkReply::downloadProgress, _done.get(), [this](qint64 received, qint64) {
            if (received > _limits.maxBytes)
                _cutOff();
        });
    }
}

BoundedRequest::~BoundedRequest()
{
    _connection.reset();
    _reply.reset();
    // The wait often ends inside the reply's own finished signal: a manager freed there would free
    // the reply under it, so the last hold on the client is let go from the event loop.
    if (_client.use_count() == 1)
        QTimer::singleShot(0, [client = std::move(_client)] {});
}

QCoro::Task<> BoundedRequest::finished()
{
    if (_connection) {
        // Whether made or failed, the connection ends its wait: the request then meets the same
        // failure and reports it as its own.
        const bool ended = co_await _sent->wait(_limits.connect);
        _connection.reset();
        if (!ended)
            _connectTimedOut = true;
        if (!ended || _aborted)
            co_return;
        _send(_waiting, QByteArray());
    } else if (!_done->hasFired() && !co_await _sent->wait(_limits.connect)) {
        _connectTimedOut = true;
        _reply->abort();
    }
    // Bounded by the receive limit: the reply aborts itself after that much silence. The whole
    // limit counts from the start, the connection included.
    std::chrono::milliseconds rest(-1);
    if (_limits.whole.count() > 0)
        rest = std::max(std::chrono::milliseconds(0),
                        _limits.whole - std::chrono::milliseconds(_started.elapsed()));
    if (!co_await _done->wait(rest))
        abort();
}

void BoundedRequest::abort()
{
    _aborted = true;
    if (_connection)
        _connection->abort();
    if (_reply)
        _reply->abort();
}

void BoundedRequest::_cutOff()
{
    if (!_reply || _tooLarge || _done->hasFired())
        return;
    _tooLarge = true;
    QMetaObject::invokeMethod(_reply.get(), &QNetworkReply::abort, Qt::QueuedConnection);
}

int BoundedRequest::status() const
{
    if (!_reply)
        return 0;
    const QVariant status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

bool BoundedRequest::succeeded() const
{
    const int code = status();
    return _reply && code >= 200 && code <= 299 && !_tooLarge && !isTransportError(_reply->error());
}

QNetworkReply::NetworkError BoundedRequest::transportError() const
{
    // Never sent: the connection was not made in time, or the request was ended before.
    if (!_reply)
        return QNetworkReply::TimeoutError;
    const QNetworkReply::NetworkError error = _reply->error();
    if (_tooLarge)
        return QNetworkReply::OperationCanceledError;
    if (_connectTimedOut || _aborted || error == QNetworkReply::OperationCanceledError)
        return QNetworkReply::TimeoutError;
    // The transport's own resend was refused: the server closed the connection without answering.
    if (error == QNetworkReply::ContentReSendError)
        return QNetworkReply::RemoteHostClosedError;
    // Through a proxy every connection goes to the proxy, but Qt names a proxy it cannot reach
    // like a server it cannot reach.
    if (_throughProxy && error == QNetworkReply::ConnectionRefusedError)
        return QNetworkReply::ProxyConnectionRefusedError;
    if (_throughProxy && error == QNetworkReply::HostNotFoundError)
        return QNetworkReply::ProxyNotFoundError;
    return error;
}

QByteArray BoundedRequest::readAll()
{
    return _reply && _reply->isOpen() ? _reply->readAll() : QByteArray();
}

bool BoundedRequest::isTransportError(QNetworkReply::NetworkError error)
{
    // Qt numbers network and proxy failures below 200; content, protocol and server errors come
    // with an HTTP status. A refused resend is the transport's too.
    const int code = static_cast<int>(error);
    return (code > 0 && code < 200) || error == QNetworkReply::ContentReSendError
        || error == QNetworkReply::UnknownNetworkError || error == QNetworkReply::UnknownProxyError;
}

QString BoundedRequest::describeTransport(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return u"connection refused"_s;
    case QNetworkReply::RemoteHostClosedError:
        return u"connection closed by the server"_s;
    case QNetworkReply::HostNotFoundError:
        return u"host not found"_s;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return u"timed out"_s;
    case QNetworkReply::SslHandshakeFailedError:
        return u"TLS handshake failed"_s;
    default:
        break;
    }
    const int code = static_cast<int>(error);
    if ((code >= 101 && code <= 199) || error == QNetworkReply::UnknownProxyError)
        return u"proxy failure"_s;
    return u"network failure"_s;
}

HttpFailure BoundedRequest::failure(const QString &path, Json body) const
{
    const QString method = QString::fromLatin1(_method);
    const int code = status();
    const QNetworkReply::NetworkError error = transportError();
    if (_tooLarge)
        return HttpFailure(method, path, code, QNetworkReply::OperationCanceledError, std::move(body),
                           u"answer too large"_s);
    if (!isTransportError(error))
        return HttpFailure(method, path, code, error, std::move(body));
    QString reason = describeTransport(error);
    // Qt names the certificate problem there ("not yet valid", "expired"): staff need it to tell a
    // wrong clock from a wrong server. It holds no header, body or credential.
    if (error == QNetworkReply::SslHandshakeFailedError && _reply && !_reply->errorString().isEmpty())
        reason += u" ("_s + _reply->errorString() + u')';
    return HttpFailure(method, path, code, error, std::move(body), reason);
}
