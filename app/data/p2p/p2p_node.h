#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

class OutboxRepository;
class QHttpServerRequest;
class QTcpSocket;

struct P2PNodeOptions
{
    static constexpr quint16 defaultPort = 8765;
    static constexpr qint64 defaultMaxBodyBytes = 1024 * 1024;

    QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
    quint16 port = defaultPort; // 0: any free port (tests)
    qint64 maxBodyBytes = defaultMaxBodyBytes;
};

// The hub's small HTTP server: clients that cannot reach the back office post their pending
// operations here and the hub queues them in its own outbox. Every request but the ping must
// carry the peer secret in `X-P2P-Secret`; it is checked before the route is even looked at.
class P2PNode final : public QObject
{
    Q_OBJECT

public:
    P2PNode(OutboxRepository &outbox, QString terminalUuid, QString name, QString role,
            P2PNodeOptions options = {}, QObject *parent = nullptr);
    ~P2PNode() override;

    // Keeps the secret and listens; yields the listening port. Throws PeerNetworkError when the
    // port cannot be bound (nothing stays bound then).
    quint16 start(QString secret);
    // The listening port, or the configured port while not listening.
    [[nodiscard]] quint16 port() const;
    [[nodiscard]] bool isListening() const;
    // Closes the listener and drops open connections at once. Nothing when not listening.
    void stop();

    [[nodiscard]] const QString &terminalUuid() const { return _terminalUuid; }
    [[nodiscard]] const QString &name() const { return _name; }
    [[nodiscard]] const QString &role() const { return _role; }

    struct Answer
    {
        int status = 200;
        Json body;
    };
    // Answers one request (method, path, secret header, body).
    [[nodiscard]] QCoro::Task<Answer> _dispatch(QByteArray method, QString path,
                                                std::optional<QByteArray> secret, QByteArray body);

    // Constant-time equality of two secrets (the time does not depend on where they differ).
    [[nodiscard]] static bool secretsMatch(const QByteArray &given, const QByteArray &expected);

Q_SIGNALS:
    // After each answer has been written.
    void answered(int status);

private:
    class Server;
    QCoro::Task<> handle(QByteArray method, QString path, std::optional<QByteArray> secret,
                         QByteArray body, QTcpSocket *socket);
    QCoro::Task<Answer> _handlePush(QByteArray body);

    OutboxRepository &_outbox;
    QString _terminalUuid;
    QString _name;
    QString _role;
    P2PNodeOptions _options;
    QString _peerSecret;
    std::unique_ptr<Server> _server;
    quint16 _listeningPort = 0;
};
