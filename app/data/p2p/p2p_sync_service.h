#pragma once

#include "data/local/table_rows.h"
#include "data/p2p/p2p_discovery.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <vector>

class Clock;
class P2PNode;
class OutboxRepository;
class HttpClient;
class SecureStore;
class UuidGenerator;
class ZantoDatabase;

struct P2PSyncOptions
{
    QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
    quint16 nodePort = 8765;      // 0: any free port (tests)
    quint16 discoveryPort = 8766; // 0: any free port (tests)
    QList<BeaconTarget> beaconTargets = {{QHostAddress(QHostAddress::Broadcast), 8766}};
    std::chrono::milliseconds beaconInterval = std::chrono::seconds(3);
    std::chrono::milliseconds relayConnectTimeout = std::chrono::seconds(3);
    // A hub that accepts the connection but never answers does not hold the relay longer.
    std::chrono::milliseconds relayReceiveTimeout = std::chrono::seconds(10);
    const Clock *clock = nullptr;     // the system clock when null
    UuidGenerator *uuids = nullptr;   // the system generator when null
};

// The terminal's part of the local-network peer exchange: announces the terminal and hears the
// others, runs the hub node on a hub, and relays a client's due operations to the live hubs when
// its own sync cycle could not reach the back office. Shared by the screens that start it: only
// the last stop ends it.
class P2PSyncService final : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 freshHubSeconds = 120;
    static constexpr const char *secretKey = "p2p_secret";

    P2PSyncService(ZantoDatabase &database, OutboxRepository &outbox, SecureStore &secureStorage,
                   QString terminalUuid, QString name = QStringLiteral("Caisse"),
                   QString role = QStringLiteral("client"), P2PSyncOptions options = {},
                   QObject *parent = nullptr);
    ~P2PSyncService() override;

    // Starts discovery, and the node on a hub; a start while running only counts one more
    // starter. Throws when a socket cannot be bound; nothing stays bound then.
    QCoro::Task<void> start(bool isHub);
    // Removes one starter; the last one stops discovery and node.
    QCoro::Task<void> stop();
    // Hands the due operations to every live hub; yields the operations handed over, counted
    // once per hub that answered. The outbox is not changed. Never throws for a hub's failure.
    QCoro::Task<int> relayToHub();

    [[nodiscard]] const QString &terminalUuid() const { return _terminalUuid; }
    [[nodiscard]] const QString &name() const { return _name; }
    [[nodiscard]] const QString &role() const { return _role; }
    [[nodiscard]] int startCount() const { return _startCount; }
    [[nodiscard]] P2PNode *node() const { return _node.get(); }
    [[nodiscard]] P2PDiscovery *discovery() const { return _discovery.get(); }

    // The peer secret: protected storage, else the provisioned settings entry (moved to protected
    // storage), else a new random one kept there.
    QCoro::Task<QString> _secret();
    // Hubs heard within the last 120 seconds, in table order.
    QCoro::Task<std::vector<Peer>> _freshHubs();
    // One relay request; true when the hub answered with any status.
    QCoro::Task<bool> _post(Peer hub, QString secret, QByteArray body);

Q_SIGNALS:
    void startFinished(bool running);

private:
    QCoro::Task<void> startNow(bool isHub);
    void stopNow();

    ZantoDatabase &_database;
    OutboxRepository &_outbox;
    SecureStore &_secureStorage;
    QString _terminalUuid;
    QString _name;
    QString _role;
    P2PSyncOptions _options;
    std::unique_ptr<P2PNode> _node;
    std::unique_ptr<P2PDiscovery> _discovery;
    std::shared_ptr<HttpClient> _network;
    int _startCount = 0;
    bool _starting = false;
    int _joinersWhileStarting = 0;
    int _stopsWhileStarting = 0;
};
