#pragma once

#include "json.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class HttpClient;
class HttpFailure;
class SignalLatch;

// How long one request may take before it counts as timed out.
struct RequestLimits
{
    // Until the request has been sent (connection, proxy and TLS included).
    std::chrono::milliseconds connect;
    // Longest silence while the answer is awaited or read; none when zero or below.
    std::chrono::milliseconds receive;
    // The whole exchange, from the start to the last byte; none when zero or below. A download
    // that trickles never falls silent long enough for the receive limit.
    std::chrono::milliseconds whole{0};
    // The most the answer's body may hold; an answer that announces or sends more is cut off and
    // fails as too large. None when zero or below.
    qint64 maxBytes = 0;
};

// One HTTP request of the process, every client's the same way: sent at once through a client
// of the factory (its proxy and its trust), bounded by a connect and a receive limit, its reply
// owned here and released however the wait ends, and a failure told by kind in one text that
// names method, path and status, never a header, a body or a token.
class BoundedRequest final
{
public:
    // Without a body the request goes as it is (GET). With one (empty or not) the body is sent at
    // most once: a connection closed without an answer fails the call instead of the transport
    // sending it again. Qt never reports a request with an empty body as sent, so such a request
    // first has the connection made (its time bounded by the connect limit) and is sent once it
    // stands.
    BoundedRequest(std::shared_ptr<HttpClient> client, const QNetworkRequest &request, QByteArray method,
                   RequestLimits limits, std::optional<QByteArray> body = std::nullopt);
    ~BoundedRequest();
    Q_DISABLE_COPY_MOVE(BoundedRequest)

    // The reply while it runs, for callers that read the answer as it arrives. A request with an
    // empty body has one only once finished() has sent it.
    [[nodiscard]] QNetworkReply &reply() const { return *_reply; }

    // Resumes once the reply ended: answered, failed, timed out or aborted.
    [[nodiscard]] QCoro::Task<> finished();
    // Ends the request now; it then counts as timed out.
    void abort();

    // After finished(): the HTTP status (0 when no answer came), whether it is 2xx, and the
    // transport's failure told by kind (a connect limit passed or an abort is a time-out; a resend
    // the transport was refused is a connection closed by the server; a refused or unknown host
    // behind a proxy is the proxy's failure).
    [[nodiscard]] int status() const;
    [[nodiscard]] bool succeeded() const;
    [[nodiscard]] QNetworkReply::NetworkError transportError() const;
    [[nodiscard]] bool connectTimedOut() const { return _connectTimedOut; }
    // Whether the answer was cut off for holding more than the byte cap.
    [[nodiscard]] bool tooLarge() const { return _tooLarge; }
    // The rest of the answer's body.
    [[nodiscard]] QByteArray readAll();

    // The failure to throw for this request: a status outside 2xx, or the transport's failure.
    // `body` is the decoded answer, kept for callers that show its "message".
    [[nodiscard]] HttpFailure failure(const QString &path, Json body = nullptr) const;

    // The words for a failure without an answer, one per kind: "timed out", "proxy failure",
    // "TLS handshake failed", the network's own ("connection refused", "host not found",
    // "connection closed by the server", else "network failure").
    [[nodiscard]] static QString describeTransport(QNetworkReply::NetworkError error);
    // Whether an error code belongs to the transport (network, proxy, TLS, time-out) rather than
    // to an HTTP status that came back.
    [[nodiscard]] static bool isTransportError(QNetworkReply::NetworkError error);

private:
    struct ReplyDeleter
    {
        void operator()(QNetworkReply *reply) const;
    };

    void _send(const QNetworkRequest &request, std::optional<QByteArray> body);

    std::shared_ptr<HttpClient> _client;
    QByteArray _method;
    RequestLimits _limits;
    // While the connection of a request with an empty body is being made: Qt's own connection
    // ahead of a request, finished once it stands (or failed), and the request waiting for it.
    std::unique_ptr<QNetworkReply, ReplyDeleter> _connection;
    QNetworkRequest _waiting;
    std::unique_ptr<QNetworkReply, ReplyDeleter> _reply;
    std::unique_ptr<SignalLatch> _sent;
    std::unique_ptr<SignalLatch> _done;
    QElapsedTimer _started;
    void _cutOff();

    bool _connectTimedOut = false;
    bool _aborted = false;
    bool _tooLarge = false;
    bool _throughProxy = false;
};
