#include "data/p2p/p2p_node.h"

#include "core/crypto_lifetime.h"
#include "core/detached.h"
#include "core/errors.h"
#include "core/http_method_name.h"
#include "core/outside_json.h"
#include "data/sync/outbox_repository.h"
#include "data/p2p/peer_network_error.h"

#include <QAbstractHttpServer>
#include <QCryptographicHash>
#include <QHttpServerRequest>
#include <QLoggingCategory>
#include <QPointer>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcNode, "zanto.p2p.node")

namespace {

constexpr const char *kSecretHeader = "X-P2P-Secret";
// Room for the request line and headers on top of the body cap.
constexpr qint64 kHeaderAllowance = 64 * 1024;

const char *receivedBytesProperty = "_p2pReceived";

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    default: return "Internal Server Error";
    }
}

P2PNode::Answer message(int status, const char *text)
{
    return {status, Json{{"message", text}}};
}

// What is wrong with a peer's request, in the node's own words (the entry's place, the key, the
// type expected), never what it held: the one failure answered with its text. Any other failure is
// the hub's own and may name SQL or the data folder; the peer gets a plain reason, the log the rest.
class MalformedRequest final : public InvalidDataError
{
public:
    using InvalidDataError::InvalidDataError;
};

// Counts what each connection sends and cuts it once a single request exceeds the body cap, so
// an endless body never fills the hub's memory. The count starts again with every request.
class GuardedTcpServer final : public QTcpServer
{
public:
    GuardedTcpServer(qint64 limit, QObject *parent) : QTcpServer(parent), _limit(limit) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Connected before the HTTP server's own reader, so it sees the bytes first.
        connect(socket, &QTcpSocket::readyRead, socket, [socket, limit = _limit] {
            const qint64 received =
                socket->property(receivedBytesProperty).toLongLong() + socket->bytesAvailable();
            socket->setProperty(receivedBytesProperty, received);
            if (received > limit) {
                qCWarning(lcNode) << "Peer request over the size limit; connection closed";
                socket->abort();
            }
        });
        addPendingConnection(socket);
    }

private:
    qint64 _limit;
};

} // namespace

class P2PNode::Server final : public QAbstractHttpServer
{
public:
    explicit Server(P2PNode &node) : _node(node) {}

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        socket->setProperty(receivedBytesProperty, 0);
        try {
            std::optional<QByteArray> secret;
            for (const auto &[name, value] : request.headers()) {
                if (name.compare(kSecretHeader, Qt::CaseInsensitive) == 0) {
                    secret = value;
                    break;
                }
            }
            runDetached(_node.handle(httpMethodName(request.method()),
                                      request.url().path(QUrl::FullyEncoded), std::move(secret),
                                      request.body(), socket));
        } catch (const std::exception &error) {
            qCWarning(lcNode) << "Peer request not handled:" << error.what();
            socket->abort();
        }
        return true;
    }
    void missingHandler(const QHttpServerRequest &, QTcpSocket *socket) override { socket->abort(); }

private:
    P2PNode &_node;
};

P2PNode::P2PNode(OutboxRepository &outbox, QString terminalUuid, QString name, QString role,
                 P2PNodeOptions options, QObject *parent)
    : QObject(parent), _outbox(outbox), _terminalUuid(std::move(terminalUuid)),
      _name(std::move(name)), _role(std::move(role)), _options(std::move(options))
{
}

P2PNode::~P2PNode()
{
    stop();
}

quint16 P2PNode::start(QString secret)
{
    if (_server)
        return _listeningPort;
    // The server's default TLS configuration loads Qt's TLS, and with it libcrypto.
    CryptoLifetime::keepUntilProcessEnd();
    auto server = std::make_unique<Server>(*this);
    auto *listener = new GuardedTcpServer(_options.maxBodyBytes + kHeaderAllowance, server.get());
    if (!listener->listen(_options.bindAddress, _options.port)) {
        throw PeerNetworkError(u"The hub node cannot listen on TCP port %1: %2"_s
                                   .arg(_options.port)
                                   .arg(listener->errorString()));
    }
    server->bind(listener);
    _peerSecret = std::move(secret);
    _listeningPort = listener->serverPort();
    _server = std::move(server);
    return _listeningPort;
}

quint16 P2PNode::port() const
{
    return _server ? _listeningPort : _options.port;
}

bool P2PNode::isListening() const
{
    return _server != nullptr;
}

void P2PNode::stop()
{
    if (!_server)
        return;
    const auto listeners = _server->servers();
    for (QTcpServer *listener : listeners) {
        listener->close();
        const auto sockets = listener->findChildren<QTcpSocket *>();
        for (QTcpSocket *socket : sockets)
            socket->abort();
    }
    // Deleted later: stop may run from inside one of the server's own signals.
    _server.release()->deleteLater();
    _listeningPort = 0;
}

bool P2PNode::secretsMatch(const QByteArray &given, const QByteArray &expected)
{
    // Comparing digests keeps the time independent of both the lengths and the first difference.
    const QByteArray a = QCryptographicHash::hash(given, QCryptographicHash::Sha256);
    const QByteArray b = QCryptographicHash::hash(expected, QCryptographicHash::Sha256);
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

QCoro::Task<P2PNode::Answer> P2PNode::_dispatch(QByteArray method, QString path,
                                                 std::optional<QByteArray> secret, QByteArray body)
{
    if (path == u"/p2p/ping"_s) {
        co_return Answer{200, Json{{"uuid", toStd(_terminalUuid)},
                                   {"name", toStd(_name)},
                                   {"role", toStd(_role)},
                                   {"port", port()}}};
    }
    if (_peerSecret.isEmpty() || !secret || !secretsMatch(*secret, _peerSecret.toUtf8()))
        co_return message(401, "Secret P2P invalide.");
    if (body.size() > _options.maxBodyBytes)
        co_return message(413, "Requête trop volumineuse.");
    if (path == u"/p2p/push"_s && method == "POST") {
        co_return co_await _handlePush(std::move(body));
    }
    co_return message(404, "Route inconnue.");
}

namespace {

struct RelayedOperation
{
    QString uuid;
    QString type;
    Json payload;
    std::optional<QDateTime> occurredAt;
};

// One entry of a push, or why it cannot be queued. The text names the entry and what is wrong
// with it, never what it holds.
RelayedOperation readRelayedOperation(const Json &entry, size_t index)
{
    const QString source = u"operations[%1]"_s.arg(index);
    const auto invalid = [&source](const char *what) {
        return MalformedRequest(source + u": "_s + QString::fromUtf8(what));
    };
    if (!entry.is_object())
        throw invalid("not an object");
    RelayedOperation operation{outsideText(entry, "uuid", source).value_or(QString()),
                               outsideText(entry, "type", source).value_or(QString()), Json::object(), std::nullopt};
    if (operation.uuid.isEmpty())
        throw invalid("missing uuid");
    if (!RowsByKey::takesKey(operation.uuid))
        throw invalid("uuid holds a control character");
    if (operation.type.isEmpty())
        throw invalid("missing type");
    if (const Json *payload = outsideObject(entry, "payload", source))
        operation.payload = *payload;
    if (const std::optional<QString> occurred = outsideText(entry, "occurred_at", source)) {
        const QDateTime parsed = QDateTime::fromString(*occurred, Qt::ISODateWithMs);
        if (parsed.isValid())
            operation.occurredAt = parsed.toUTC();
    }
    return operation;
}

RelayedOperation relayedOperation(const Json &entry, size_t index)
{
    try {
        return readRelayedOperation(entry, index);
    } catch (const MalformedRequest &) {
        throw;
    } catch (const InvalidDataError &error) {
        // The strict readers' texts name the entry's place, the key and the type expected.
        throw MalformedRequest(error.message());
    }
}

} // namespace

QCoro::Task<P2PNode::Answer> P2PNode::_handlePush(QByteArray body)
{
    if (!jsonNestingWithin(body))
        throw MalformedRequest(u"push body nests too deeply"_s);
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    const QString text = decoder(body);
    if (decoder.hasError())
        throw MalformedRequest(u"push body is not UTF-8"_s);
    const Json request = Json::parse(toStd(text), nullptr, false);
    if (request.is_discarded() || !request.is_object())
        throw MalformedRequest(u"push body is not a JSON object"_s);
    static const Json none = Json::array();
    const Json *list = nullptr;
    try {
        list = outsideList(request, "operations", "push body");
    } catch (const InvalidDataError &error) {
        throw MalformedRequest(error.message());
    }
    const Json &operations = list ? *list : none;
    // Entries are queued one after the other: those before a malformed one are queued before its
    // failure is answered, and the client's next relay sends them again, ignored then as
    // duplicates. Only locals after the first wait: the node may be gone before the last entry is
    // queued.
    std::vector<RelayedOperation> relayed;
    std::exception_ptr malformed;
    QStringList uuids;
    for (size_t i = 0; i < operations.size(); ++i) {
        try {
            relayed.push_back(relayedOperation(operations[i], i));
        } catch (...) {
            malformed = std::current_exception();
            break;
        }
        uuids << relayed.back().uuid;
    }
    OutboxRepository &outbox = _outbox;
    const RowsByKey::Confirmed confirmed = co_await outbox.confirmRelayed(std::move(uuids));
    for (RelayedOperation &operation : relayed)
        co_await outbox.enqueueRaw(operation.uuid, operation.type, std::move(operation.payload), operation.occurredAt,
                                   confirmed);
    if (malformed)
        std::rethrow_exception(malformed);
    co_return Answer{200, Json{{"accepted", operations.size()}}};
}

QCoro::Task<> P2PNode::handle(QByteArray method, QString path, std::optional<QByteArray> secret,
                              QByteArray body, QTcpSocket *rawSocket)
{
    QPointer<QTcpSocket> socket(rawSocket);
    QPointer<P2PNode> self(this);
    Answer answer;
    try {
        answer = co_await _dispatch(std::move(method), std::move(path), std::move(secret), std::move(body));
    } catch (const MalformedRequest &error) {
        qCWarning(lcNode).noquote() << "Peer request refused:" << error.message();
        answer = message(500, error.what());
    } catch (const std::exception &error) {
        qCWarning(lcNode).noquote() << "Peer request failed:" << QString::fromUtf8(error.what());
        answer = message(500, "Erreur interne du hub.");
    } catch (...) {
        qCWarning(lcNode) << "Peer request failed with no description";
        answer = message(500, "Erreur interne du hub.");
    }
    if (!socket || !self)
        co_return;
    const QByteArray bytes = QByteArray::fromStdString(answer.body.dump());
    socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status)
                  + "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: "
                  + QByteArray::number(bytes.size()) + "\r\nConnection: close\r\n\r\n" + bytes);
    socket->disconnectFromHost();
    Q_EMIT self->answered(answer.status);
}
